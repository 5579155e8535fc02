#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/ChildProcessRunner.h"

namespace velunor::test
{
    /** A private Xvfb display (1280×800, 24 bit, no TCP), started by the test main before JUCE
        starts when the test run needs windows, and stopped when the process ends. DISPLAY is set
        to it. Tests that show windows call VirtualDisplay::require(). */
    class VirtualDisplay
    {
    public:
        /** Starts Xvfb and points DISPLAY at it; false (with a reason) when it can't. */
        static bool start (juce::String& error);
        static void stop();

        /** Keeps this process off every display (tests without windows). */
        static void preventConnections();

        /** True when a display is available to this process. */
        static bool isAvailable();

        /** The test output folder for pictures: $VELUNOR_TEST_SHOTS, or "test-shots" in the
            working folder; created when missing. */
        static juce::File getShotsFolder();

        /** Saves a picture of a component as PNG into the test output folder
            ($VELUNOR_TEST_SHOTS, or "test-shots" in the working folder); returns the file. */
        static juce::File saveSnapshot (juce::Component& component, const juce::String& name);
    };

    /** One more private Xvfb with a screen of the given size, for a program started on it (its
        DISPLAY is getName()); stopped when this object goes. */
    class ExtraDisplay
    {
    public:
        ExtraDisplay (int width, int height);
        ~ExtraDisplay();

        bool isRunning() const noexcept      { return number >= 0; }
        juce::String getName() const         { return ":" + juce::String (number); }

    private:
        ChildProcessRunner runner;
        int number = -1;

        JUCE_DECLARE_NON_COPYABLE (ExtraDisplay)
    };
}
