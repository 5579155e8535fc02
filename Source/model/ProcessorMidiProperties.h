#pragma once

#include "control/MidiLearnerSender.h"
#include "model/ProcessorMidiFilter.h"
#include "model/ProcessorMidiKeyZone.h"
#include "model/ProcessorMidiModifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** What shapes the MIDI that reaches one processor: the channels it listens to, MIDI mute and
    thru, the modifiers (transpose, channel change), the key zone and the message filter, plus a
    keyboard state that records the notes that passed, so that held notes can be released.

    The processor's audio pass runs processMidi on every block. Everything else runs on the
    message thread unless it says otherwise. Setters that take a notification broadcast an
    asynchronous change message when it is not 0.

    Sharing with the audio pass: flags and values are atomics; the channel selection reaches the
    audio pass as an atomic 16-bit mask made from the list on every edit; the filter entries are
    published as immutable copies (ProcessorMidiFilter). The audio pass takes no lock but the
    keyboard state's own, and allocates nothing once prepare has reserved its buffers (4096 bytes
    each, some 450 short messages per block; a larger block grows them once).
*/
class ProcessorMidiProperties final : public juce::ChangeBroadcaster
{
public:
    /** The channel value that stands for all channels; never stored. */
    static constexpr int allChannels = 99;

    /** Storage reserved by prepare for each scratch buffer of the MIDI pass. */
    static constexpr int workBufferBytes = 4096;

    ProcessorMidiProperties();

    /** Ends key-zone learning. No audio pass may run any more. */
    ~ProcessorMidiProperties() override;

    /** Reserves the scratch buffers of the MIDI pass. The owner calls it before the first
        processMidi and whenever it prepares to play (juce::AudioProcessor::prepareToPlay),
        never while processMidi may run. */
    void prepare();

    /** The MIDI pass over the block's buffer, in place: learning, channels, mute, filter, key
        zone, modifiers, then the keyboard state, which records the notes and inserts the
        note-offs of a note release. Kept messages keep their sample positions and order. The
        buffer needs room for the note-offs that a release inserts. One pass at a time. */
    // audio thread: no locks, no allocation
    void processMidi (juce::MidiBuffer& buffer) noexcept;

    //==============================================================================
    /** Channel 99 empties the list (all channels); 1 to 16 becomes the only channel when
        exclusive and is otherwise added unless present; other values are ignored. Nothing
        removes a single channel. */
    void selectChannel (int channel, bool exclusive, int notification);

    /** Replaces the list; values outside 1 to 16 and repeats are skipped. */
    void setChannels (const juce::Array<int>& channels, int notification = 0);

    /** True when the channel is in the list, and for 99 when the list is empty. Any thread. */
    bool isChannelEnabled (int channel) const noexcept;

    /** A copy of the list, in selection order. */
    juce::Array<int> getChannels() const;

    /** "All" for an empty list, the number for one channel, each number followed by a blank for
        two to four, "Multiple" for five or more. */
    juce::String getChannelsText() const;

    //==============================================================================
    bool isMidiMuted() const noexcept;   // audio thread: no locks, no allocation

    /** Stores the flag; no broadcast (the processor notifies its own listeners). */
    void setMidiMuted (bool shouldBeMuted) noexcept;

    bool isMidiThru() const noexcept;   // audio thread: no locks, no allocation

    /** Stores the flag; switching from on to off raises thru-off pending. No broadcast. */
    void setMidiThru (bool shouldPassThrough) noexcept;

    /** Clears thru-off pending and returns whether it was raised. */
    // audio thread: no locks, no allocation
    bool consumeThruOffPending() noexcept;

    //==============================================================================
    /** Asks the audio pass to release every held note. Any thread. */
    void requestNoteRelease() noexcept;

    /** Clears the note-release request and returns whether it was raised. */
    // audio thread: no locks, no allocation
    bool consumeNoteReleaseRequest() noexcept;

    /** Clears the note-release request and queues a note-off in the keyboard state for every
        held note on every channel; the next processMidi inserts them into its buffer.
        The keyboard state's queue is grown at construction to take the note-offs of 256 held
        notes; releasing more at once grows it (once) on the audio thread. */
    // audio thread: no locks (but the keyboard state's), no allocation
    void releaseHeldNotes() noexcept;

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    //==============================================================================
    ProcessorMidiModifiers& getModifiers() noexcept             { return modifiers; }
    const ProcessorMidiModifiers& getModifiers() const noexcept { return modifiers; }
    ProcessorMidiKeyZone& getKeyZone() noexcept                 { return keyZone; }
    const ProcessorMidiKeyZone& getKeyZone() const noexcept     { return keyZone; }
    ProcessorMidiFilter& getFilter() noexcept                   { return filter; }
    const ProcessorMidiFilter& getFilter() const noexcept       { return filter; }
    MidiLearnerSender& getLearnSender() noexcept                { return learnSender; }

    /** The transpose while the modifiers are enabled, else 0. */
    // audio thread: no locks, no allocation
    int getTransposeIfEnabled() const noexcept;

    //==============================================================================
    /** Copies everything from other, then broadcasts once. */
    void copyFrom (const ProcessorMidiProperties& other, int notification);

    /** Copies the chosen parts, in this order: channel list, MIDI mute, MIDI thru (stored
        directly, thru-off pending is not raised), modifiers, filter, key zone; then broadcasts
        once. */
    void copySelected (const ProcessorMidiProperties& other, bool channels, bool modifiers, bool filter,
                       bool keyZone, bool mute, bool thru, int notification);

    /** Writes "midiMute", "midiThru" and the children "midiChannels", "modifiers", "keyzone" and
        "filter" into the tree (a processor settings tree's "midi" child). */
    void writeToValueTree (juce::ValueTree tree) const;

    /** Reads what writeToValueTree wrote. Absent flags read as false; each child is applied only
        when present. Nothing is broadcast. */
    void readFromValueTree (const juce::ValueTree& tree);

    /** Sends an asynchronous change message unless notification is 0. Used by the parts. */
    void notifyChange (int notification);

private:
    static bool isValidChannel (int channel) noexcept { return channel >= 1 && channel <= 16; }
    void publishChannels() noexcept;

    // audio thread: no locks, no allocation
    void applyKeyboardState (juce::MidiBuffer& buffer) noexcept;

    juce::MidiKeyboardState keyboardState;
    std::atomic<bool> midiMute { false };
    std::atomic<bool> noteReleaseRequest { false };
    std::atomic<bool> thruOffPending { false };
    juce::Array<int> channels;                    // message thread
    std::atomic<juce::uint32> channelMask { 0 }; // bit c - 1 for channel c; 0 for all channels
    ProcessorMidiModifiers modifiers { this };
    ProcessorMidiKeyZone keyZone { this };
    ProcessorMidiFilter filter { this };
    MidiLearnerSender learnSender;
    juce::MidiBuffer workBuffer;
    juce::MidiBuffer keyboardBuffer;   // what the keyboard state reads and adds to
    std::atomic<bool> midiThru { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorMidiProperties)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorMidiProperties)
};
