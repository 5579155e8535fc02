#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Plays one juce::AudioProcessor on an audio device, without ever waiting on the audio thread.

    Each device block: the device's output buffers are cleared first; the inputs are copied into
    the player's own work buffer, the processor renders there, and only then are its outputs
    written to the device, once. A device that hands a late client's buffers on as they stand
    (JACK, after an xrun) therefore plays silence or finished output, never the raw inputs.

    The processor's callback lock is only tried: while the message thread holds it (suspending
    or re-preparing the processor) the block stays silent. The player has no lock of its own on
    the audio thread and reads no MIDI from the device: MIDI reaches the program through its own
    device nodes, and the processor gets an empty MIDI buffer.

    setProcessor, audioDeviceAboutToStart and audioDeviceStopped run on the message thread (or
    the thread that starts the device); the device callback on the audio thread.
*/
class ProcessorPlayer : public juce::AudioIODeviceCallback
{
public:
    ProcessorPlayer();
    ~ProcessorPlayer() override;

    /** Prepares the processor for the running device, if any, and hands it to the audio thread;
        the processor it replaces is released once no block uses it any more (this waits for a
        block in progress to end). Null plays silence. */
    void setProcessor (juce::AudioProcessor* processorToPlay);
    juce::AudioProcessor* getCurrentProcessor() const noexcept   { return processor.load(); }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Clears the outputs and renders the processor into them. */
    // audio thread: no locks, no allocation
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

protected:
    /** Writes silence to the device outputs for one block. */
    // audio thread: no locks, no allocation
    static void clearOutputs (float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept;

private:
    void prepare (juce::AudioProcessor& p);

    // audio thread: no locks, no allocation
    void renderSlice (juce::AudioProcessor& p, const float* const* inputs, int numInputs,
                      float* const* outputs, int numOutputs, int start, int numSamples) noexcept;

    std::atomic<juce::AudioProcessor*> processor { nullptr };

    // The processor the audio thread is using, so that setProcessor knows when it may let go of
    // the one it replaced.
    std::atomic<juce::AudioProcessor*> processorInUse { nullptr };

    // Set while the device runs; written only while no block runs.
    double sampleRate = 0.0;
    int blockSize = 0;
    int numDeviceInputs = 0, numDeviceOutputs = 0;
    bool isPrepared = false;   // the current processor is prepared for the device
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer emptyMidi;

    // Serialises the message-thread calls; the audio thread never takes it.
    juce::CriticalSection configLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPlayer)
};
