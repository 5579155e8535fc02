# JUCE's module targets are INTERFACE libraries whose sources are INTERFACE_SOURCES: linking
# them PRIVATE into one static library compiles every module exactly once. Its include
# directories and definitions are re-exported to everything that links it.
#
# velunor_add_juce(<target> <extra compile/link flags>): the plain build makes velunor_juce;
# the ThreadSanitizer tests get an instrumented copy, because TSan sees the ordering that JUCE's
# own atomics and locks give (juce::AbstractFifo, timers, message queue) only in code it has
# instrumented.
function(velunor_add_juce target flags)
add_library(${target} STATIC)
target_link_libraries(${target}
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_osc juce::juce_cryptography
  PUBLIC
    juce::juce_recommended_config_flags
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    PkgConfig::VELUNOR_CODECS
    juce_vst2_sdk)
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
if(flags)
  target_compile_options(${target} PUBLIC ${flags})
  target_link_options(${target} PUBLIC ${flags})
endif()
endfunction()

velunor_add_juce(velunor_juce "")
