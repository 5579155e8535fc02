/*
 * Summarises a block's MIDI filter in a small panel and opens the full editor in a window.
 * refresh() pulls the state from the block, and the power button writes its new state straight
 * back. Edits in the window reach this panel's count through the callback handed to the editor,
 * which calls refresh() when "Ok" is clicked.
 */
#include "ui/plugins/MidiFilterTab.h"

#include "app/widgets/DialogLaunch.h"
#include "model/ProcessorMidiProperties.h"
#include "ui/plugins/MidiFilterEditor.h"

MidiFilterTab::MidiFilterTab()
    : MidiSettingsTab ("filterButton", "MIDI Filter", juce::translate ("Turn Midi Filter On/Off"),
                       "filterLabel", juce::translate ("Filter"), juce::translate ("Filter out midi events going to this plugin"))
{
    setUpLabel (contentLabel, "filterContent", juce::translate ("Filter is empty"), 15.0f, juce::Colours::white,
                juce::translate ("Click Edit to change the filter"));
    contentLabel.setBounds (0, 32, 150, 24);
    addAndMakeVisible (contentLabel);

    editButton.setName ("editFilterButton");
    editButton.setButtonText (juce::translate ("Edit"));
    editButton.setTooltip (juce::translate ("Edit the list of midi filters"));
    editButton.addListener (this);
    addAndMakeVisible (editButton);

    // Both are virtual, but called from this constructor they run this class's own versions. The
    // first fills the label and power switch, the second places the Edit button.
    refresh();
    resized();
}

MidiFilterTab::~MidiFilterTab()
{
    // The window holds the block weakly and this tab through a safe pointer: it may stay open.
}

void MidiFilterTab::refresh()
{
    auto* block = getMidiProperties();

    if (block == nullptr)
    {
        showEnabled (false);
        contentLabel.setText ("--", juce::dontSendNotification);
        return;
    }

    auto& filter = block->getFilter();
    showEnabled (filter.isEnabled());

    // The sentence is joined from separately translated pieces around the number, so 3 entries
    // read "Filter has 3 Items".
    const auto count = filter.getNumEntries();
    contentLabel.setText (count == 0 ? juce::translate ("Filter is empty")
                                     : juce::translate ("Filter has ") + juce::String (count) + " " + juce::translate ("Items"),
                          juce::dontSendNotification);
}

juce::DialogWindow* MidiFilterTab::openEditor()
{
    auto* block = getMidiProperties();

    if (block == nullptr)
        return nullptr;

    // The window can outlive this tab, so the callback captures a safe pointer, which turns null
    // when the tab is deleted, instead of a bare this.
    juce::Component::SafePointer<MidiFilterTab> self (this);

    auto editor = std::make_unique<MidiFilterEditor> (block, [self]
                                                      {
                                                          if (self != nullptr)
                                                              self->refresh();
                                                      });

    // Ownership of the editor moves to the launch call. The tab keeps a SafePointer to the window,
    // so getEditorWindow() gives null after the window has deleted itself.
    editorWindow = launchDialogWindow (juce::translate ("Midi Filter Editor"), std::move (editor), this,
                                       DialogTitleBar::drawn, DialogSizing::resizable);
    return editorWindow.getComponent();
}

void MidiFilterTab::resized()
{
    editButton.setBounds (getWidth() - 64, 33, 60, 22);
}

void MidiFilterTab::buttonClicked (juce::Button* button)
{
    auto* block = getMidiProperties();

    if (block == nullptr)
        return;

    if (button == &powerButton)
    {
        auto& filter = block->getFilter();
        filter.setEnabled (! filter.isEnabled(), 1);
        // The switch shows the state read back from the filter, not the one requested, and is set
        // silently so that it does not trigger another click.
        powerButton.setToggleState (filter.isEnabled(), juce::dontSendNotification);
    }
    else if (button == &editButton)
    {
        openEditor();
    }
}
