# velunor_add_core(<target> <extra compile/link flags> [<JUCE library>]): the program's own code
# as one static library. The plain build makes velunor_core; the sanitizer test builds make
# instrumented copies of it, linking the plain JUCE library unless they name their own.
function(velunor_add_core target flags)
  set(juce_lib velunor_juce)
  if(ARGC GREATER 2)
    set(juce_lib ${ARGV2})
  endif()
  add_library(${target} STATIC ${VELUNOR_CORE_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_link_libraries(${target} PUBLIC ${juce_lib} PkgConfig::LTC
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
