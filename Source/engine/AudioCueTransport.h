#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <memory>

/** The transport of an AudioCuePlayer: a read-ahead ring that the engine's streaming thread
    fills from the player's reader source (converted to the device's sample rate) and the audio
    thread reads without a lock, together with the play points it streams by (start, end, loop).

    - Ring: a single-producer, single-consumer queue of frames. The streaming thread owns the
      write index, the audio thread the read index; both are published with release stores.
    - Runs: the ring holds one or more runs of contiguous file positions. A loop makes a new run
      that starts at the loop's start, so a loop jump finds its audio already buffered.
    - Seeks are requests (a sequence number and a position in one atomic word) that any thread
      may make; the streaming thread empties the ring and refills it from the new position.
      While a request waits the audio thread plays silence and does not move on.
    - The streaming thread resets the ring only while the audio thread is outside it: each side
      raises its flag and then checks the other's (sequentially consistent), so at most one of
      them goes ahead; the streaming thread tries again a moment later, the audio thread plays a
      silent block.
    - The message thread reconfigures the ring only after taking it away from both: it clears
      "enabled", waits until the audio thread has left the ring (a few microseconds at most)
      and removes the ring from the streaming thread, which waits for a slice in progress.
    - The end of playback: the audio thread only notes it (noteEndOfPlayback); the streaming
      thread, which may post messages, triggers the player's end notifier at its next slice.
*/
class AudioCueTransport final : public juce::TimeSliceClient
{
public:
    /** The most channels it streams (the player's outputs). */
    static constexpr int maxChannels = 16;

    /** Frames of audio the streaming thread keeps ready ahead of the play position (at the
        device's sample rate; more when a block is larger than a quarter of it). */
    static constexpr int readAheadSize = 32768;

    /** The streaming thread is handed over, not owned; the end notifier is triggered on the
        streaming thread when the audio thread noted the end of playback. */
    AudioCueTransport (juce::TimeSliceThread* streamingThread, juce::AsyncUpdater& endNotifier) noexcept;
    ~AudioCueTransport() override;

    //==============================================================================
    // message thread

    /** Takes the source (null detaches) and fills the read-ahead from startSeconds. */
    void setSource (juce::PositionableAudioSource* newSource, double newSourceRate, int newNumChannels, double startSeconds);

    void prepare (double newDeviceRate, int newBlockSize);

    /** Takes the ring away from the audio thread and the streaming thread. */
    void detach();

    void start() noexcept
    {
        if (source != nullptr)
            playing.store (true);
    }

    void stop() noexcept                        { playing.store (false); }
    bool isPlaying() const noexcept             { return playing.load(); }

    /** A seek: a no-op when the read-ahead already stands at that position (unless forced). */
    void setPosition (double seconds, bool force);

    double getCurrentPosition() const noexcept;

    bool takeStreamFinished() noexcept          { return streamFinished.exchange (false); }

    int getNumBufferedSamples() const noexcept;
    int getNumUnderruns() const noexcept        { return underruns.load(); }

    //==============================================================================
    // The play points, in seconds: set on the message thread, read by the streaming thread
    // (what to read ahead) and the audio thread (where to stop or loop).
    double getStartTime() const noexcept        { return startTime.load(); }
    void setStartTime (double seconds) noexcept { startTime.store (seconds); }
    double getEndTime() const noexcept          { return endTime.load(); }
    void setEndTime (double seconds) noexcept   { endTime.store (seconds); }
    bool isLooping() const noexcept             { return looping.load(); }
    void setLooping (bool shouldLoop) noexcept  { looping.store (shouldLoop); }

    //==============================================================================
    /** Enters the ring for one block; false (and nothing to render) while the ring is detached
        or being reset. */
    // audio thread: no locks, no allocation
    bool beginBlock() noexcept
    {
        consumerIn.store (true);

        if (enabled.load() && ! resetting.load())
            return true;

        consumerIn.store (false);
        return false;
    }

    // audio thread: no locks, no allocation
    void endBlock() noexcept                    { consumerIn.store (false); }

    // audio thread: no locks, no allocation
    bool isSeekPending() const noexcept
    {
        return sequenceOf (request.load (std::memory_order_acquire)) != handledSequence.load (std::memory_order_acquire);
    }

    // audio thread: no locks, no allocation
    void countUnderrun() noexcept               { underruns.fetch_add (1, std::memory_order_relaxed); }

    // audio thread: no locks, no allocation
    juce::int64 getPositionFrames() const noexcept   { return position.load (std::memory_order_relaxed); }
    double getDeviceRate() const noexcept            { return deviceRate; }
    int getNumChannels() const noexcept              { return numChannels; }

