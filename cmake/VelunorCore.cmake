# velunor_add_core(<target> <extra compile/link flags>): the program's own code as one static
# library. The plain build makes velunor_core; the sanitizer test builds make instrumented
# copies of it that link the same (uninstrumented) JUCE library.
function(velunor_add_core target flags)
  add_library(${target} STATIC ${VELUNOR_CORE_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC velunor_juce PkgConfig::LTC
                                  PRIVATE juce::juce_recommended_warning_flags)
  # Our files are small and the JUCE headers they include are large: compiling them in batches
  # parses those headers once per batch instead of once per file (seven times less compile time).
  if(VELUNOR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(flags)
    target_compile_options(${target} PUBLIC ${flags})
    target_link_options(${target} PUBLIC ${flags})
  endif()
endfunction()
