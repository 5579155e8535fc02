/*
 * Drives a column of toggles from one static table that gives each its component name, settings
 * key, default and texts. The table, the RowIndex enum and the toggles vector share one order, so
 * an index means the same row in all three. Values flow from the settings file to the controls in
 * updateFromSettings, and back through the two listener callbacks. The constructor must create all
 * toggles before it sets the size or loads the settings, since both steps index the vector.
 */
#include "ui/options/GenericProgramOptions.h"

#include "services/SettingsKeys.h"

// One line of the toggle table. The key is held by reference, so it must refer to an Identifier
// that lives as long as the static table, as the SettingsKeys constants do.
struct GenericProgramOptions::Row
{
    const char* name;
    const juce::Identifier& key;
    bool defaultValue;
    const char* text;
    const char* tooltip;
};

namespace
{
    constexpr int genericOptionsRowHeight = 24;
}

// Looks up a row by its RowIndex value without a range check; callers stay within 0 to numRows -
// 1.
const GenericProgramOptions::Row& GenericProgramOptions::getRow (int index)
{
    using namespace SettingsKeys;
    // Built once, on the first call. The entries must stand in RowIndex order: if two were swapped
    // here alone, a toggle would read and write the other one's key while the layout and the
    // dependent rows still used the old positions.
    static const Row rows[numRows] {
        { "openLastProject", openProjectOnStartup, false, "Open last project on startup",
          "Re-open the last loaded project when the Velunor starts" },
        { "abortLastProject", silentProjectLoad, false, "Don't show any warnings or messages when opening project",
          "When opening the project suppress all warning messages." },
        { "minimizeOnStartUp", minimizeOnStartUp, false, "Minimize on startup",
          "When starting the app it will be minimized" },
        { "resetAudioDevice", resetAudioOnProjectLoad, true, "Reset the audio device after project load", "" },
        { "forceSnapshotsBtn", forceSnapshots, true, "Force loading of plugin snapshots between plugin types",
          "Try to load snapshots even if plugins are not exactly the same" },
        { "snapshotsInChainUiBtn", showSnapshotNamesInChain, false, "Show plugin snapshot names in chains",
          "Display the name of the current Plugin Snapshot on the plugin in the chain" },
        { "loadAudioDeviceSettings", loadAudioDeviceSettings, false, "Load audio device settings with project ",
          "When loading a project, change the audio settings to match the ones used when saving the project" },
        { "openPluginWindows", openPluginWindowWhenAdding, true, "Open plugin window when adding new plugin",
          "Open plugin window after adding a plugin to the project" },
        { "pluginWindowsToTop", pluginWindowsOnTop, false, "Plugin windows stay on top",
          "Make plugin windows stay on top" },
        { "useAllTapsButton", useAllTaps, false, "Only apply tempo after the set number of taps has been made",
          "When enabled, the tapped tempo will not be applied to the project until the number of taps set above is made." },
        { "createThumbnails", createPluginImages, false, "Create plugin images",
          "When loading the plugin, enable the app to take screenshots to create an image. Note that this might require OS privileges " },
        { "shareThumbnails", uploadPluginImages, false, "Contribute with images to the database",
          "This will upload images of plugins. If your images meet the criteria, they may be included in the database." },
    };

    return rows[index];
}

// The name doubles as the component ID. Only the text goes through TRANS, so the name stays the
// same in every language.
static void setUpGenericOptionsLabel (juce::Label& label, const char* name, const char* text, float fontHeight, bool bold)
{
    label.setName (name);
    label.setComponentID (name);
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}

