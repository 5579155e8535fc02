/*
 * Binds a cue's number, name, times and group mode to the controls of one page. refresh() reads
 * the cue into them, and edits go back by three ways: number and name through
 * textEditorTextChanged(), times through the onTimeCommitted callbacks, the group mode through
 * buttonClicked(). lastNumberText and lastNameText link the two directions, as they tell a refresh
 * whether a field holds text that has not been written yet.
 */
#include "ui/cues/CueBasicsEditor.h"

#include "cues/CueAction.h"
#include "cues/CueGroup.h"

namespace
{
    void setUpCueBasicsField (juce::TextEditor& field, const juce::String& tooltip)
    {
        // The field's name doubles as its component ID, so it can be found among the page's
        // children by that name.
        field.setComponentID (field.getName());
        field.setMultiLine (false);
        field.setReturnKeyStartsNewLine (false);
        field.setReadOnly (false);
        field.setScrollbarsShown (true);
        field.setCaretVisible (true);
        field.setPopupMenuEnabled (true);
        field.setText ({}, false);

        if (tooltip.isNotEmpty())
            field.setTooltip (juce::translate (tooltip));
    }

    void setUpCueBasicsLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
    }
}

CueBasicsEditor::CueBasicsEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    setUpCueBasicsField (nameField, "Name of the cue");
    addAndMakeVisible (nameField);
    nameField.setBounds (10, 80, 242, 24);
    setUpCueBasicsLabel (nameLabel, "Name:");
    addAndMakeVisible (nameLabel);
    nameLabel.setBounds (2, 56, 150, 24);

    setUpCueBasicsField (numberField, "A cue number. This is also used for show control etc. Can be number or text");
    addAndMakeVisible (numberField);
    numberField.setBounds (10, 25, 85, 24);
    // A new cue has no number: show control and a desk's "/Cue/Recall" name it by this one.
    numberField.setTextToShowWhenEmpty (TRANS ("No number"), juce::Colour (0xfffca525));
    setUpCueBasicsLabel (numberLabel, "Cue Number:");
    addAndMakeVisible (numberLabel);
    numberLabel.setBounds (2, 1, 150, 24);

    setUpCueBasicsField (preWaitField, {});
    addAndMakeVisible (preWaitField);
    preWaitField.setBounds (142, 133, 115, 24);
    setUpCueBasicsLabel (preWaitLabel, "Pre Wait:");
    addAndMakeVisible (preWaitLabel);
    preWaitLabel.setBounds (134, 109, 150, 24);

    setUpCueBasicsField (postWaitField, {});
    addAndMakeVisible (postWaitField);
    postWaitField.setBounds (270, 133, 115, 24);
    setUpCueBasicsLabel (postWaitLabel, "Post Wait:");
    addAndMakeVisible (postWaitLabel);
    postWaitLabel.setBounds (262, 109, 150, 24);

    setUpCueBasicsField (fadeTimeField, {});
    addAndMakeVisible (fadeTimeField);
    fadeTimeField.setBounds (11, 133, 115, 24);
    setUpCueBasicsLabel (fadeTimeLabel, "Fade Time:");
    addAndMakeVisible (fadeTimeLabel);
    fadeTimeLabel.setBounds (3, 109, 150, 24);

    stepInToggle.setButtonText (juce::translate ("Step in to group"));
    stepInToggle.setTooltip (juce::translate ("Enter in to this group and fire next cue inside it (Like a sub list)"));
    // Both toggles share radio group 1 within the same parent, so turning one on turns the other
    // off.
    stepInToggle.setRadioGroupId (1);
    addAndMakeVisible (stepInToggle);
    stepInToggle.setBounds (132, 45, 150, 24);

    fireAllToggle.setButtonText (juce::translate ("Fire all cues in the group"));
    fireAllToggle.setTooltip (juce::translate ("Fire all cues inside this group and continue to the next cue"));
    fireAllToggle.setRadioGroupId (1);
    addAndMakeVisible (fireAllToggle);
    fireAllToggle.setBounds (132, 21, 184, 24);

    setUpCueBasicsLabel (groupModeLabel, "Group Mode:");
    addAndMakeVisible (groupModeLabel);
    groupModeLabel.setBounds (131, 1, 150, 24);

    // The casts give the braced list a single element type; from TextEditor and TimecodeEditor
    // pointers together none could be deduced.
    for (auto* field : { &nameField, &numberField, static_cast<juce::TextEditor*> (&preWaitField),
                         static_cast<juce::TextEditor*> (&postWaitField), static_cast<juce::TextEditor*> (&fadeTimeField) })
        field->addListener (this);

    // A time field commits only a changed text (a shown time left alone is never written back).
    preWaitField.onTimeCommitted = [this] (juce::int64 ms) { if (auto* c = getCue()) c->setPreWait (ms); };
    postWaitField.onTimeCommitted = [this] (juce::int64 ms) { if (auto* c = getCue()) c->setPostWait (ms); };
    // The waits are set on any cue, but the fade time takes a detour through writeFadeTime(),
    // since only a CueAction accepts one.
    fadeTimeField.onTimeCommitted = [this] (juce::int64 ms) { writeFadeTime (ms); };

    stepInToggle.addListener (this);
    fireAllToggle.addListener (this);

    // The listeners are already in place here, but number, name and toggles are filled without
    // notification, so this first fill does not write them back.
    refresh();
    setSize (600, 400);
}

