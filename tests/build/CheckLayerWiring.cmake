# The build test of the wiring assertion: configures the probe project of tests/build/wiring, whose
# one library of the program's code that does not depend on the include check must stop it, named
# alone. Passes when configuring fails for exactly that reason.
#   cmake -DVELUNOR_WIRING_BINARY_DIR=<empty folder> -P CheckLayerWiring.cmake
cmake_policy(VERSION 3.16)

file(REMOVE_RECURSE "${VELUNOR_WIRING_BINARY_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/wiring -B ${VELUNOR_WIRING_BINARY_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")

set(failures "")
if(result EQUAL 0)
  list(APPEND failures "configuring succeeded")
endif()
if(NOT output MATCHES "without depending on the include check velunor_layers \\(add_dependencies\\): probe_unchecked_code( |$)")
  list(APPEND failures "the unchecked library is not named alone")
endif()
if(failures)
  list(JOIN failures "; " text)
  message(FATAL_ERROR "the wiring assertion does not stop the build as it should (${text}):\n${output}")
endif()
message(STATUS "the wiring assertion stopped the build for the one library without the include check")
