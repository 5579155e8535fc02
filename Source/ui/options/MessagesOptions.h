#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The "Messages" page of the program options: the confirmations and the tooltips, one toggle
    per setting ("PluginSnapshotConfirm", "ShowSaveDialogOnClose", "WarnOnClose",
    "PluginReplacementConfirm", "EnableToolTips"). A click writes its key; the settings store
    saves by its own policy. Opening the page writes back every key that reads true (the
    toggles are set with notification). "Show Tool Tips" takes effect through the window's OK.
    Message thread only. */
class MessagesOptions final : public juce::Component,
                              private juce::Button::Listener
{
public:
    explicit MessagesOptions (juce::PropertiesFile& settings);
    ~MessagesOptions() override;

    void updateFromSettings();

    /** The toggle with that component name, or null. */
    juce::ToggleButton* findToggle (const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Row;
    static const Row& getRow (int index);

    void buttonClicked (juce::Button*) override;

    juce::PropertiesFile& settings;
    juce::Label heading;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessagesOptions)
};
