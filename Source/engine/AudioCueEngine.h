#pragma once

#include "engine/BuiltInProcessor.h"

/** The player of audio cues: the built-in node 159 of the router, with stereo outputs.

    This is its first form: a node that renders silence because it has no players yet, so
    stopping every cue has nothing to stop. The players, their streaming thread and the level
    matrix come with the audio-cue work.
*/
class AudioCueEngine final : public BuiltInProcessor
{
public:
    /** The engine's fixed processor id. */
    static constexpr int processorId = 159;

    explicit AudioCueEngine (DataModule* dataModule);
    ~AudioCueEngine() override;

    /** Stops every playing audio cue. Message thread. */
    void stopAllCues();

    const juce::String getName() const override   { return "Audio Cues"; }
    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasAudioInput() const override    { return false; }
    bool hasAudioOutput() const override   { return true; }
    juce::String getControllableType() override   { return "AudioCueEngine"; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueEngine)
};