GenericProgramOptions::GenericProgramOptions (juce::PropertiesFile& settingsToUse)
    : settings (settingsToUse)
{
    setUpGenericOptionsLabel (sectionGeneric, "lblSectionGeneric", "Generic:", 16.0f, true);
    setUpGenericOptionsLabel (sectionPluginWindows, "lblSectionPluginWindow", "Plugin Windows:", 16.0f, true);
    setUpGenericOptionsLabel (tapLabel, "tapLabel", "Tempo Tap:", 16.0f, true);
    setUpGenericOptionsLabel (tapHint, "lblTapTempo", "Number of taps to use when calculating tempo", 12.0f, false);
    setUpGenericOptionsLabel (thumbnailsLabel, "lblThumnails", "Plugin Menu images", 16.0f, true);

    for (auto* label : { &sectionGeneric, &sectionPluginWindows, &tapLabel, &tapHint, &thumbnailsLabel })
        addAndMakeVisible (label);

    for (int i = 0; i < numRows; ++i)
    {
        const auto& row = getRow (i);
        auto toggle = std::make_unique<juce::ToggleButton> (TRANS (row.text));
        toggle->setName (row.name);
        toggle->setComponentID (row.name);

        // An empty string in the table means no tooltip; the audio reset row is the one that uses
        // this.
        if (*row.tooltip != 0)
            toggle->setTooltip (TRANS (row.tooltip));

        // The listener is attached before the settings are loaded, so the notification that
        // updateFromSettings sends for the audio reset row reaches buttonClicked.
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    // Set from their keys, but not for the user to change here.
    toggles[(size_t) loadAudioSettingsRow]->setVisible (false);
    // Both hidden toggles stay in the vector, because the indices of the rows after them depend on
    // it.
    toggles[(size_t) pluginWindowsOnTopRow]->setVisible (false);

    tapCountSlider.setName ("new slider");
    tapCountSlider.setComponentID ("new slider");
    tapCountSlider.setTooltip (TRANS ("When using the tempo tap function the tempo is calculated from the average of multiple taps. "
                                      "You can set the number of taps to use here"));
    tapCountSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    tapCountSlider.setRange (1.0, 100.0, 1.0);
    tapCountSlider.addListener (this);
    addAndMakeVisible (tapCountSlider);

    // A size change calls resized(), which reads the toggles by index, so this has to come after
    // the loop that fills the vector.
    setSize (600, 400);
    updateFromSettings();
}

GenericProgramOptions::~GenericProgramOptions()
{
    for (auto& toggle : toggles)
        toggle->removeListener (this);

    tapCountSlider.removeListener (this);
}

// Compares the untranslated component name from the table, not the button text. The search is
// linear and the page keeps ownership of the result.
juce::ToggleButton* GenericProgramOptions::findToggle (const juce::String& name) const
{
    for (auto& toggle : toggles)
        if (toggle->getName() == name)
            return toggle.get();

    return nullptr;
}

void GenericProgramOptions::updateFromSettings()
{
    for (int i = 0; i < numRows; ++i)
    {
        const auto& row = getRow (i);
        // The row's own default applies when the key is absent. A missing "resetAudioDevice"
        // setting therefore reads as on, a missing "openLastProject" setting as off.
        const auto value = settings.getBoolValue (row.key, row.defaultValue);

        // The audio reset is set with notification: read as on, it is written (and saved) at once.
        toggles[(size_t) i]->setToggleState (value, i == resetAudioRow ? juce::sendNotification : juce::dontSendNotification);
    }

    // Needed even though the audio reset row may already have run it through buttonClicked: that
    // happens inside the loop, at row 3, before the thumbnail rows are loaded.
    updateDependentRows();
    tapCountSlider.setValue (settings.getIntValue (SettingsKeys::maxTapCount, 4), juce::dontSendNotification);
}

// Only enables or greys out the two dependent toggles. Their toggle states and stored settings are
// left alone, so switching the parent back on brings the earlier choice back into use.
void GenericProgramOptions::updateDependentRows()
{
    toggles[(size_t) abortLastProjectRow]->setEnabled (toggles[(size_t) openLastProjectRow]->getToggleState());
    toggles[(size_t) shareThumbnailsRow]->setEnabled (toggles[(size_t) createThumbnailsRow]->getToggleState());
}

// Finds the row by comparing pointers, then uses the same index to get the key from the table. No
// row needs a case of its own.
void GenericProgramOptions::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numRows; ++i)
    {
        if (toggles[(size_t) i].get() != button)
            continue;

        settings.setValue (getRow (i).key.toString(), button->getToggleState());
        // Runs after every click rather than only for the two parent rows; repeating it for an
        // unrelated row changes nothing.
        updateDependentRows();

        // A failed write is only logged. The new value stays in the settings object, and the
        // toggle keeps showing it.
        if (! settings.saveIfNeeded())
            juce::Logger::writeToLog ("Program options: the settings file could not be written");

        return;
    }
}

void GenericProgramOptions::sliderValueChanged (juce::Slider*)
{
    // The slider works in doubles, so the value is rounded to store the count as an integer.
    settings.setValue (SettingsKeys::maxTapCount.toString(), juce::roundToInt (tapCountSlider.getValue()));
}

void GenericProgramOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GenericProgramOptions::resized()
{
    using Item = juce::FlexItem;
    // Rows share the height evenly but never grow past 24 pixels, so on a tall page the spare
    // space stays at the bottom instead of stretching the controls.
    const auto row = [] (juce::Component& c) { return Item (c).withFlex (1.0f).withMaxHeight ((float) genericOptionsRowHeight); };
    // Margins are given as top, right, bottom, left, so a heading gets 10 pixels of space above
    // it.
    const auto heading = [&row] (juce::Component& c) { return row (c).withMargin (Item::Margin (10.0f, 0.0f, 0.0f, 0.0f)); };
    const auto toggle = [this, &row] (int index) -> Item { return row (*toggles[(size_t) index]); };

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    // The flex values add up to 16.5. At a page height of 400, 390 pixels remain after the trim
    // and 350 after the four heading margins, so a full row gets about 21 pixels and a half row
    // about 10.6. The hidden toggles are items too and keep their space.
    box.items.addArray ({
        heading (sectionGeneric),
        toggle (openLastProjectRow),
        toggle (abortLastProjectRow).withMargin (Item::Margin (0.0f, 0.0f, 0.0f, 10.0f)),
        toggle (minimizeRow).withMargin (Item::Margin (0.0f, 0.0f, 0.0f, 10.0f)),
        toggle (resetAudioRow),
        toggle (forceSnapshotsRow),
        toggle (snapshotsInChainRow),
        toggle (loadAudioSettingsRow).withFlex (0.5f),
        heading (sectionPluginWindows),
        toggle (openPluginWindowsRow),
        toggle (pluginWindowsOnTopRow),
        heading (tapLabel),
        row (tapHint),
        row (tapCountSlider).withFlex (0.5f).withMaxWidth (200.0f).withMargin (Item::Margin (0.0f, 8.0f, 0.0f, 8.0f)),
        toggle (useAllTapsRow).withFlex (0.5f).withMargin (Item::Margin (0.0f, 8.0f, 0.0f, 8.0f)),
        heading (thumbnailsLabel),
        toggle (createThumbnailsRow),
        toggle (shareThumbnailsRow),
    });

    box.performLayout (getLocalBounds().withTrimmedBottom (10));
}
