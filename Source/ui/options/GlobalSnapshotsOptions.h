#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Global Snapshots" page of the program options: what a recall does to a plug-in the
    snapshot holds no data for ("gsDoBypassWhenNoData": left as is or bypassed), and how a new
    plug-in is filtered in the existing snapshots ("defaultGsFilterState": "UnFiltered",
    "Filtered" or "Chain"). A radio button writes its value when it is switched on; a stored text
    other than the three shows no filter button on and stays until one is clicked. The settings
    store saves by its own policy. Message thread only. */
class GlobalSnapshotsOptions final : public juce::Component,
                                     private juce::Button::Listener
{
public:
    explicit GlobalSnapshotsOptions (juce::PropertiesFile& settings);
    ~GlobalSnapshotsOptions() override;

    void updateFromSettings();

    /** The radio button with that component name, or null. */
    juce::ToggleButton* findButton (const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::PropertiesFile& settings;
    juce::Label heading, recallLabel, filterLabel;
    juce::ToggleButton leaveButton, bypassButton, unFilteredButton, filteredButton, chainButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotsOptions)
};
