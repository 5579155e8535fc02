# The build test of the include table: every probe file under tests/build/layers (one for each row
# of the table, the row of a single file among them, one with "..", one in a folder without a row
# and one with a folder of the program in angle brackets) has one include that the table refuses,
# named in its first line (in angle brackets when it is written so), beside one that it allows.
# Passes when exactly those are refused.
#   cmake -DVELUNOR_LAYERS_TABLE=<architecture.md> -P CheckLayerProbes.cmake
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelunorLayers.cmake)

set(probes_root ${CMAKE_CURRENT_LIST_DIR}/layers)
velunor_check_layers("${VELUNOR_LAYERS_TABLE}" "${probes_root}" refused)

file(GLOB_RECURSE probes RELATIVE "${probes_root}" "${probes_root}/*.h" "${probes_root}/*.cpp")
set(failures "")
foreach(probe ${probes})
  file(STRINGS "${probes_root}/${probe}" first LIMIT_COUNT 1)
  string(REGEX REPLACE "^// Refused: ([^ ]+) .*$" "\\1" header "${first}")
  if(NOT header MATCHES "^<")
    set(header "\"${header}\"")
  endif()
  set(found FALSE)
  foreach(entry ${refused})
    string(FIND "${entry}" "${probe}: ${header}" at)
    if(at EQUAL 0)
      set(found TRUE)
      message(STATUS "refused as it should be: ${entry}")
    endif()
  endforeach()
  if(NOT found)
    list(APPEND failures "not refused: ${probe}: ${header}")
  endif()
endforeach()

list(LENGTH probes probe_count)
list(LENGTH refused refused_count)
if(NOT refused_count EQUAL probe_count)
  list(APPEND failures "${refused_count} includes refused for ${probe_count} probes: ${refused}")
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the include table does not refuse what it should:\n  ${text}")
endif()
message(STATUS "the include table refused each of the ${probe_count} probes and nothing else")
