/*
 * Shows one time of a cue in an editable field and writes it back as the text changes. The
 * constructor picks the time by mode, fills the first field and hides the second field and its
 * label. After that, data flows one way, from the field into the cue; nothing here reloads the
 * field when the cue's time changes elsewhere.
 */
#include "ui/cues/DropDownTimeEditor.h"

#include "cues/CueAction.h"

DropDownTimeEditor::DropDownTimeEditor (Cue* shownCue, int editMode)
    : cue (shownCue), mode (editMode)
{
    for (auto* field : { &editor1, &editor2 })
    {
        field->setComponentID (field->getName());
        field->setReturnKeyStartsNewLine (false);
        field->setReadOnly (false);
        field->setScrollbarsShown (true);
        field->setCaretVisible (true);
        field->setPopupMenuEnabled (true);
        field->setText ({}, juce::dontSendNotification);
        field->addListener (this);
        addAndMakeVisible (*field);
    }

    for (auto* label : { &editor1Label, &editor2Label })
    {
        label->setComponentID (label->getName());
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        label->setText (juce::translate (label->getText()), juce::dontSendNotification);
        addAndMakeVisible (*label);
    }

    editor1Label.setBounds (-4, 0, 150, 15);
    editor2Label.setBounds (224, 0, 150, 15);
    setSize (600, 400);

    // Both arrays below are indexed by mode, so a mode outside 0 to 2 must not get in. In that
    // case, or without a cue, both fields stay visible and empty.
    if (shownCue != nullptr && mode >= preWait && mode <= fadeTime)
    {
        static const char* const captions[] = { "Pre Wait Time", "Post Wait Time", "Fade Time" };
        const juce::int64 times[] = { shownCue->getPreWait(), shownCue->getPostWait(), shownCue->getDuration() };

        editor1.setTimeMs (times[mode]);
        editor1Label.setText (juce::translate (captions[mode]), juce::dontSendNotification);
        editor1.selectAll();
        editor2.setVisible (false);
        editor2Label.setVisible (false);
    }

    // The setSize() call above laid the fields out while the second was still visible, with the
    // first at 289 of 600 pixels. Now that it may be hidden, the first field widens to 582.
    resized();
}

DropDownTimeEditor::~DropDownTimeEditor()
{
    editor1.removeListener (this);
    editor2.removeListener (this);
}

void DropDownTimeEditor::resized()
{
    const auto w = (float) getWidth();

    if (editor2.isVisible())
        editor1.setBounds (0, 15, juce::roundToInt (w * 0.482f), 24);
    else
        editor1.setBounds (0, 15, juce::roundToInt (w * 0.97f), 24);

    const auto field2Width = juce::roundToInt (w * 0.4788f);
    editor2.setBounds (getWidth() - field2Width, 15, field2Width, 24);

    const auto label2Width = juce::roundToInt (w * 0.4796f);
    editor2Label.setBounds (getWidth() - 4 - label2Width, 0, label2Width, 15);
}

void DropDownTimeEditor::textEditorTextChanged (juce::TextEditor& field)
{
    auto* c = cue.get();

    if (c == nullptr || &field != &editor1)
        return;

    // Text without a number (the field emptied to type anew) leaves the stored time.
    const auto typed = editor1.readTimeMs();

    if (! typed.has_value())
        return;

    const auto time = *typed;

    switch (mode)
    {
        case preWait:  c->setPreWait (time); break;
        case postWait: c->setPostWait (time); break;
        // Only a CueAction takes a fade time; for another kind of cue the typed value is dropped.
        case fadeTime:
            if (auto* action = dynamic_cast<CueAction*> (c))
                action->setFadeTime (time);
            break;
        default: break;
    }
}

void DropDownTimeEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The call-out box is the modal component, not this editor, so the box must be ended. Without
    // one, the direct parent's modal state is ended instead.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (1);
    else if (auto* parent = getParentComponent())
        parent->exitModalState (1);
}
