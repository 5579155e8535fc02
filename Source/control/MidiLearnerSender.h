#pragma once

#include "control/MidiListener.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class MidiLearnerObject;

/** Offers MIDI to one learning MidiLearnerObject: the MIDI that reaches a processor (each
    processor has a sender fed from its block), or every message of the MIDI input devices (the
    MIDI handler's sender, registered as a MidiListener on them).

    Constructed idle. startLearning makes an object the target under a tag; from then on each
    suitable message, from learnFromBuffer on the audio thread or midiMessageReceived on a MIDI
    input thread, is offered to the object's acceptsMessage until one is accepted. Refused
    messages are passed over and learning goes on. The first accepted message goes into a
    one-message atomic slot (no allocation, no lock on the offering thread; when several threads
    offer at once the first to fill the slot wins); a timer of the message thread picks it up,
    ends learning, gives the learn button its text back and sends a synchronous change message,
    on which the object (a change listener of this sender while it learns) takes the message and
    tag. An object is only ever handed a message it accepted during its own learning: the slot is
    emptied whenever learning starts or stops.

    Not offered: active sensing, clock, MTC quarter frames, MTC full frames, 0xFF and song
    position pointers, nor any message longer than three bytes (system exclusive), which could not
    be handed over without allocating on the audio thread.
*/
class MidiLearnerSender final : public juce::ChangeBroadcaster,
                                public MidiListener,
                                private juce::Timer
{
public:
    MidiLearnerSender();

    /** Ends learning. No audio pass may run any more. */
    ~MidiLearnerSender() override;

    /** Makes the object the learning target under the tag, ending any learning in progress, and
        shows "Listening.." on the learn button (may be null). Message thread; usually called
        through MidiLearnerObject::startLearning. */
    void startLearning (MidiLearnerObject& object, int tag, juce::Button* learnButton);

    /** Ends learning without a result and gives the learn button its text back. Waits until every
        offer in progress (audio or MIDI thread) has finished, so the object may be deleted
        afterwards. Message thread. */
    void stopLearning();

    /** True while an object is the learning target. */
    bool isLearning() const noexcept;

    /** The learning target; null when idle. */
    MidiLearnerObject* getLearningObject() const noexcept;

    /** The tag of the current learning target. */
    int getLearningTag() const noexcept;

    /** While an object is learning and nothing was caught yet, offers each suitable message of
        the buffer to the object and keeps the first one it accepts. */
    // audio thread: no locks, no allocation
    void learnFromBuffer (const juce::MidiBuffer& buffer) noexcept;

    /** While an object is learning and nothing was caught yet, offers the message to it. MIDI
        input thread of the device (MidiListener). */
    void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override;

    /** The learned message, its tag and the object it was learned for; set during the change
        message that announces it. */
    const juce::MidiMessage& getLearnedMessage() const noexcept { return learnedMessage; }
    int getLearnedTag() const noexcept                          { return learnedTag; }
    MidiLearnerObject* getLearnedObject() const noexcept        { return learnedObject; }

    /** Whether a message with these bytes is offered to a learning object. */
    // audio thread: no locks, no allocation
    static bool isOffered (const juce::uint8* data, int numBytes) noexcept;

private:
    static constexpr juce::uint32 slotFullBit = 0x80000000u;
    static constexpr int pickUpIntervalMs = 20;

    void timerCallback() override;

    /** Offers one message to the target; true once a message is caught (by this offer or an
        earlier one). Counted in offersInProgress by the caller. */
    bool offer (MidiLearnerObject& object, const juce::uint8* data, int numBytes) noexcept;

    /** Clears the target and waits until no offer is in progress. */
    MidiLearnerObject* detachTarget() noexcept;
    void restoreButtonText();

    std::atomic<MidiLearnerObject*> target { nullptr };
    std::atomic<int> offersInProgress { 0 };
    std::atomic<juce::uint32> caughtMessage { 0 };   // slotFullBit | length << 24 | bytes; 0 when empty

    // message thread
    int learningTag = 0;
    juce::Component::SafePointer<juce::Button> learnButton;
    juce::String buttonTextBefore;
    juce::MidiMessage learnedMessage;
    int learnedTag = 0;
    MidiLearnerObject* learnedObject = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearnerSender)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnerSender)
};
