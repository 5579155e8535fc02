# The program's own code as static libraries. The plain build makes velunor_graph,
# velunor_storage, velunor_model and velunor_views; the sanitizer test builds make instrumented
# copies of them, linking the plain JUCE libraries unless they name their own.

# The node player (Source/engine/graph) depends on JUCE's core and audio-basics modules alone.
# Its files include each other by plain name and see no other folder of the program, so a
# program header included from there fails to compile; the rest of the program includes it as
# "engine/graph/...". A quoted include with a folder in it is refused here as well, so that no
# relative path reaches around that.
file(GLOB VELUNOR_GRAPH_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Source/engine/graph/*.cpp ${CMAKE_SOURCE_DIR}/Source/engine/graph/*.h)
foreach(_file ${VELUNOR_GRAPH_SOURCES})
  file(STRINGS ${_file} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*[/\\\\]")
  if(_hits)
    message(FATAL_ERROR "${_file}: the node player includes only its own files and JUCE's core "
                        "and audio-basics modules: ${_hits}")
  endif()
endforeach()

# The stored-file layer (Source/storage) sees JUCE and its own folder alone: it is compiled with an
# include folder that holds nothing but a link to it, so "storage/..." resolves and any other
# folder of the program does not.
file(GLOB VELUNOR_STORAGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Source/storage/*.cpp ${CMAKE_SOURCE_DIR}/Source/storage/*.h)
list(REMOVE_ITEM VELUNOR_CORE_SOURCES ${VELUNOR_STORAGE_SOURCES})
set(VELUNOR_STORAGE_INCLUDE_DIR ${CMAKE_BINARY_DIR}/storage-include)
file(MAKE_DIRECTORY ${VELUNOR_STORAGE_INCLUDE_DIR})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/Source/storage ${VELUNOR_STORAGE_INCLUDE_DIR}/storage
     SYMBOLIC COPY_ON_ERROR)

# The model (every folder of the program below the views) and the views (the shell in app/ and the
# views in ui/). The model is compiled with an include folder that holds links to its own folders
# alone, so a header of app/ or ui/ included from it does not compile, and it does not link the
# views library: a call from the model into a view fails to link.
set(VELUNOR_MODEL_FOLDERS services model engine control cues project)
set(VELUNOR_VIEWS_SOURCES ${VELUNOR_CORE_SOURCES})
list(FILTER VELUNOR_VIEWS_SOURCES INCLUDE REGEX "/Source/(app|ui)/")
set(VELUNOR_MODEL_SOURCES ${VELUNOR_CORE_SOURCES})
list(REMOVE_ITEM VELUNOR_MODEL_SOURCES ${VELUNOR_VIEWS_SOURCES})
set(VELUNOR_MODEL_INCLUDE_DIR ${CMAKE_BINARY_DIR}/model-include)
file(MAKE_DIRECTORY ${VELUNOR_MODEL_INCLUDE_DIR})
foreach(_folder storage ${VELUNOR_MODEL_FOLDERS})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/Source/${_folder} ${VELUNOR_MODEL_INCLUDE_DIR}/${_folder}
       SYMBOLIC COPY_ON_ERROR)
endforeach()

# The include table of docs/architecture.md, checked before the program's code compiles, and again
# whenever a file of Source/ or the table changes (cmake/VelunorLayers.cmake).
file(GLOB_RECURSE _velunor_all_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Source/*.cpp ${CMAKE_SOURCE_DIR}/Source/*.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/velunor_layers.stamp
  COMMAND ${CMAKE_COMMAND} -DVELUNOR_LAYERS_TABLE=${CMAKE_SOURCE_DIR}/docs/architecture.md
          -DVELUNOR_LAYERS_ROOT=${CMAKE_SOURCE_DIR}/Source -P ${CMAKE_SOURCE_DIR}/cmake/VelunorLayers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/velunor_layers.stamp
  DEPENDS ${_velunor_all_sources} ${CMAKE_SOURCE_DIR}/docs/architecture.md
          ${CMAKE_SOURCE_DIR}/cmake/VelunorLayers.cmake
  COMMENT "Checking the includes against the table in docs/architecture.md")
add_custom_target(velunor_layers DEPENDS ${CMAKE_BINARY_DIR}/velunor_layers.stamp)
# Every library of the program's code depends on it; CMakeLists.txt asserts that, once every
# library is made (velunor_require_layer_check).
include(${CMAKE_SOURCE_DIR}/cmake/VelunorLayers.cmake)

# velunor_compile_in_batches(<target> <headers...>): our files are small and the JUCE headers
# they include are large, so they are compiled in batches of 16 (unity build) with those headers
# precompiled. Without batches (VELUNOR_UNITY_BUILD=OFF, the dev preset) a header edit rebuilds only
# the files that include it, each still with the precompiled headers; with both off
# (VELUNOR_PRECOMPILED_HEADERS=OFF too) every file compiles alone, which checks that each includes
# what it uses.
function(velunor_compile_in_batches target)
  if(VELUNOR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(VELUNOR_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# _velunor_add_flags(<target> <flags>): a sanitizer build's flags apply to the library and to
# whatever links it, but for the optimisation level (-O...), which stays the library's own: the
# targets that link it choose theirs.
function(_velunor_add_flags target flags)
  if(flags)
    set(_passed_on ${flags})
    list(FILTER _passed_on EXCLUDE REGEX "^-O")
    target_compile_options(${target} PRIVATE ${flags} INTERFACE ${_passed_on})
    target_link_options(${target} PUBLIC ${flags})
  endif()
endfunction()

# velunor_add_graph(<target> <extra compile/link flags> <JUCE base library>)
function(velunor_add_graph target flags juce_base)
  add_library(${target} STATIC ${VELUNOR_GRAPH_SOURCES})
  target_include_directories(${target}
    PRIVATE ${CMAKE_SOURCE_DIR}/Source/engine/graph
    INTERFACE ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${juce_base} PRIVATE juce::juce_recommended_warning_flags)
  velunor_compile_in_batches(${target} <juce_audio_basics/juce_audio_basics.h>)
  _velunor_add_flags(${target} "${flags}")
  add_dependencies(${target} velunor_layers)
endfunction()

# velunor_add_storage(<target> <extra compile/link flags> <JUCE library>)
function(velunor_add_storage target flags juce_lib)
  add_library(${target} STATIC ${VELUNOR_STORAGE_SOURCES})
  target_include_directories(${target}
    PRIVATE ${VELUNOR_STORAGE_INCLUDE_DIR}
    INTERFACE ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${juce_lib} PRIVATE juce::juce_recommended_warning_flags)
  velunor_compile_in_batches(${target} <juce_data_structures/juce_data_structures.h>)
  _velunor_add_flags(${target} "${flags}")
  add_dependencies(${target} velunor_layers)
endfunction()

# The JUCE headers that nearly every file of the program includes, parsed once per target.
set(VELUNOR_JUCE_PRECOMPILED_HEADERS
  <juce_audio_processors/juce_audio_processors.h>
  <juce_audio_utils/juce_audio_utils.h>
  <juce_gui_extra/juce_gui_extra.h>
  <juce_osc/juce_osc.h>)

# velunor_add_libraries(<suffix> <extra compile/link flags> <graph library> [<JUCE library>]):
# velunor_storage<suffix>, velunor_model<suffix> on it and velunor_views<suffix> on the model.
function(velunor_add_libraries suffix flags graph)
  set(juce_lib velunor_juce)
  if(ARGC GREATER 3)
    set(juce_lib ${ARGV3})
  endif()
  set(storage velunor_storage${suffix})
  set(model velunor_model${suffix})
  set(target velunor_views${suffix})
  velunor_add_storage(${storage} "${flags}" ${juce_lib})

  add_library(${model} STATIC ${VELUNOR_MODEL_SOURCES})
  target_include_directories(${model} PRIVATE ${VELUNOR_MODEL_INCLUDE_DIR} INTERFACE ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${model} PUBLIC ${graph} ${storage} ${juce_lib} velunor_images PkgConfig::LTC PkgConfig::SNDFILE
                                 PRIVATE juce::juce_recommended_warning_flags)
  add_dependencies(${model} velunor_layers)
  velunor_compile_in_batches(${model} ${VELUNOR_JUCE_PRECOMPILED_HEADERS})
  _velunor_add_flags(${model} "${flags}")

  add_library(${target} STATIC ${VELUNOR_VIEWS_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${model} PRIVATE juce::juce_recommended_warning_flags)
  add_dependencies(${target} velunor_layers)
  velunor_compile_in_batches(${target} ${VELUNOR_JUCE_PRECOMPILED_HEADERS})
  # A file that asks for JUCE's native X11 declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS before
  # its first JUCE header) compiles alone and without the precompiled headers, which hold JUCE's
  # headers without them; in a batch, X11's macros (None, Bool, Status) would reach its neighbours.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/Source/app/ImmediateRepaint.cpp
                              ${CMAKE_SOURCE_DIR}/Source/app/widgets/WindowStacking.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  _velunor_add_flags(${target} "${flags}")
endfunction()
