#pragma once

#include "services/ScopedListener.h"
#include "ui/cues/CueEditorContentBase.h"

#include <optional>

class OSCCueSender;
class OSCsendCue;

/** The "OSC" page of an OSC send cue: the message as one line of text (address and arguments),
    the destination it goes to, "Edit Destinations" (the destination editor in a call-out box)
    and "Test", which sends the message at once, outside the list's timing.

    The line is taken on Return or when the field loses focus, only when its text changed; the
    cue then shows it back in its normal form. A line whose address is refused leaves the cue and
    the typed text as they are. The page follows the cue and the list of destinations.
    Message thread only.
*/
class OSCsendCueEditor final : public CueEditorContentBase,
                               private juce::Button::Listener,
                               private juce::ComboBox::Listener
{
public:
    OSCsendCueEditor (Cue* cueToEdit, DataModule& root);
    ~OSCsendCueEditor() override;

    void refresh() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    OSCsendCue* getSendCue() const;
    OSCCueSender* getSender() const;

    juce::String shownText;   // the message field's text as the last refresh set it

    juce::TextEditor messageField;
    juce::Label messageCaption { "new label" };
    juce::Label exampleLabel { "new label" };
    juce::TextButton testButton;
    juce::ComboBox destinationChooser { "cmbDestination" };
    juce::Label destinationCaption { "new label" };
    juce::TextButton destinationsButton;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> senderChanges;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCsendCueEditor)
};
