/*
 * Builds a page of five radio buttons in two groups and keeps two settings in step with them. The
 * constructor styles the labels, sets up the buttons from one local table and ends by reading the
 * store into the buttons. That read is silent, so nothing is written until a button sends a click,
 * which buttonClicked turns into one setValue call. The page keeps no copy of the values: after a
 * change to the store from elsewhere, updateFromSettings must run again for the buttons to show
 * it.
 */
#include "ui/options/GlobalSnapshotsOptions.h"

#include "services/SettingsKeys.h"

namespace
{
    // The ids must differ from 0, which JUCE takes as "no group". Two ids keep the filter choice
    // and the bypass choice independent, although all five buttons share one parent.
    enum GlobalSnapshotsOptionsGroup
    {
        gsOptionsFilterGroup = 1,
        gsOptionsBypassGroup = 2
    };
}

GlobalSnapshotsOptions::GlobalSnapshotsOptions (juce::PropertiesFile& settingsToUse)
    : settings (settingsToUse)
{
    const auto setUpLabel = [this] (juce::Label& label, const char* text, bool isHeading)
    {
        label.setName ("new label");
        label.setText (TRANS (text), juce::dontSendNotification);
        label.setFont (juce::Font (isHeading ? 16.0f : 15.0f, isHeading ? juce::Font::bold : juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        addAndMakeVisible (label);
    };

    setUpLabel (heading, "Global Snapshots:", true);
    setUpLabel (recallLabel, "When recalling a snapshot, plugins that have not been updated in the snapshot should:", false);
    setUpLabel (filterLabel, "When adding a new plugin, how should the plugin be filtered in existing snapshots?", false);
    heading.setBounds (0, 0, 150, 24);

    struct Radio
    {
        juce::ToggleButton& button;
        const char* name;
        const char* text;
        const char* tooltip;
        int group;
        juce::Rectangle<int> bounds;
    };

    // Each entry refers to a member button, so the table is needed only while the constructor
    // runs. The second column becomes the component name and ID, which is what findButton matches.
    const Radio radios[] {
        { leaveButton, "isoButton", "Be left as is",
          "When recalling a snapshot, and there is no data for the plugin, don't touch it.", gsOptionsBypassGroup, { 3, 44, 100, 24 } },
        { bypassButton, "bypassButton", "Be bypassed",
          "When recalling a snapshot, and there is no data for the plugin, bypass it", gsOptionsBypassGroup, { 120, 44, 128, 24 } },
        { unFilteredButton, "filterUnFiltered", "Unfiltered",
          "New plugins will not be filtered in any snapshot", gsOptionsFilterGroup, { 3, 93, 100, 24 } },
        { filteredButton, "filterFiltered", "Filtered",
          "New plugins will be filtered in all existing snapshots", gsOptionsFilterGroup, { 97, 93, 100, 24 } },
        { chainButton, "filterChain", "Same as parent chain",
          "New plugins will have the same filter as parent chain. Plugins outside chains will have no filter", gsOptionsFilterGroup, { 177, 93, 179, 24 } },
    };

    for (auto& r : radios)
    {
        r.button.setButtonText (TRANS (r.text));
        r.button.setName (r.name);
        r.button.setComponentID (r.name);
        r.button.setTooltip (TRANS (r.tooltip));
        r.button.setRadioGroupId (r.group);
        r.button.setBounds (r.bounds);
        r.button.addListener (this);
        addAndMakeVisible (r.button);
    }

    // The first change of size calls resized(), which gives the two question labels their bounds;
    // the heading and the buttons already have fixed ones.
    setSize (600, 400);
    updateFromSettings();
}

GlobalSnapshotsOptions::~GlobalSnapshotsOptions()
{
    for (auto* b : { &leaveButton, &bypassButton, &unFilteredButton, &filteredButton, &chainButton })
        b->removeListener (this);
}

// Compares the exact, case-sensitive name and not the visible text: "isoButton" finds leaveButton.
// The cast is needed because the members are const inside a const method; the page keeps
// ownership.
juce::ToggleButton* GlobalSnapshotsOptions::findButton (const juce::String& name) const
{
    for (auto* b : { &leaveButton, &bypassButton, &unFilteredButton, &filteredButton, &chainButton })
        if (b->getName() == name)
            return const_cast<juce::ToggleButton*> (b);

    return nullptr;
}

void GlobalSnapshotsOptions::updateFromSettings()
{
    // A missing key reads as "UnFiltered", so an empty store shows that button on without the
    // value being written.
    const auto filter = settings.getValue (SettingsKeys::defaultGsFilterState, "UnFiltered");

    // Exactly one of the three words turns its button on; any other text turns them all off.
    unFilteredButton.setToggleState (false, juce::dontSendNotification);
    filteredButton.setToggleState (false, juce::dontSendNotification);
    chainButton.setToggleState (false, juce::dontSendNotification);

    if (filter == "UnFiltered")     unFilteredButton.setToggleState (true, juce::dontSendNotification);
    else if (filter == "Filtered")  filteredButton.setToggleState (true, juce::dontSendNotification);
    else if (filter == "Chain")     chainButton.setToggleState (true, juce::dontSendNotification);

    // A missing key reads as false, which turns leaveButton on. The two buttons get opposite
    // states, so one of this pair is on after each read.
    const auto bypass = settings.getBoolValue (SettingsKeys::gsDoBypassWhenNoData, false);
    bypassButton.setToggleState (bypass, juce::dontSendNotification);
    leaveButton.setToggleState (! bypass, juce::dontSendNotification);
}

void GlobalSnapshotsOptions::buttonClicked (juce::Button* button)
{
    // A radio switched on in a group also switches the other one off with a click message: only
    // the button that is on writes.
    if (! button->getToggleState())
        return;

    // Clicking a radio that is already on leaves it on and stores the same value again.
    if (button == &unFilteredButton)      settings.setValue (SettingsKeys::defaultGsFilterState.toString(), "UnFiltered");
    else if (button == &filteredButton)   settings.setValue (SettingsKeys::defaultGsFilterState.toString(), "Filtered");
    else if (button == &chainButton)      settings.setValue (SettingsKeys::defaultGsFilterState.toString(), "Chain");
    else if (button == &bypassButton)     settings.setValue (SettingsKeys::gsDoBypassWhenNoData.toString(), true);
    else if (button == &leaveButton)      settings.setValue (SettingsKeys::gsDoBypassWhenNoData.toString(), false);
}

void GlobalSnapshotsOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GlobalSnapshotsOptions::resized()
{
    // Only the widths follow the page: at 600 pixels both labels are 594 wide.
    recallLabel.setBounds (0, 22, getWidth() - 6, 24);
    filterLabel.setBounds (1, 71, getWidth() - 6, 24);
}
