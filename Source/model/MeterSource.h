#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

/** The levels and MIDI activity that a processor publishes for the meters.

    The audio thread pushes the peak of every channel once per block and the block's MIDI; the
    meters read the decaying levels, the sticky clip flags and the MIDI activity on the message
    thread, through a juce::WeakReference<MeterSource>.

    The channel arrays are resized on the message thread only, under a flag that the audio thread
    merely tries: a push that finds it taken skips its block, so the audio thread never waits.
    A change message follows every resize so that meters re-read the channel counts.
*/
class MeterSource : public juce::ChangeBroadcaster
{
public:
    /** One channel's meter value. */
    struct LevelData
    {
        LevelData() noexcept = default;
        LevelData (const LevelData& other) noexcept;
        LevelData& operator= (const LevelData& other) noexcept;

        /** Linear block peak, held while louder and otherwise decaying per block. */
        std::atomic<float> level { 0.0f };

        /** Set by a block peak above the clip threshold; stays set until resetClipFlags. */
        std::atomic<bool> clip { false };
    };

    MeterSource();
    ~MeterSource() override;

    /** Message thread. Resizes the input and output entries (existing ones keep their values,
        new ones start silent and unclipped), then sends a change message. Waits, yielding, while
        the audio thread is inside a push. */
    void setNumChannels (int numInputs, int numOutputs);

    /** Takes the block's peak of each channel into the input entries; channels beyond the
        entries are ignored and entries beyond the buffer's channels are left alone. Skips the
        block while the channels are being resized. */
    // audio thread: no locks, no allocation
    void pushInputLevels (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The same as pushInputLevels, on the output entries. */
    // audio thread: no locks, no allocation
    void pushOutputLevels (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Full activity after a block with MIDI, then one step less per block without. */
    // audio thread: no locks, no allocation
    void pushMidiActivity (const juce::MidiBuffer& midi) noexcept;

    /** The channel's level; 0 for a channel out of range. Message thread. */
    float getLevel (int channel, bool input) const noexcept;

    /** The channel's clip flag; false for a channel out of range. Message thread. */
    bool getClip (int channel, bool input) const noexcept;

    /** The number of input or output entries. Safe on any thread, also during a resize. */
    int getNumChannels (bool input) const noexcept;

    /** 1.0 right after a block with MIDI, falling towards 0 over the following blocks. */
    float getMidiActivity() const noexcept;

    /** Clears the clip flag of every output entry, then of every input entry. Message thread. */
    void resetClipFlags() noexcept;

private:
    friend struct MeterSourceTestAccess;

    static constexpr int fullMidiActivity = 100;
    static constexpr float decayPerBlock = 0.9f;

    // audio thread: no locks, no allocation
    void pushLevels (std::vector<LevelData>& entries, const juce::AudioBuffer<float>& buffer) noexcept;

    const float clipThreshold { 0.98f };
    std::atomic<int> midiActivity { 0 };
    std::atomic<bool> resizeLock { false };
    std::vector<LevelData> inputs, outputs;

    // The entry counts, written under resizeLock, so that the audio thread can read them while
    // the message thread resizes the vectors.
    std::atomic<int> numInputs { 0 }, numOutputs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterSource)
    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterSource)
};
