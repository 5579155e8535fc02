/*
 * Shared base of the cue editor pages: it ties a page to its cue's change messages and gives its
 * choosers and captions one look. A change of the cue arrives in changeListenerCallback and ends
 * in the page's own refresh().
 */
#include "ui/cues/CueEditorContentBase.h"

#include "cues/Cue.h"

CueEditorContentBase::CueEditorContentBase (Cue* cueToEdit, DataModule& root)
    : cue (cueToEdit), dataModule (root)
{
    // Without a cue there is nothing to listen to and cueChanges stays empty. The cast gives the
    // listener the type that ScopedListener is declared with.
    if (cueToEdit != nullptr)
        cueChanges.emplace (*cueToEdit, static_cast<juce::ChangeListener&> (*this),
                            &Cue::addChangeListener, &Cue::removeChangeListener);
}

CueEditorContentBase::~CueEditorContentBase() = default;

void CueEditorContentBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

// A page that handles Return thereby handles leaving the field too. Return followed by a click
// elsewhere runs the handler twice, so it must cope with unchanged text.
void CueEditorContentBase::textEditorFocusLost (juce::TextEditor& editor)
{
    textEditorReturnKeyPressed (editor);
}

juce::ComboBox& CueEditorContentBase::addChooser (juce::ComboBox& chooser, juce::Rectangle<int> bounds,
                                                 juce::ComboBox::Listener& listener)
{
    chooser.setEditableText (false);
    chooser.setJustificationType (juce::Justification::centredLeft);
    chooser.setTextWhenNothingSelected ({});
    chooser.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    chooser.setBounds (bounds);
    chooser.addListener (&listener);
    addAndMakeVisible (chooser);
    return chooser;
}

juce::Label& CueEditorContentBase::addCaption (juce::Label& caption, const juce::String& text, juce::Rectangle<int> bounds)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false);
    caption.setBounds (bounds);
    addAndMakeVisible (caption);
    return caption;
}

void CueEditorContentBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::lightblue);
    g.setFont (14.0f);
    g.drawText ("CueEditorContentBase", getLocalBounds(), juce::Justification::centred, true);
}
