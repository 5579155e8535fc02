/*
 * Shows and edits the OSC trigger of a weakly held cue. A click on the toggle, Return, or loss of
 * focus in the address field writes to the trigger, and refresh then reads the trigger back, so
 * the field ends up with the stored address and not with the typed text. Each handler fetches the
 * cue anew and does nothing once it is gone.
 */
#include "ui/cues/CueOSCTriggerEditor.h"

#include "cues/Cue.h"
#include "cues/CueOscTrigger.h"

CueOSCTriggerEditor::CueOSCTriggerEditor (DataModule&, Cue* cueToEdit)
    : cue (cueToEdit)
{
    enableToggle.setName ("oscTriggerEnable");
    enableToggle.setComponentID ("oscTriggerEnable");
    enableToggle.setButtonText (TRANS ("Trigger By OSC"));
    enableToggle.addListener (this);

    addressEditor.setName ("addressEditor");
    addressEditor.setComponentID ("addressEditor");
    addressEditor.setTooltip (TRANS ("This is the custom address that is used to trigger this cue"));
    addressEditor.setMultiLine (false);
    addressEditor.setReturnKeyStartsNewLine (false);
    addressEditor.setReadOnly (false);
    addressEditor.setScrollbarsShown (true);
    addressEditor.setCaretVisible (true);
    addressEditor.setPopupMenuEnabled (true);
    addressEditor.addListener (this);

    addressLabel.setName ("lblAddress");
    addressLabel.setComponentID ("lblAddress");
    addressLabel.setText (TRANS ("OSC Trigger Address:"), juce::dontSendNotification);
    addressLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    addressLabel.setJustificationType (juce::Justification::centredLeft);
    addressLabel.setEditable (false, false, false);
    addressLabel.setColour (juce::Label::textColourId, juce::Colours::black);

    addAndMakeVisible (enableToggle);
    addAndMakeVisible (addressEditor);
    addAndMakeVisible (addressLabel);

    setSize (600, 400);
    refresh();
}

CueOSCTriggerEditor::~CueOSCTriggerEditor() = default;

void CueOSCTriggerEditor::refresh()
{
    auto* shown = cue.get();

    if (shown == nullptr)
        return;

    auto& trigger = shown->getOscTrigger();
    enableToggle.setToggleState (trigger.isActive(), juce::dontSendNotification);
    // Replaces whatever is in the field, including text not yet committed. This also happens when
    // the toggle is clicked, since that ends in a refresh.
    addressEditor.setText (trigger.getAddressPattern().toString(), false);
}

void CueOSCTriggerEditor::buttonClicked (juce::Button*)
{
    auto* shown = cue.get();

    if (shown == nullptr || shown->getCueList() == nullptr)
        return;

    // Inverts the trigger's own flag instead of reading the toggle, which the click has already
    // flipped.
    shown->setTriggerActive (CueTrigger::oscKind, ! shown->getOscTrigger().isActive());
    refresh();
}

// Reads the address back after storing it, because setAddress may keep something other than the
// typed text.
void CueOSCTriggerEditor::commitAddress()
{
    if (auto* shown = cue.get())
    {
        shown->getOscTrigger().setAddress (addressEditor.getText());
        refresh();
    }
}

void CueOSCTriggerEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitAddress();
}

// Return leaves the focus in the field, so leaving it later commits a second time. By then the
// field holds the stored address, unless it was edited again.
void CueOSCTriggerEditor::textEditorFocusLost (juce::TextEditor&)
{
    commitAddress();
}

void CueOSCTriggerEditor::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (enableToggle).withFlex (0.5f).withMinHeight (15.0f).withMaxHeight (25.0f)
                                                  .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 8.0f, 0.0f)));
    column.items.add (juce::FlexItem (addressLabel).withFlex (0.5f).withMaxHeight (24.0f)
                                                  .withMargin (juce::FlexItem::Margin (2.0f, 0.0f, 0.0f, 0.0f)));
    column.items.add (juce::FlexItem (addressEditor).withFlex (0.5f).withMaxHeight (24.0f));
    // An empty item without a maximum height, to take up the space below. The three rows above
    // need at most 33 + 26 + 24 = 83 pixels with their margins.
    column.items.add (juce::FlexItem().withFlex (0.5f));
    column.performLayout (getLocalBounds());
}