    // audio thread: no locks, no allocation
    juce::int64 secondsToFrames (double seconds) const noexcept
    {
        if (! (seconds > 0.0))
            return 0;

        return (juce::int64) std::llround (juce::jmin (seconds * deviceRate, (double) maxPosition));
    }

    /** Copies the next numSamples frames into dest (numChannels channels) and moves on; frames
        that are not ready are silent and counted as an underrun. Returns true when this block
        ran off the end of the file (not looping): the transport has then stopped itself. */
    // audio thread: no locks, no allocation
    bool read (float* const* dest, int numSamples) noexcept;

    /** Moves on without reading (a block that is not heard). Same result as read. */
    // audio thread: no locks, no allocation
    bool skip (int numSamples) noexcept;

    /** Goes on from another position: at once when the next run of the ring starts there
        (a loop jump), otherwise through a seek. */
    // audio thread: no locks, no allocation
    void jumpTo (juce::int64 frame) noexcept;

    /** The block reached the end point or the end of the file: the streaming thread passes it
        on to the message thread. */
    // audio thread: no locks, no allocation
    void noteEndOfPlayback() noexcept           { endNoticePending.store (true); }

    //==============================================================================
    // streaming thread
    int useTimeSlice() override;

private:
    static constexpr int numRuns = 64;
    static constexpr juce::int64 runMask = numRuns - 1;
    static constexpr int maxChunk = 4096;
    static constexpr int minFill = 256;
    static constexpr int sequenceShift = 48;
    static constexpr juce::int64 maxPosition = (juce::int64 (1) << sequenceShift) - 1;

    struct Run
    {
        juce::int64 streamStart = 0;     // ring index of its first frame
        juce::int64 framePosition = 0;   // its first frame's position in the file (device rate)
    };

    static std::uint32_t sequenceOf (std::uint64_t word) noexcept   { return (std::uint32_t) (word >> sequenceShift); }
    static juce::int64 positionOf (std::uint64_t word) noexcept     { return (juce::int64) (word & (std::uint64_t) maxPosition); }

    double getWantedRate() const noexcept    { return preparedRate > 0.0 ? preparedRate : sourceRate; }

    int getWantedCapacity() const noexcept
    {
        return juce::nextPowerOfTwo (juce::jmax (readAheadSize, preparedBlockSize * 4));
    }

    /** Any thread, lock-free. */
    void requestSeek (juce::int64 frame) noexcept;

    /** Message thread, ring detached. */
    void configure (double startSeconds);

    /** Streaming thread with the audio thread kept out, or message thread with the ring
        detached. */
    void resetRing (juce::int64 frame) noexcept;

    void seekSource (juce::int64 frame);

    juce::int64 framePositionAt (juce::int64 run, juce::int64 index) const noexcept
    {
        const auto& r = runs[run & runMask];
        return r.framePosition + (index - r.streamStart);
    }

    // audio thread: no locks, no allocation
    bool checkEndOfStream (juce::int64 pos) noexcept;

    // audio thread: no locks, no allocation
    void copyFromRing (float* const* dest, int destStart, juce::int64 from, int count) noexcept;

    /** Streaming thread: reads the next piece of the stream into the ring; false when there is
        nothing to do. */
    bool fill();
    void produce (int ringStart, int count);

    juce::TimeSliceThread* thread = nullptr;
    juce::AsyncUpdater& endNotifier;

    // The play points.
    std::atomic<double> endTime { 0.0 };
    std::atomic<double> startTime { 0.0 };
    std::atomic<bool> looping { false };
    std::atomic<bool> endNoticePending { false };

    // Configuration: set on the message thread while the ring is detached.
    juce::PositionableAudioSource* source = nullptr;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    double sourceRate = 0.0, deviceRate = 0.0, ratio = 1.0;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int numChannels = 1;
    int capacity = 0;
    juce::int64 lengthFrames = 0;
    juce::AudioBuffer<float> ring;
    std::array<float*, maxChannels> ringChannels {};

    // The ring: written by the streaming thread, read by the audio thread.
    std::array<Run, numRuns> runs {};
    std::atomic<juce::int64> writeIndex { 0 }, readIndex { 0 };
    std::atomic<juce::int64> runWrite { 1 }, runRead { 0 };
    juce::int64 fillPosition = 0;                 // streaming thread
    std::atomic<juce::int64> position { 0 };      // audio thread (and resets)

    std::atomic<std::uint64_t> request { 0 };
    std::atomic<std::uint32_t> handledSequence { 0 };

    std::atomic<bool> enabled { false }, consumerIn { false }, resetting { false };
    std::atomic<bool> playing { false }, streamFinished { false };
    std::atomic<int> underruns { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioCueTransport)
};
