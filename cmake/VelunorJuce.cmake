# JUCE's module targets are INTERFACE libraries whose sources are INTERFACE_SOURCES: linking
# them PRIVATE into one static library compiles every module exactly once. Its include
# directories and definitions are re-exported to everything that links it.
add_library(velunor_juce STATIC)
target_link_libraries(velunor_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_osc
  PUBLIC
    juce::juce_recommended_config_flags
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    PkgConfig::VELUNOR_CODECS
    juce_vst2_sdk)
target_compile_definitions(velunor_juce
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
  INTERFACE $<TARGET_PROPERTY:velunor_juce,COMPILE_DEFINITIONS>)
target_include_directories(velunor_juce INTERFACE $<TARGET_PROPERTY:velunor_juce,INCLUDE_DIRECTORIES>)
# GCC 12 reports a false dangling pointer in every file that calls JUCE 7.0.5's ListenerList.
target_compile_options(velunor_juce PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
set_target_properties(velunor_juce PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
