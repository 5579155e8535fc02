# The include table of docs/architecture.md ("Which folder includes which") is the law: every
# quoted include with a folder in it, in every file under Source/, must name a folder its row
# allows or a header its row names. The table is read from the document itself, so the two cannot
# drift apart.
#
# A row is a markdown table line after the line "<!-- include table -->", up to the first line that
# is not a table line:
#   | `folder` | `lower`, `folders` | `folder/File.cpp → other/Header.h`, ... | why |
# A row whose first two cells are empty names more exceptions of the folder above it. A row may
# name one file instead of a folder (`model/DataModule.cpp`): that file then follows its own row,
# not its folder's, so a file that assembles what the folders above its own make (the model root)
# stands above them without an exception for each of its includes.
# The second cell lists the folders it may include, each from a row above it ("*" is every row
# above it, "-" none), so the folders alone never form a cycle; the third names the includes of
# headers of folders not listed (upward includes) that are allowed all the same, each a named
# exception: the file that includes it, an arrow, and the header.
#
# A file's folder is its first path component below the root, or its first two for the folders
# app, engine and ui when the file sits in a sub-folder of theirs (engine/graph,
# ui/panels, ...). An include with ".." in it is refused everywhere, and so is an include in angle
# brackets that starts with a folder of the table (<model/...>, <ui/...>): it compiles as well as
# the quoted form but would pass by the table, so a program header is included in quotes only.
#
# Used by the build (cmake/VelunorCore.cmake: the target velunor_layers, which every library of the
# program's code depends on, velunor_require_layer_check below) on Source/, and as a script by the
# build test with the probe files of tests/build/layers:
#   cmake -DVELUNOR_LAYERS_TABLE=<architecture.md> -DVELUNOR_LAYERS_ROOT=<folder> -P VelunorLayers.cmake
cmake_policy(VERSION 3.16)

