# JUCE's module targets are INTERFACE libraries whose sources are INTERFACE_SOURCES: linking
# them PRIVATE into a static library compiles those modules into it. Its include directories and
# definitions are re-exported to everything that links it.
#
# JUCE is compiled into two libraries, each module exactly once:
#   velunor_juce_base  juce_core and juce_audio_basics: everything the node player may use
#   velunor_juce       every other module the program uses; links velunor_juce_base
# A module target also brings its dependencies' sources with it (juce_events brings juce_core),
# so velunor_juce is made in cmake/juce-modules/, a folder of its own whose source-file
# properties mark the base modules' sources header-only there.
#
# The ThreadSanitizer tests get instrumented copies of both (suffix _tsan), because TSan sees the
# ordering that JUCE's own atomics and locks give (juce::AbstractFifo, timers, message queue)
# only in code it has instrumented.

set(VELUNOR_JUCE_BASE_MODULES juce_core juce_audio_basics)
set(VELUNOR_JUCE_MODULES
  juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils juce_osc
  juce_cryptography)

# The settings every JUCE module of the program is compiled with.
function(_velunor_juce_settings target flags)
  target_compile_definitions(${target}
    PUBLIC
      JUCE_PLUGINHOST_VST3=1
      JUCE_PLUGINHOST_VST=1
      JUCE_PLUGINHOST_LADSPA=0
      JUCE_PLUGINHOST_LV2=0
      JUCE_JACK=1
      JUCE_ALSA=1
      JUCE_USE_CURL=1
      JUCE_WEB_BROWSER=0
      JUCE_USE_MP3AUDIOFORMAT=1
      JUCE_DISPLAY_SPLASH_SCREEN=0
      JUCE_REPORT_APP_USAGE=0
      JUCE_STANDALONE_APPLICATION=1
      JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  # GCC 12 reports a false dangling pointer in every file that calls JUCE 7.0.5's ListenerList.
  target_compile_options(${target} PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
  # A sanitizer's flags apply to whatever links the library too, but for the optimisation level
  # (-O...), which stays the library's own.
  if(flags)
    set(_passed_on ${flags})
    list(FILTER _passed_on EXCLUDE REGEX "^-O")
    target_compile_options(${target} PRIVATE ${flags} INTERFACE ${_passed_on})
    target_link_options(${target} PUBLIC ${flags})
  endif()
endfunction()

# velunor_add_juce_base(<target> <extra compile/link flags>)
function(velunor_add_juce_base target flags)
  add_library(${target} STATIC)
  list(TRANSFORM VELUNOR_JUCE_BASE_MODULES PREPEND "juce::" OUTPUT_VARIABLE _modules)
  target_link_libraries(${target}
    PRIVATE ${_modules}
    PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
  _velunor_juce_settings(${target} "${flags}")
endfunction()

# velunor_add_juce(<target> <extra compile/link flags> <base library>); call it only from
# cmake/juce-modules/, where the base modules' sources are header-only.
function(velunor_add_juce target flags base)
  add_library(${target} STATIC)
  list(TRANSFORM VELUNOR_JUCE_MODULES PREPEND "juce::" OUTPUT_VARIABLE _modules)
  target_link_libraries(${target}
    PRIVATE ${_modules}
    PUBLIC
      ${base}
      juce::juce_recommended_config_flags
      juce::pkgconfig_JUCE_IMG_LINUX_DEPS
      PkgConfig::VELUNOR_CODECS
      juce_vst2_sdk)
  _velunor_juce_settings(${target} "${flags}")
endfunction()

velunor_add_juce_base(velunor_juce_base "")
if(VELUNOR_BUILD_TESTS AND VELUNOR_SANITIZER_TESTS)
  # Line tables only: ThreadSanitizer's reports keep file and line at a fraction of the build time.
  # The libraries compile at -O1, as ThreadSanitizer's own advice allows, in about two thirds of the
  # time they take at -O2; the concurrency tests keep the build's level.
  set(VELUNOR_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -g1 -O1)
  velunor_add_juce_base(velunor_juce_base_tsan "${VELUNOR_TSAN_FLAGS}")
endif()
# The name of the program's JACK client (set on JUCE's audio-device module in cmake/juce-modules/).
set(VELUNOR_JACK_CLIENT_NAME "Velunor 2")
add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/juce-modules ${CMAKE_BINARY_DIR}/juce-modules)
