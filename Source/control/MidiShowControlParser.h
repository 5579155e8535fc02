#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "control/MidiShowControlMessage.h"

#include <atomic>

/** Reads MIDI Show Control messages and holds the program's MSC reception settings: whether
    MSC is received at all and the device id the program answers to ("MSCenabled" and "MSCid" of
    the "CueLists" block). One parser exists, owned by the cue-list manager and shared by all
    lists; each list hands it the show-control messages of its MIDI input on the cue tick and
    fires the cue of an accepted GO (the other commands are read and not acted on).

    A message is accepted when reception is on and it is well formed and addressed to the
    configured device id, to the all-call 7F, or the configured id is 127 (answer every id). The
    command format plays no part. Malformed messages (see MidiShowControlMessage) are never
    accepted and leave every field cleared.

    Threads: parse and the getters of the last message run on the cue tick thread under the
    manager's lock, which serialises the lists that share the parser; parse allocates nothing.
    The settings are atomics written on the message thread.
*/
class MidiShowControlParser final
{
public:
    MidiShowControlParser() = default;

    /** The cue list's test: a system-exclusive message beginning F0 7F, with the MSC sub-id 02 as
        its fourth byte, longer than 5 bytes. */
    static bool isShowControlMessage (const juce::MidiMessage& message) noexcept;

    /** Reads the message into the fields of the last message; false when it is malformed. */
    bool parse (const juce::MidiMessage& message) noexcept;
    bool parse (const juce::uint8* data, int numBytes) noexcept;

    /** Whether the last parsed message is for this program. */
    bool acceptsMessage() const noexcept;

    int getCommand() const noexcept                 { return last.getCommand(); }
    int getCommandFormat() const noexcept           { return last.getCommandFormat(); }
    int getMessageDeviceId() const noexcept         { return last.getDeviceId(); }

    /** The texts of the last parsed GO; empty after any other command. */
    juce::String getCueNumber() const               { return toString (last.getCueNumber()); }
    juce::String getCueList() const                 { return toString (last.getCueList()); }
    juce::String getCuePath() const                 { return toString (last.getCuePath()); }

    /** The last parsed message itself, whose texts the tick reads without allocating. */
    const MidiShowControlMessage& getLastMessage() const noexcept   { return last; }

    //==============================================================================
    bool isEnabled() const noexcept                 { return enabled.load(); }
    void setEnabled (bool on) noexcept              { enabled.store (on); }

    /** 0 to 127; 127 answers every device id. Other values are ignored. */
    int getDeviceId() const noexcept                { return deviceId.load(); }
    void setDeviceId (int id) noexcept              { if (id >= 0 && id <= MidiShowControlMessage::allCallId) deviceId.store (id); }

    //==============================================================================
    /** "Go", "Stop", ... "Go Off" for commands 1 to 11, "Reserved" for 0, "Unknown Command"
        for anything else. */
    static juce::String getCommandName (int command);

    /** "Lighting", "Sound", "Machinery", "Video", "Process Control", "Pyro", "All Types" for
        their format bytes, "Reserved" for 0, "Unknown" for anything else. */
    static juce::String getCommandFormatName (int commandFormat);

    /** The text as a juce::String (its characters are ASCII). */
    static juce::String toString (const MidiShowControlMessage::Text& text);

private:
    MidiShowControlMessage last;
    std::atomic<bool> enabled { false };
    std::atomic<int> deviceId { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiShowControlParser)
};
