#pragma once

#include <juce_core/juce_core.h>

namespace velunor::test
{
    /** Where the real plug-ins of the tests are. */
    struct TestPlugins
    {
        /** The VST3 fixtures that the project builds (tests/fixtures/plugins). */
        static juce::File vst3Folder()      { return juce::File (VELUNOR_TEST_VST3_DIR); }
        static juce::File testGain()        { return vst3Folder().getChildFile ("Velunor Test Gain.vst3"); }
        static juce::File testNoSidechain() { return vst3Folder().getChildFile ("Velunor Test No Sidechain.vst3"); }
        static juce::File testCrash()       { return vst3Folder().getChildFile ("Velunor Test Crash.vst3"); }
        static juce::File testNoEditor()    { return vst3Folder().getChildFile ("Velunor Test No Editor.vst3"); }
        static juce::File testBuses()       { return vst3Folder().getChildFile ("Velunor Test Buses.vst3"); }

        /** The scanner program the build puts beside the program ("PluginScannerX64"). */
        static juce::File scanner()         { return juce::File (VELUNOR_PLUGIN_SCANNER); }

        /** VST2 plug-ins from Debian's packages (dpf-plugins-vst, lsp-plugins-vst, dragonfly-reverb-vst). */
        static juce::File dpfThreeBandEq()  { return juce::File ("/usr/lib/vst/3BandEQ-vst.so"); }
        static juce::File dpfPingPongPan()  { return juce::File ("/usr/lib/vst/PingPongPan-vst.so"); }
        static juce::File lspLibrary()      { return juce::File ("/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so"); }
        static juce::File dragonflyRoom()   { return juce::File ("/usr/lib/lxvst/DragonflyRoomReverb-vst.so"); }
    };
}
