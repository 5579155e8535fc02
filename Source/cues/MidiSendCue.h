#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "cues/CueAction.h"

namespace AudioEngine { class Router; }

/** Sends one MIDI message, or a short fixed sequence, into a node of the audio graph when its
    action runs (type id 23): a MIDI output device node passes it to its device, a processor node
    takes it as MIDI input. The messages go through the node's auxiliary MIDI input and reach it
    in its next audio block.

    Formats: 0 a standard message, 1 raw data entered as hexadecimal text, 2 a patch change of
    three messages (bank select MSB as the main message, bank select LSB and the program change as
    the extra messages).

    Every message the cue holds is valid MIDI: a status byte first, system exclusive framed by F0
    and F7, otherwise exactly as many bytes as the status needs with data bytes below 80 hex.
    Invalid bytes are refused with a message to the user when they are typed, and when they come
    from a stored cue the cue sends nothing until a valid message is set.

    Stored as "MessageFormat", "outputId", "MidiData" and a child "ExtraMessages" ("Extra0",
    "Extra1" ...). Message thread only.
*/
class MidiSendCue final : public CueAction
{
public:
    enum MessageFormat
    {
        standardMessage = 0,
        rawData = 1,
        patchChange = 2
    };

    MidiSendCue();
    ~MidiSendCue() override;

    /** Empty when the bytes form one valid MIDI message, else what is wrong with them. */
    static juce::String checkMidiBytes (const juce::uint8* data, int numBytes);

    /** Unless the format is 2 the extra messages are deleted; a change follows. */
    void setMessageFormat (int format);
    int getMessageFormat() const noexcept               { return messageFormat; }

    /** The node id of the destination; 0 for none. A change follows. */
    void setOutputId (int nodeId);
    int getOutputId() const noexcept                    { return outputId; }

    /** Copies a valid message into the main message and broadcasts; an invalid one is refused
        with a warning (false). */
    bool setMidiMessage (const juce::MidiMessage& newMessage);
    const juce::MidiMessage& getMidiMessage() const noexcept   { return mainMessage; }

    /** Reads hexadecimal byte pairs (other characters are skipped, a last lone digit is
        dropped). Bytes that form one valid message (one to three bytes as the status byte says,
        or system exclusive data from F0 to F7) become the main message (true); anything else,
        no bytes or several messages in a row among it, is refused with a warning. No change
        message. */
    bool setMidiDataFromHex (const juce::String& text);

    /** The main message's bytes as lower-case two-digit hex separated by single blanks. */
    juce::String getMidiDataAsHex() const;

    /** Replaces the extra message at the index, or appends it when the index is outside the
        list; appends. An invalid message is refused with a warning (false). No change message. */
    bool setExtraMessage (std::unique_ptr<juce::MidiMessage> message, int index);
    bool addExtraMessage (std::unique_ptr<juce::MidiMessage> message);

    /** Null outside the list. */
    juce::MidiMessage* getExtraMessage (int index) const noexcept  { return extraMessages[index]; }
    int getNumExtraMessages() const noexcept            { return extraMessages.size(); }

    /** True while stored bytes that are no valid MIDI keep the cue from sending. */
    bool hasRefusedData() const noexcept                { return ! refusedMainData.isEmpty() || refusedExtras.isValid(); }

    /** Queues the main message, then the extra messages in order, into the auxiliary MIDI input
        of the node with the output id; nothing without such a node, when it takes no MIDI that
        way, or while stored data was refused. True when the messages were queued. */
    bool sendTo (AudioEngine::Router& router) const;

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** "MessageFormat" and "outputId" (0 when missing); "MidiData" when it is a block: fewer
        than 2 bytes give the default F0 F7 message, invalid bytes are refused (reported, and the
        cue sends nothing). The extra messages are emptied, then read from "ExtraMessages":
        entries that are no block or shorter than 2 bytes are skipped, invalid ones refused; one
        warning per cue. Refused data is kept as it was read and written back by save until the
        message (or the extra messages) are set again. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** sendTo the router of the model root; always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    /** "Send Midi Data". */
    void updateDefaultName() override;

private:
    void reportRefused (const juce::String& problem, bool fromStoredCue) const;

    int messageFormat = standardMessage;
    int outputId = 0;
    juce::MidiMessage mainMessage;
    juce::OwnedArray<juce::MidiMessage> extraMessages;
    juce::MemoryBlock refusedMainData;   // written back as it was read, so that a save loses nothing
    juce::ValueTree refusedExtras;       // the stored "ExtraMessages" with a refused entry, likewise

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSendCue)
};
