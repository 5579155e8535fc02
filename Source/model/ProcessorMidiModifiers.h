#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class ProcessorMidiProperties;

/** The transpose and channel change of a processor's MIDI properties.

    While enabled, the MIDI pass adds the transpose to the note number of every note-on and
    note-off (wrapping to 7 bits) and, when the channel change is not 0, moves every channel
    message to that channel. The values are written on the message thread and read by the audio
    pass through atomics.
*/
class ProcessorMidiModifiers final
{
public:
    static constexpr int maxTranspose = 127;

    /** The owner broadcasts the change messages and takes note-release requests; without one
        neither happens. */
    explicit ProcessorMidiModifiers (ProcessorMidiProperties* owner = nullptr) noexcept;

    bool isEnabled() const noexcept;       // audio thread: no locks, no allocation
    int getTranspose() const noexcept;     // audio thread: no locks, no allocation
    int getChannelChange() const noexcept; // audio thread: no locks, no allocation

    /** Each setter stores the value, asks the owner to release held notes when requested, then
        broadcasts according to notification (0: none). */
    void setEnabled (bool shouldBeEnabled, bool requestNoteRelease, int notification);

    /** Semitones, -127 to 127; other values are ignored. */
    void setTranspose (int semitones, bool requestNoteRelease, int notification);

    /** Target channel 1 to 16, or 0 to leave channels unchanged; other values are ignored. */
    void setChannelChange (int channel, bool requestNoteRelease, int notification);

    /** Copies channel change, transpose and enabled. */
    void copyFrom (const ProcessorMidiModifiers& other, int notification);

private:
    void finishChange (bool requestNoteRelease, int notification);

    ProcessorMidiProperties* const owner;
    std::atomic<bool> enabled { false };
    std::atomic<int> transpose { 0 };
    std::atomic<int> channelChange { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorMidiModifiers)
};