# _velunor_layer_folder(<path relative to the root> <out>)
function(_velunor_layer_folder relative out)
  string(REPLACE "\\" "/" relative "${relative}")
  string(REPLACE "/" ";" parts "${relative}")
  list(LENGTH parts count)
  list(GET parts 0 folder)
  if(count GREATER 2 AND folder MATCHES "^(app|engine|ui)$")
    list(GET parts 1 sub)
    set(folder "${folder}/${sub}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# _velunor_backticked(<text> <out>): the names between backticks, in order.
function(_velunor_backticked text out)
  string(REGEX MATCHALL "`[^`]+`" quoted "${text}")
  set(names "")
  foreach(q ${quoted})
    string(REGEX REPLACE "^`(.*)`$" "\\1" q "${q}")
    list(APPEND names "${q}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# velunor_check_layers(<table file> <root> <out errors> [UNUSED_EXCEPTIONS]): the refused includes
# of every .h and .cpp under <root>, one "file: include (why)" entry each; with
# UNUSED_EXCEPTIONS also every exception of the table that no file under <root> needs, so the
# table names no more than the code does.
function(velunor_check_layers table_file root out_errors)
  file(STRINGS "${table_file}" lines ENCODING UTF-8)
  set(in_table FALSE)
  set(folders "")
  set(tops "")
  set(errors "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^<!-- include table -->")
      set(in_table TRUE)
      continue()
    endif()
    if(NOT in_table)
      continue()
    endif()
    if(NOT line MATCHES "^\\|")
      if(folders)
        break()
      endif()
      continue()
    endif()
    if(line MATCHES "^\\|[- |:]*$" OR NOT line MATCHES "^\\| *(`|\\|)")
      continue()   # the header row and its rule
    endif()

    string(REGEX REPLACE "^\\|(.*)\\|[^|]*$" "\\1" cells "${line}")
    string(REPLACE "|" ";" cells "${cells}")
    list(LENGTH cells cell_count)
    if(cell_count LESS 3)
      message(FATAL_ERROR "${table_file}: an include-table row needs four cells: ${line}")
    endif()
    list(GET cells 0 name_cell)
    list(GET cells 1 allowed_cell)
    list(GET cells 2 exception_cell)
    _velunor_backticked("${name_cell}" name)
    _velunor_backticked("${allowed_cell}" allowed)
    _velunor_backticked("${exception_cell}" exceptions)
    foreach(exception ${exceptions})
      if(NOT exception MATCHES "^[^ ]+ → [^ ]+$")
        message(FATAL_ERROR "${table_file}: an exception names the file that needs it and the "
                            "header (`from/File.cpp → to/Header.h`): `${exception}`")
      endif()
    endforeach()

    if(NOT name)
      if(NOT folders OR allowed)
        message(FATAL_ERROR "${table_file}: a row without a folder only adds exceptions to the "
                            "row above it: ${line}")
      endif()
      list(APPEND _exceptions_${key} ${exceptions})
      continue()
    endif()

    if(allowed STREQUAL "*")
      set(allowed ${folders})
    elseif(allowed STREQUAL "-")
      set(allowed "")
    endif()
    foreach(a ${allowed})
      if(NOT a IN_LIST folders)
        message(FATAL_ERROR "${table_file}: `${name}` may include only folders of rows above "
                            "it, and `${a}` is not one")
      endif()
    endforeach()
    list(APPEND folders "${name}")
    string(REGEX REPLACE "/.*$" "" top "${name}")
    list(APPEND tops "${top}")
    string(REPLACE "/" "_" key "${name}")
    set(_allowed_${key} ${allowed})
    set(_exceptions_${key} ${exceptions})
  endforeach()
  if(NOT folders)
    message(FATAL_ERROR "${table_file}: no include table after \"<!-- include table -->\"")
  endif()

  get_filename_component(root "${root}" ABSOLUTE)
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*.h" "${root}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "no .h or .cpp files under ${root}")
  endif()
  list(SORT files)
  foreach(file ${files})
    _velunor_layer_folder("${file}" from)
    if("${file}" IN_LIST folders)
      set(from "${file}")   # a file with a row of its own
    endif()
    string(REPLACE "/" "_" key "${from}")
    file(STRINGS "${root}/${file}" bracketed REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*[/\\\\]")
    foreach(include ${bracketed})
      string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" header "${include}")
      string(REGEX REPLACE "[/\\\\].*$" "" top "${header}")
      if(top IN_LIST tops)
        list(APPEND errors "${file}: <${header}> (a folder of the program in angle brackets: write \"${header}\")")
      endif()
    endforeach()
    file(STRINGS "${root}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*[/\\\\]")
    foreach(include ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${include}")
      if(header MATCHES "\\.\\.")
        list(APPEND errors "${file}: \"${header}\" (no relative paths out of a folder)")
        continue()
      endif()
      _velunor_layer_folder("${header}" to)
      if(to STREQUAL from)
        continue()
      endif()
      if(NOT from IN_LIST folders)
        list(APPEND errors "${file}: \"${header}\" (folder `${from}` has no row in the include table)")
      elseif(NOT to IN_LIST _allowed_${key})
        if("${file} → ${header}" IN_LIST _exceptions_${key})
          list(APPEND _used_${key} "${file} → ${header}")
        else()
          list(APPEND errors "${file}: \"${header}\" (`${from}` may not include `${to}`)")
        endif()
      endif()
    endforeach()
  endforeach()
  if("UNUSED_EXCEPTIONS" IN_LIST ARGN)
    foreach(folder ${folders})
      string(REPLACE "/" "_" key "${folder}")
      foreach(exception ${_exceptions_${key}})
        if(NOT exception IN_LIST _used_${key})
          list(APPEND errors "docs/architecture.md: `${folder}` names `${exception}`, an include no file makes any more")
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# velunor_require_layer_check(<check target> <source folder>): stops configuring unless every
# library of the project that compiles a file under <source folder> depends on <check target>
# (add_dependencies), so that no library of the program's code compiles before the include table
# has been checked, or without it. Walks every directory of the project; call it once every
# library has been added. Stops as well when no library compiles a file there, since the check
# would then hold for nothing.
function(velunor_require_layer_check check source_folder)
  get_filename_component(source_folder "${source_folder}" ABSOLUTE)
  set(directories "${CMAKE_SOURCE_DIR}")
  set(checked "")
  set(unchecked "")
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
        continue()
      endif()
      get_target_property(target_dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      set(compiles_program_code FALSE)
      foreach(source ${sources})
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        string(FIND "${source}" "${source_folder}/" at)
        if(at EQUAL 0)
          set(compiles_program_code TRUE)
          break()
        endif()
      endforeach()
      if(NOT compiles_program_code)
        continue()
      endif()
      get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
      if(dependencies AND check IN_LIST dependencies)
        list(APPEND checked ${target})
      else()
        list(APPEND unchecked ${target})
      endif()
    endforeach()
  endwhile()
  if(unchecked)
    list(JOIN unchecked ", " text)
    message(FATAL_ERROR "libraries that compile ${source_folder} without depending on the include "
                        "check ${check} (add_dependencies): ${text}")
  endif()
  if(NOT checked)
    message(FATAL_ERROR "no library compiles ${source_folder}: the include check ${check} guards nothing")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND VELUNOR_LAYERS_ROOT)
  velunor_check_layers("${VELUNOR_LAYERS_TABLE}" "${VELUNOR_LAYERS_ROOT}" _errors UNUSED_EXCEPTIONS)
  if(_errors)
    list(JOIN _errors "\n  " _text)
    message(FATAL_ERROR "includes the table in docs/architecture.md does not allow:\n  ${_text}")
  endif()
  message(STATUS "every include follows the table")
endif()
