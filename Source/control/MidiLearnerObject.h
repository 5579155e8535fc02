#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MidiLearnerSender;

/** Something that can learn a value from an incoming MIDI message (a key zone's lower or upper
    note, for instance).

    startLearning registers the object with a MidiLearnerSender under a tag; the sender offers the
    MIDI it sees to acceptsMessage on the audio thread and, once one message was accepted, hands
    it over on the message thread: the sender's change message reaches changeListenerCallback,
    which calls midiLearned with the message and the tag.

    A derived class that overrides acceptsMessage calls stopLearning in its own destructor, so the
    audio thread never calls into a half-destroyed object.
*/
class MidiLearnerObject : public juce::ChangeListener
{
public:
    MidiLearnerObject() = default;

    /** Stops learning. */
    ~MidiLearnerObject() override;

    /** Takes the learned message from the sender this object is learning from. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Called on the message thread with the accepted message and the tag given to
        startLearning. Does nothing here. */
    virtual void midiLearned (const juce::MidiMessage& message, int tag);

    /** Whether the message can be learned; the first accepted message is taken. Called on the
        audio thread. Accepts every message here. */
    // audio thread: no locks, no allocation
    virtual bool acceptsMessage (const juce::MidiMessage& message) const noexcept;

    /** Registers with the sender under the tag (ending any learning the sender was doing) and
        shows "Listening.." on the learn button, which may be null. Message thread. */
    void startLearning (MidiLearnerSender& sender, int tag, juce::Button* learnButton);

    /** Ends learning without a result; the button gets its text back. Message thread. */
    void stopLearning();

    /** True while a sender has this object as its learning target. */
    bool isLearning() const noexcept;

private:
    juce::WeakReference<MidiLearnerSender> learningSender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnerObject)
};
