# velunor_discover_suites(<exe> [PREFIX <prefix>] [FILTER <gtest filter>]
#                         [ENVIRONMENT <VAR=value>...] [PROPERTIES <name> <value>...])
#
# One ctest test per gtest suite of <exe>: the suite's tests run in one process, in their order,
# so a suite pays for one start of the executable and, for windows, one private display. Named
# "<prefix><Suite>"; `ctest -R` picks suites, `<exe> --gtest_filter=Suite.Test` a single test.
# The suites are listed when ctest starts (as gtest_discover_tests' PRE_TEST mode does), again
# whenever the executable is newer than the list. Disabled tests are left out. A suite whose
# tests were all skipped counts as skipped: the test main then exits with 77 (SKIP_RETURN_CODE).
# ENVIRONMENT takes several variables
# (passed through PROPERTIES they would arrive as one).
function(velunor_discover_suites exe)
  cmake_parse_arguments(arg "" "PREFIX;FILTER" "ENVIRONMENT;PROPERTIES" ${ARGN})

  get_property(count TARGET ${exe} PROPERTY VELUNOR_SUITE_LISTS)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${exe} PROPERTY VELUNOR_SUITE_LISTS ${count})

  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites${count}_include.cmake")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites${count}_tests.cmake")
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()

  set(properties "")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [=[${item}]=]")
  endforeach()

  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS \"$<TARGET_FILE:${exe}>\")
  if(NOT EXISTS \"${tests_file}\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${exe}>\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(velunor_suites_exe [==[$<TARGET_FILE:${exe}>]==])
    set(velunor_suites_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(velunor_suites_prefix [==[${arg_PREFIX}]==])
    set(velunor_suites_filter [==[${arg_FILTER}]==])
    set(velunor_suites_environment [==[${arg_ENVIRONMENT}]==])
    set(velunor_suites_properties [==[${properties}]==])
    set(velunor_suites_file [==[${tests_file}]==])
    include([==[${CMAKE_SOURCE_DIR}/cmake/VelunorSuiteTestsAdd.cmake]==])
  endif()
  include(\"${tests_file}\")
else()
  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
