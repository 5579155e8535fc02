# Run by ctest through the include files of velunor_discover_suites: lists the executable's tests
# and writes one add_test per suite into velunor_suites_file. A function, so that its variables
# start afresh for each executable's list.
function(velunor_write_suite_tests)
  execute_process(COMMAND "${velunor_suites_exe}" --gtest_list_tests "--gtest_filter=${velunor_suites_filter}"
                  WORKING_DIRECTORY "${velunor_suites_dir}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)

  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${velunor_suites_exe} failed (${result}):\n${listing}")
  endif()

  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")

  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(suite AND line MATCHES "^  ([^ #]+)")
      set(test "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT test MATCHES "^DISABLED_")
        string(MAKE_C_IDENTIFIER "${suite}" key)
        if(NOT DEFINED "tests_${key}")
          list(APPEND suites "${suite}")
          set("tests_${key}" "${suite}.${test}")
        else()
          string(APPEND "tests_${key}" ":${suite}.${test}")
        endif()
      endif()
    endif()
  endforeach()

  set(content "")
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(name "${velunor_suites_prefix}${suite}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${velunor_suites_exe}]==] [==[--gtest_filter=${tests_${key}}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${velunor_suites_dir}]==]"
      " SKIP_RETURN_CODE 77")
    if(velunor_suites_environment)
      string(APPEND content " ENVIRONMENT \"${velunor_suites_environment}\"")
    endif()
    string(APPEND content "${velunor_suites_properties})\n")
  endforeach()

  file(WRITE "${velunor_suites_file}" "${content}")
endfunction()

velunor_write_suite_tests()