CueBasicsEditor::~CueBasicsEditor()
{
    // Nothing is written while the page goes (a field losing its focus on the way out).
    for (auto* field : { &preWaitField, &postWaitField, &fadeTimeField })
        field->onTimeCommitted = nullptr;

    for (auto* field : { &nameField, &numberField, static_cast<juce::TextEditor*> (&preWaitField),
                         static_cast<juce::TextEditor*> (&postWaitField), static_cast<juce::TextEditor*> (&fadeTimeField) })
        field->removeListener (this);

    stepInToggle.removeListener (this);
    fireAllToggle.removeListener (this);
}

void CueBasicsEditor::refresh()
{
    auto* c = getCue();

    if (c == nullptr)
        return;

    showUnlessTyping (numberField, lastNumberText, c->getCueNumber());
    showUnlessTyping (nameField, lastNameText, c->getName());
    preWaitField.setTimeMs (c->getPreWait());
    postWaitField.setTimeMs (c->getPostWait());
    // Reads the duration, although an edit goes to setFadeTime(): any cue can give a duration, and
    // isDurationEditable() decides whether the field takes input.
    fadeTimeField.setTimeMs (c->getDuration());
    fadeTimeField.setEnabled (c->isDurationEditable());

    const bool group = c->isGroup();
    groupModeLabel.setVisible (group);
    fireAllToggle.setVisible (group);
    stepInToggle.setVisible (group);

    if (auto* g = dynamic_cast<CueGroup*> (c))
    {
        // Group mode true means step in, false means fire all, so the toggles are set as
        // opposites. Without notification, buttonClicked() does not write the mode back.
        stepInToggle.setToggleState (g->getGroupMode(), juce::dontSendNotification);
        fireAllToggle.setToggleState (! g->getGroupMode(), juce::dontSendNotification);
    }
}

void CueBasicsEditor::textEditorTextChanged (juce::TextEditor& field)
{
    auto* c = getCue();

    if (c == nullptr)
        return;

    // The time fields have this listener too but match neither branch; their values arrive through
    // onTimeCommitted.
    if (&field == &nameField)
    {
        // Recorded before the setter runs, so that a refresh during setName() finds field and
        // record equal. If it were not recorded at all, later refreshes would take the field for
        // one still being typed in and leave it alone.
        lastNameText = nameField.getText();
        c->setName (lastNameText);
    }
    else if (&field == &numberField)
    {
        lastNumberText = numberField.getText();
        c->setCueNumber (lastNumberText);
    }
}

void CueBasicsEditor::showUnlessTyping (juce::TextEditor& field, juce::String& lastText, const juce::String& text)
{
    // Example: field and lastText both hold "Intro". Typing makes the field "Intro 2", and a
    // refresh before the change message arrives stops here. Once textEditorTextChanged() has run,
    // both are "Intro 2" and a refresh may replace the text again.
    if (field.getText() != lastText)
        return;

    // Both change together, which keeps them equal for the next comparison; passing false sends no
    // change message.
    lastText = text;
    field.setText (text, false);
}

void CueBasicsEditor::writeFadeTime (juce::int64 milliseconds)
{
    // The cast also gives null when the cue is gone; the time is then dropped.
    if (auto* action = dynamic_cast<CueAction*> (getCue()))
        action->setFadeTime (milliseconds);
}

void CueBasicsEditor::buttonClicked (juce::Button* button)
{
    // The radio group turns the other toggle off with a click of its own: only the one that is
    // now on says which mode was chosen.
    if (button == nullptr || ! button->getToggleState())
        return;

    // Asks the step-in toggle whichever button was clicked: if it was "fire all", step-in is
    // already off and the mode becomes false.
    if (auto* g = dynamic_cast<CueGroup*> (getCue()))
        g->setGroupMode (stepInToggle.getToggleState());
}

void CueBasicsEditor::paint (juce::Graphics&)
{
}
