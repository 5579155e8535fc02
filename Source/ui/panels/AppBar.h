#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class PluginWindowManager;

/** The application bar above the docking area, in its least form: the four view-mode buttons
    (bound to their commands), the project's name ("project-name-label") and the audio device
    ("audio-status-label"). Message thread only. */
class AppBar final : public juce::Component,
                     private juce::ChangeListener
{
public:
    AppBar (PluginWindowManager& windows, DataModule* dataModule);
    ~AppBar() override;

    static constexpr int barHeight = 40;

    /** Reads the project's name and the audio device again. */
    void updateStatus();

    /** Stops following the model (it is going). */
    void detachFromModel();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { updateStatus(); }

    DataModule* dataModule = nullptr;
    juce::OwnedArray<juce::TextButton> viewButtons;
    juce::Label projectNameLabel { "project-name-label" };
    juce::Label audioStatusLabel { "audio-status-label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppBar)
};
