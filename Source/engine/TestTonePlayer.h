#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The audio device's test tone ("Play Test Tone"): one second of a 440 Hz sine at half scale,
    faded in over its first tenth and out over its last quarter, added to every output of the
    device callback once.

    juce::AudioDeviceManager::playTestSound would do the same, but JUCE 7.0.5 deletes the tone's
    buffer inside the device callback when it has played (about 188 KiB at 48 kHz, freed on the
    audio thread). Here the buffer is made on the message thread, handed to the audio thread
    through an atomic pointer, and taken back and released on the message thread: after it has
    played (a timer notices), when another tone replaces it, or when the player goes. The audio
    thread only reads it and moves its position on.

    Taking a tone back waits until a block that may be reading it has ended (as
    ProcessorPlayer::setProcessor does), so the player must outlive the device callback it is
    called from, or be taken out of it first.
*/
class TestTonePlayer final : private juce::Timer
{
public:
    TestTonePlayer();
    ~TestTonePlayer() override;

    /** Message thread: makes the tone for the sample rate and starts it from its beginning,
        replacing a tone still playing. A rate that is not above 0 plays nothing. */
    void play (double sampleRate);

    /** Audio thread: adds the playing tone to the outputs (null channels are skipped). */
    // audio thread: no locks, no allocation
    void addTo (float* const* outputs, int numOutputs, int numSamples) noexcept;

    /** True while a tone is handed to the audio thread and not played to its end. */
    bool isPlaying() const noexcept;

    /** True while the player holds a tone's buffer (playing, or played and not yet released). */
    bool holdsTone() const noexcept     { return owned != nullptr; }

    /** The tone the player makes for a rate, as it is played (a mono buffer). */
    static juce::AudioBuffer<float> makeTone (double sampleRate);

private:
    struct Tone
    {
        juce::AudioBuffer<float> samples;
        std::atomic<int> position { 0 };
    };

    void timerCallback() override;

    /** Takes the tone away from the audio thread and deletes it, once no block reads it. */
    void release();

    std::unique_ptr<Tone> owned;                  // message thread: the tone handed over, if any
    std::atomic<Tone*> live { nullptr };          // what the audio thread plays
    std::atomic<Tone*> toneInUse { nullptr };     // the tone a block is reading, while it does

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestTonePlayer)
};
