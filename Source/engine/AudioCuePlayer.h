#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "cues/AudioCueLevelMatrix.h"
#include "engine/AudioCueTransport.h"
#include "model/PlainProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class AudioCue;
class Cue;

/** One player of the audio-cue engine: it opens the file of the audio cue attached to it and,
    while playing, adds the file's audio into the engine's 16 output channels with the per-channel
    gains of the cue's levels, cross-fading to another level set when a fade cue asks for it.

    Threads:
    - The file is read and decoded (and converted to the device's sample rate) on the engine's
      streaming thread, ahead of playback, into the read-ahead ring of the player's transport
      (AudioCueTransport); the audio thread only copies from that ring. Seeks are requests that
      the streaming thread carries out, so no file is read on the audio thread.
    - The audio thread never waits: the ring, the level sets and every flag it reads are handed
      over through atomics. Level sets are published by the message thread and the old ones are
      released there, never on the audio thread.
    - When the audio thread sees the end point or the end of the file it only sets flags; the
      streaming thread passes them on to the message thread, where the player stops and sends
      its change message.

    Everything else runs on the message thread.
*/
class AudioCuePlayer final : public PlainProcessor<juce::AudioProcessor>,
                             public juce::ChangeListener,
                             public juce::ChangeBroadcaster
{
public:
    static constexpr int numOutputs = 16;

    /** Frames of audio the streaming thread keeps ready ahead of the play position (at the
        device's sample rate; more when a block is larger than a quarter of it). */
    static constexpr int readAheadSize = AudioCueTransport::readAheadSize;

    /** The engine's streaming thread is handed over, not owned. */
    explicit AudioCuePlayer (juce::TimeSliceThread* streamingThread);
    ~AudioCuePlayer() override;

    //==============================================================================
    /** Attaches the cue (a previous, different audio cue that still counts this player as its
        own is told that it has none any more) and loads it; a null cue unloads the player. */
    void setCue (Cue* cue);

    /** Opens the attached cue's file (through AudioFileReader, which checks it) and takes its
        levels, in point, out point and loop setting. A file that is missing or cannot be played
        leaves the player unloaded, with the reason in getLoadError() and in the log. */
    void loadCue();

    /** Why the last load found no file it could play; empty after a load that did. */
    const juce::String& getLoadError() const noexcept   { return loadError; }

    /** Stops (running the stop handling when playing) and closes the stream; with releaseCue
        the attached audio cue is told that it has no player and the cue is dropped. */
    void unloadCue (bool releaseCue);

    /** Resumes a paused player where it paused; otherwise starts at the cue's in point with its
        levels, out point and loop setting and clears the cue's action-done flag. */
    void play();

    /** Pauses a loaded player; play resumes from the same position. */
    void pause();

    /** Stops now and sets the cue's action-done flag. The player stays loaded and is cued back
        to its in point, so that the next start plays at once from the read-ahead. */
    void stop();

    /** Starts a fade to the target levels from the levels heard now: the blend of a running
        fade at its progress, or the levels in effect. Progress starts at 0. */
    void startFade (AudioCueLevelMatrix::Ptr target);

    /** The fade's progress, 0 at its start and 1 at its end. A value above 1 is used for one
        block, then the fade ends and the target becomes the levels in effect. */
    void setFadeProgress (float progress);

    void setPosition (double seconds);
    void setEndTime (double seconds);
    void setStartTime (double seconds);
    void setLooping (bool shouldLoop);

    //==============================================================================
    double getCurrentPosition() const;
    /** 0 without a file. */
    double getLengthInSeconds() const;
    /** (position − start) / (end − start); 0 when the end is not after the start. */
    double getPlayProgress() const;
    /** The file's channel count; 1 without a file. */
    int getNumChannels() const;
    /** The source over the open file. While loaded the streaming thread reads from it: look,
        don't read or move it. */
    juce::AudioFormatReaderSource* getReaderSource() const noexcept   { return readerSource.get(); }
    Cue* getCue() const;
    bool isLoaded() const noexcept      { return loaded.load(); }
    bool isPaused() const noexcept      { return paused.load(); }
    /** Paused, stopping, or the transport running. */
    bool isPlaying() const noexcept;

    /** Frames ready in the read-ahead at the play position; 0 while a seek waits for the
        streaming thread. */
    int getNumBufferedSamples() const noexcept;

    /** Blocks in which the player had to play silence, or less than a block, because the
        read-ahead was not ready (since the player was made). */
    int getNumUnderruns() const noexcept;

    //==============================================================================
    const juce::String getName() const override                 { return "AudioCuePlayer"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    using juce::AudioProcessor::processBlock;
    /** Adds the attached file's next block into the buffer's channels (up to 16), with the
        gains of the level set in effect. */
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    class EndNotifier;
    struct LevelState;

    AudioCue* getAudioCue() const;
    void runStopHandling();
    /** Message thread: stops at the end point, and gives the player back when the file ran
        out, after the change message. */
    void handleEndOfPlayback();
    /** Keeps the read-ahead in line with changed points or loop setting while not playing. */
    void recue();

    // audio thread: no locks, no allocation
    void renderSlice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    // audio thread: no locks, no allocation
    void adoptPendingLevels() noexcept;

    void publishLevels (std::unique_ptr<LevelState> state);
    void releaseRetiredLevels();

    std::atomic<bool> loaded { false };
    std::atomic<bool> paused { false };
    std::atomic<bool> stopping { false };
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String loadError;
    juce::TimeSliceThread* streamingThread = nullptr;
    std::unique_ptr<EndNotifier> endNotifier;
    std::unique_ptr<AudioCueTransport> transport;
    juce::WeakReference<Cue> cue;

    // The level sets: built and released on the message thread, used by the audio thread.
    LevelState* latestLevels = nullptr;                     // message thread: the newest published
    std::atomic<LevelState*> pendingLevels { nullptr };     // message → audio
    LevelState* activeLevels = nullptr;                     // audio thread
    static constexpr int retiredSlots = 8;
    std::array<LevelState*, retiredSlots> retiredLevels {};  // audio → message
    std::atomic<std::uint32_t> retiredWritten { 0 }, retiredReleased { 0 };

    int numFileChannels = 0;

    // audio thread: the block being rendered, one channel per file channel (up to 16)
    juce::AudioBuffer<float> scratch;
    std::array<float*, numOutputs> scratchChannels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCuePlayer)
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioCuePlayer)
};
