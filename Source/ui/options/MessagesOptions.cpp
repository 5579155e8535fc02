/*
 * Shows one toggle for each row of a fixed table and stores a toggle's state under its row's key.
 * The row index ties everything together: toggle i is created from row i, loaded from its key and
 * written back to it. The constructor therefore creates all the toggles before it sets the size
 * and reads the settings. Loading goes through the same buttonClicked path as a user's click.
 */
#include "ui/options/MessagesOptions.h"

#include "services/SettingsKeys.h"

// The key is held by reference, so the identifier must outlive the static table in getRow.
struct MessagesOptions::Row
{
    const char* name;
    const juce::Identifier& key;
    bool defaultValue;
    const char* text;
    const char* tooltip;
};

namespace
{
    // Sizes the table and bounds the loops over it. A row added or removed without changing this
    // number does not compile, since the key reference of a missing row would have nothing to bind
    // to.
    constexpr int numMessagesOptionsRows = 5;
}

// The index is not checked and must be from 0 to 4. The order of the rows is also the order of the
// toggles on the page, from top to bottom.
const MessagesOptions::Row& MessagesOptions::getRow (int index)
{
    using namespace SettingsKeys;
    static const Row rows[numMessagesOptionsRows] {
        { "confirmPlugSnapUpdate", pluginSnapshotConfirm, false, "Confirm update of plugin snapshots",
          "Ask for confirmation before updating plugin snapshots" },
        { "promtSaveCheck", showSaveDialogOnClose, true, "Show Save Project dialog when closing project",
          "Ask to save the current project before closing it." },
        { "warnOnExit", warnOnClose, false, "Warn on application exit", "Show a confirmation dialog before exiting." },
        { "confirmPluginReplacement", pluginReplacementConfirm, true, "Confirm replacement of plugin",
          "Ask for confirmation before replacing plugins" },
        { "showToolTips", enableToolTips, true, "Show Tool Tips", "Un-skip this to get rid of tips like these" },
    };

    return rows[index];
}

MessagesOptions::MessagesOptions (juce::PropertiesFile& settingsToUse)
    : settings (settingsToUse)
{
    heading.setName ("new label");
    heading.setText (TRANS ("Messages:"), juce::dontSendNotification);
    heading.setFont (juce::Font (16.0f, juce::Font::bold));
    heading.setJustificationType (juce::Justification::centredLeft);
    heading.setEditable (false, false, false);
    addAndMakeVisible (heading);

    for (int i = 0; i < numMessagesOptionsRows; ++i)
    {
        const auto& row = getRow (i);
        auto toggle = std::make_unique<juce::ToggleButton> (TRANS (row.text));
        toggle->setName (row.name);
        toggle->setComponentID (row.name);
        toggle->setTooltip (TRANS (row.tooltip));
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    // Comes after the loop because it triggers resized(), which can only place toggles that exist.
    setSize (600, 400);
    updateFromSettings();
}

MessagesOptions::~MessagesOptions()
{
    for (auto& toggle : toggles)
        toggle->removeListener (this);
}

juce::ToggleButton* MessagesOptions::findToggle (const juce::String& name) const
{
    for (auto& toggle : toggles)
        if (toggle->getName() == name)
            return toggle.get();

    return nullptr;
}

void MessagesOptions::updateFromSettings()
{
    // With notification: a toggle that reads true writes its key back.
    for (int i = 0; i < numMessagesOptionsRows; ++i)
    {
        // With an empty store, the three rows that default to true switch their toggles on and so
        // write their keys; the two that default to false change nothing and write nothing.
        const auto& row = getRow (i);
        toggles[(size_t) i]->setToggleState (settings.getBoolValue (row.key, row.defaultValue), juce::sendNotification);
    }
}

void MessagesOptions::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numMessagesOptionsRows; ++i)
        if (toggles[(size_t) i].get() == button)
            settings.setValue (getRow (i).key.toString(), button->getToggleState());
}

void MessagesOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void MessagesOptions::resized()
{
    // Six items share the height, each capped at 24. At 400 pixels the heading runs from 8 to 32
    // and the toggles from 40 to 160, with the rest left empty; on a very low page they shrink
    // together.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (heading).withFlex (1.0f).withMaxHeight (24.0f)
                       .withMargin (juce::FlexItem::Margin (8.0f, 0.0f, 8.0f, 0.0f)));

    for (auto& toggle : toggles)
        box.items.add (juce::FlexItem (*toggle).withFlex (1.0f).withMaxHeight (24.0f));

    box.performLayout (getLocalBounds().withTrimmedBottom (10));
}
