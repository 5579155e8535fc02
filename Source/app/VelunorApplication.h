#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/DataModule.h"

/** The process's application object.

    At this stage of the program it opens the settings store, builds the model root with every
    manager (which opens the audio device from the saved settings, or JACK when a server runs)
    and shows one window that says which device runs. Without a display it refuses to start with
    a clear message instead of crashing inside the windowing code.
*/
class VelunorApplication final : public juce::JUCEApplication
{
public:
    VelunorApplication();
    ~VelunorApplication() override;

    const juce::String getApplicationName() override    { return "Velunor 2"; }
    const juce::String getApplicationVersion() override { return "2026.3.0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

    /** True when a display is there to open windows on. */
    static bool hasDisplay();

private:
    class StatusWindow;

    std::unique_ptr<juce::PropertiesFile> settings;
    DataModule::Ptr dataModule;
    std::unique_ptr<StatusWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorApplication)
};
