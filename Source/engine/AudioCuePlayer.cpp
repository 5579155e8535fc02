#include "engine/AudioCuePlayer.h"

#include "cues/AudioCue.h"
#include "cues/Cue.h"

#include <cmath>
#include <cstdint>
#include <cstring>

//==============================================================================
/** One level set in effect: the levels a player plays with and, during a fade, the levels it
    fades from and to. Built on the message thread, used by the audio thread, released on the
    message thread. The references keep the matrices alive even when their cues go. */
struct AudioCuePlayer::LevelState
{
    AudioCueLevelMatrix::Ptr current;   // the levels in effect when no fade runs
    AudioCueLevelMatrix::Ptr target;    // the fade's target; null when no fade was started
    AudioCueLevelMatrix fadeStart;      // the levels the fade starts from
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> fadeEnded { false };   // set by the audio thread: target is now in effect
};

//==============================================================================
/** Carries the audio thread's end notices to the message thread (posted by the streaming
    thread, which may post messages; the audio thread may not). */
class AudioCuePlayer::EndNotifier final : public juce::AsyncUpdater
{
public:
    explicit EndNotifier (AudioCuePlayer& p) : player (p) {}
    ~EndNotifier() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override { player.handleEndOfPlayback(); }

private:
    AudioCuePlayer& player;
};

//==============================================================================
/** The player's transport: a read-ahead ring that the streaming thread fills from the reader
    source (converted to the device's sample rate) and the audio thread reads without a lock.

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
*/
class AudioCuePlayer::Transport final : public juce::TimeSliceClient
{
public:
    Transport (AudioCuePlayer& owner, juce::TimeSliceThread* streamingThread)
        : player (owner), thread (streamingThread)
    {
    }

    ~Transport() override
    {
        detach();
    }

    //==============================================================================
    // message thread

    /** Takes the source (null detaches) and fills the read-ahead from startSeconds. */
    void setSource (juce::PositionableAudioSource* newSource, double newSourceRate, int newNumChannels, double startSeconds)
    {
        detach();
        source = newSource;
        playing.store (false);

        if (source == nullptr)
            return;

        sourceRate = newSourceRate;
        numChannels = juce::jlimit (1, numOutputs, newNumChannels);
        configure (startSeconds);
    }

    void prepare (double newDeviceRate, int newBlockSize)
    {
        preparedRate = newDeviceRate;
        preparedBlockSize = newBlockSize;

        if (source == nullptr)
            return;

        if (getWantedRate() == deviceRate && getWantedCapacity() == capacity)
            return;

        const auto seconds = getCurrentPosition();
        detach();
        configure (seconds);
    }

    /** Takes the ring away from the audio thread and the streaming thread. */
    void detach()
    {
        enabled.store (false);

        while (consumerIn.load())
            juce::Thread::yield();

        if (thread != nullptr)
            thread->removeTimeSliceClient (this);
    }

    bool hasSource() const noexcept             { return source != nullptr; }

    void start() noexcept
    {
        if (source != nullptr)
            playing.store (true);
    }

    void stop() noexcept                        { playing.store (false); }
    bool isPlaying() const noexcept             { return playing.load(); }

    /** A seek: a no-op when the read-ahead already stands at that position (unless forced). */
    void setPosition (double seconds, bool force)
    {
        streamFinished.store (false);

        if (source == nullptr || deviceRate <= 0.0)
            return;

        const auto frame = secondsToFrames (seconds);

        if (! force && ! isSeekPending() && position.load() == frame)
            return;

        requestSeek (frame);

        if (enabled.load() && thread != nullptr)
            thread->moveToFrontOfQueue (this);
    }

    double getCurrentPosition() const noexcept
    {
        if (source == nullptr || deviceRate <= 0.0)
            return 0.0;

        const auto word = request.load();

        if (sequenceOf (word) != handledSequence.load())
            return (double) positionOf (word) / deviceRate;

        return (double) position.load() / deviceRate;
    }

    bool takeStreamFinished() noexcept          { return streamFinished.exchange (false); }

    int getNumBufferedSamples() const noexcept
    {
        if (source == nullptr || ! enabled.load() || isSeekPending())
            return 0;

        return (int) (writeIndex.load() - readIndex.load());
    }

    int getNumUnderruns() const noexcept        { return underruns.load(); }

    //==============================================================================
    // audio thread: no locks, no allocation

    /** Enters the ring for one block; false (and nothing to render) while the ring is detached
        or being reset. */
    bool beginBlock() noexcept
    {
        consumerIn.store (true);

        if (enabled.load() && ! resetting.load())
            return true;

        consumerIn.store (false);
        return false;
    }

    void endBlock() noexcept                    { consumerIn.store (false); }

    bool isSeekPending() const noexcept
    {
        return sequenceOf (request.load (std::memory_order_acquire)) != handledSequence.load (std::memory_order_acquire);
    }

    void countUnderrun() noexcept               { underruns.fetch_add (1, std::memory_order_relaxed); }

    juce::int64 getPositionFrames() const noexcept   { return position.load (std::memory_order_relaxed); }
    double getDeviceRate() const noexcept            { return deviceRate; }
    int getNumChannels() const noexcept              { return numChannels; }

    juce::int64 secondsToFrames (double seconds) const noexcept
    {
        if (! (seconds > 0.0))
            return 0;

        return (juce::int64) std::llround (juce::jmin (seconds * deviceRate, (double) maxPosition));
    }

    /** Copies the next numSamples frames into dest (numChannels channels) and moves on; frames
        that are not ready are silent and counted as an underrun. Returns true when this block
        ran off the end of the file (not looping): the transport has then stopped itself. */
    bool read (float* const* dest, int numSamples) noexcept
    {
        auto pos = position.load (std::memory_order_relaxed);
        auto readPos = readIndex.load (std::memory_order_relaxed);
        auto run = runRead.load (std::memory_order_relaxed);
        auto runsWritten = runWrite.load (std::memory_order_acquire);
        bool resync = ! (run < runsWritten) || framePositionAt (run, readPos) != pos;
        int done = 0;

        while (! resync && done < numSamples)
        {
            const auto written = writeIndex.load (std::memory_order_acquire);
            runsWritten = runWrite.load (std::memory_order_acquire);
            const bool hasNext = run + 1 < runsWritten;
            const auto runEnd = hasNext ? runs[(run + 1) & runMask].streamStart : written;
            const auto available = runEnd - readPos;

            if (available > 0)
            {
                const auto count = (int) juce::jmin (available, (juce::int64) (numSamples - done));
                copyFromRing (dest, done, readPos, count);
                readPos += count;
                pos += count;
                done += count;
                continue;
            }

            if (! hasNext)
                break;   // not read yet, or the end of the file

            if (runs[(run + 1) & runMask].framePosition != pos)
            {
                resync = true;   // the next run does not continue this one (changed loop points)
                break;
            }

            ++run;
        }

        readIndex.store (readPos, std::memory_order_release);
        runRead.store (run, std::memory_order_release);

        if (done < numSamples)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (dest[ch] + done, numSamples - done);

            // Past the end of the file time moves on (so that the end is seen); before it the
            // position waits for the audio that is late, so nothing of the file is skipped.
            if (! player.looping.load() && pos >= lengthFrames)
                pos += numSamples - done;
            else
                countUnderrun();
        }

        if (resync)
            requestSeek (pos);

        position.store (pos, std::memory_order_relaxed);
        return checkEndOfStream (pos);
    }

    /** Moves on without reading (a block that is not heard). Same result as read. */
    bool skip (int numSamples) noexcept
    {
        const auto pos = position.load (std::memory_order_relaxed) + numSamples;
        position.store (pos, std::memory_order_relaxed);
        return checkEndOfStream (pos);
    }

    /** Goes on from another position: at once when the next run of the ring starts there
        (a loop jump), otherwise through a seek. */
    void jumpTo (juce::int64 frame) noexcept
    {
        const auto run = runRead.load (std::memory_order_relaxed);

        if (run + 1 < runWrite.load (std::memory_order_acquire) && runs[(run + 1) & runMask].framePosition == frame)
        {
            readIndex.store (runs[(run + 1) & runMask].streamStart, std::memory_order_release);
            runRead.store (run + 1, std::memory_order_release);
        }
        else
        {
            requestSeek (frame);
        }

        position.store (frame, std::memory_order_relaxed);
    }

    //==============================================================================
    // streaming thread

    int useTimeSlice() override
    {
        player.passOnEndNotice();

        const auto word = request.load (std::memory_order_acquire);

        if (sequenceOf (word) != handledSequence.load (std::memory_order_relaxed))
        {
            resetting.store (true);

            if (consumerIn.load())
            {
                resetting.store (false);
                return 1;   // the audio thread is inside the ring: try again in a moment
            }

            resetRing (positionOf (word));
            handledSequence.store (sequenceOf (word), std::memory_order_release);
            resetting.store (false);
            seekSource (positionOf (word));
        }

        if (fill())
            return 0;

        return playing.load() ? 2 : 20;
    }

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
    void requestSeek (juce::int64 frame) noexcept
    {
        const auto target = (std::uint64_t) juce::jlimit ((juce::int64) 0, maxPosition, frame);
        auto word = request.load();
        std::uint64_t next;

        do
        {
            next = ((std::uint64_t) ((sequenceOf (word) + 1) & 0xffffu) << sequenceShift) | target;
        }
        while (! request.compare_exchange_weak (word, next));
    }

    /** Message thread, ring detached. */
    void configure (double startSeconds)
    {
        deviceRate = getWantedRate();
        ratio = sourceRate / deviceRate;

        const auto wantedCapacity = getWantedCapacity();

        if (wantedCapacity != capacity || ring.getNumChannels() != numChannels)
        {
            capacity = wantedCapacity;
            ring.setSize (numChannels, capacity, false, false, false);
        }

        ring.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            ringChannels[(size_t) ch] = ring.getWritePointer (ch);

        if (juce::approximatelyEqual (ratio, 1.0))
        {
            ratio = 1.0;
            resampler.reset();
        }
        else
        {
            resampler = std::make_unique<juce::ResamplingAudioSource> (source, false, numChannels);
            resampler->setResamplingRatio (ratio);
            resampler->prepareToPlay (maxChunk, deviceRate);
        }

        const auto sourceLength = source->getTotalLength();
        lengthFrames = (juce::int64) ((double) sourceLength / ratio);

        const auto frame = secondsToFrames (startSeconds);
        resetRing (frame);
        handledSequence.store (sequenceOf (request.load()));
        seekSource (frame);
        streamFinished.store (false);

        enabled.store (true);

        if (thread != nullptr)
            thread->addTimeSliceClient (this);
    }

    /** Streaming thread with the audio thread kept out, or message thread with the ring
        detached. */
    void resetRing (juce::int64 frame) noexcept
    {
        readIndex.store (0);
        writeIndex.store (0);
        runs[0] = { 0, frame };
        runRead.store (0);
        runWrite.store (1);
        position.store (frame);
        fillPosition = frame;
    }

    void seekSource (juce::int64 frame)
    {
        source->setNextReadPosition ((juce::int64) std::llround ((double) frame * ratio));

        if (resampler != nullptr)
            resampler->flushBuffers();
    }

    juce::int64 framePositionAt (juce::int64 run, juce::int64 index) const noexcept
    {
        const auto& r = runs[run & runMask];
        return r.framePosition + (index - r.streamStart);
    }

    bool checkEndOfStream (juce::int64 pos) noexcept
    {
        if (player.looping.load() || pos <= lengthFrames + 1 || ! playing.load())
            return false;

        playing.store (false);
        streamFinished.store (true);
        return true;
    }

    void copyFromRing (float* const* dest, int destStart, juce::int64 from, int count) noexcept
    {
        const auto start = (int) (from & (capacity - 1));
        const auto first = juce::jmin (count, capacity - start);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* src = ringChannels[(size_t) ch];
            std::memcpy (dest[ch] + destStart, src + start, sizeof (float) * (size_t) first);

            if (count > first)
                std::memcpy (dest[ch] + destStart + first, src, sizeof (float) * (size_t) (count - first));
        }
    }

    /** Streaming thread: reads the next piece of the stream into the ring; false when there is
        nothing to do. */
    bool fill()
    {
        const auto written = writeIndex.load (std::memory_order_relaxed);
        const auto free = (juce::int64) capacity - (written - readIndex.load (std::memory_order_acquire));

        if (free < minFill)
            return false;

        const auto loopStart = secondsToFrames (player.startTime.load());
        const auto loopEnd = secondsToFrames (player.endTime.load());
        juce::int64 limit = lengthFrames;

        if (player.looping.load() && loopEnd > loopStart)
        {
            if (fillPosition >= loopEnd)
            {
                const auto runsWritten = runWrite.load (std::memory_order_relaxed);

                if (runsWritten - runRead.load (std::memory_order_acquire) >= numRuns)
                    return false;

                runs[runsWritten & runMask] = { written, loopStart };
                runWrite.store (runsWritten + 1, std::memory_order_release);
                fillPosition = loopStart;
                seekSource (loopStart);
            }

            limit = loopEnd;
        }

        const auto count = (int) juce::jmin (free, (juce::int64) maxChunk, limit - fillPosition);

        if (count <= 0)
            return false;

        const auto start = (int) (written & (capacity - 1));
        const auto first = juce::jmin (count, capacity - start);
        produce (start, first);

        if (count > first)
            produce (0, count - first);

        writeIndex.store (written + count, std::memory_order_release);
        fillPosition += count;
        return true;
    }

    void produce (int ringStart, int count)
    {
        const juce::AudioSourceChannelInfo info (&ring, ringStart, count);

        if (resampler != nullptr)
            resampler->getNextAudioBlock (info);
        else
            source->getNextAudioBlock (info);
    }

    AudioCuePlayer& player;
    juce::TimeSliceThread* thread = nullptr;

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
    std::array<float*, numOutputs> ringChannels {};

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

    JUCE_DECLARE_NON_COPYABLE (Transport)
};

//==============================================================================
AudioCuePlayer::AudioCuePlayer (juce::TimeSliceThread* thread)
    : streamingThread (thread)
{
    transport = std::make_unique<Transport> (*this, streamingThread);
    endNotifier = std::make_unique<EndNotifier> (*this);
    formatManager.registerBasicFormats();
    setPlayConfigDetails (0, numOutputs, getSampleRate(), getBlockSize());
    addChangeListener (this);

    scratch.setSize (numOutputs, 2048);
    scratch.clear();

    for (int ch = 0; ch < numOutputs; ++ch)
        scratchChannels[(size_t) ch] = scratch.getWritePointer (ch);
}

AudioCuePlayer::~AudioCuePlayer()
{
    removeChangeListener (this);
    transport->detach();
    endNotifier.reset();

    releaseRetiredLevels();
    delete pendingLevels.exchange (nullptr);
    delete activeLevels;

    transport.reset();
    readerSource.reset();
    reader.reset();
}

//==============================================================================
Cue* AudioCuePlayer::getCue() const
{
    return cue.get();
}

AudioCue* AudioCuePlayer::getAudioCue() const
{
    return dynamic_cast<AudioCue*> (cue.get());
}

bool AudioCuePlayer::isPlaying() const noexcept
{
    return paused.load() || stopping.load() || transport->isPlaying();
}

void AudioCuePlayer::setCue (Cue* newCue)
{
    if (auto* previous = getAudioCue(); previous != nullptr && previous != newCue && previous->getPlayer() == this)
        previous->setPlayer (nullptr);

    cue = newCue;

    if (newCue != nullptr)
        loadCue();
    else
        unloadCue (false);
}

void AudioCuePlayer::loadCue()
{
    if (isPlaying())
        stop();

    stopping.store (false);
    paused.store (false);

    // The previous file goes in any case: a cue whose file cannot be read must not play the
    // file that the player held before.
    transport->setSource (nullptr, 0.0, 0, 0.0);
    readerSource.reset();
    reader.reset();
    numFileChannels = 0;
    loaded.store (false);

    auto* audioCue = getAudioCue();

    if (audioCue == nullptr)
        return;

    {
        auto levels = std::make_unique<LevelState>();
        levels->current = &audioCue->getLevelMatrix();
        publishLevels (std::move (levels));
    }

    const auto& file = audioCue->getFile();
    std::unique_ptr<juce::AudioFormatReader> newReader;

    if (file.existsAsFile())
    {
        if (auto* format = formatManager.findFormatForFileExtension (file.getFileExtension()))
        {
            if (auto stream = file.createInputStream())
                newReader.reset (format->createReaderFor (stream.release(), true));
        }
    }

    const bool readable = newReader != nullptr
                           && newReader->sampleRate > 0.0
                           && newReader->numChannels > 0
                           && newReader->lengthInSamples > 0;

    if (readable)
    {
        reader = std::move (newReader);
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);
        numFileChannels = (int) reader->numChannels;
        loaded.store (true);
    }

    // The points are read once the file is open (the cue limits its out point to the length of
    // the file in its player) and before the streaming thread starts reading ahead by them.
    endTime.store (readable ? audioCue->getOutPoint() : 0.0);
    startTime.store (audioCue->getInPoint());
    looping.store (audioCue->isLooping());

    if (readable)
        transport->setSource (readerSource.get(), reader->sampleRate, numFileChannels, startTime.load());
}

void AudioCuePlayer::unloadCue (bool releaseCue)
{
    if (isPlaying())
        runStopHandling();

    transport->stop();
    transport->setSource (nullptr, 0.0, 0, 0.0);

    if (releaseCue)
    {
        if (auto* audioCue = getAudioCue(); audioCue != nullptr && audioCue->getPlayer() == this)
            audioCue->setPlayer (nullptr);

        cue = nullptr;
    }

    loaded.store (false);
    sendChangeMessage();
}

//==============================================================================
void AudioCuePlayer::play()
{
    // A stale end notice must not stop the new playback.
    stopping.store (false);

    if (paused.load() && loaded.load())
    {
        paused.store (false);
        transport->start();
        sendChangeMessage();
        return;
    }

    paused.store (false);

    if (auto* audioCue = getAudioCue())
    {
        auto levels = std::make_unique<LevelState>();
        levels->current = &audioCue->getLevelMatrix();
        publishLevels (std::move (levels));

        audioCue->setActionDone (false);

        const auto newLooping = audioCue->isLooping();
        const auto newEnd = audioCue->getOutPoint();
        const auto newStart = audioCue->getInPoint();
        const bool planChanged = newLooping != looping.load() || newEnd != endTime.load() || newStart != startTime.load();

        looping.store (newLooping);
        endTime.store (newEnd);
        startTime.store (newStart);

        transport->setPosition (newStart, planChanged);
        transport->start();
    }

    sendChangeMessage();
}

void AudioCuePlayer::pause()
{
    if (! loaded.load())
        return;

    paused.store (true);
    transport->stop();
    sendChangeMessage();
}

void AudioCuePlayer::stop()
{
    stopping.store (true);
    runStopHandling();
}

void AudioCuePlayer::runStopHandling()
{
    transport->stop();
    stopping.store (false);
    paused.store (false);

    if (auto* audioCue = getAudioCue())
        audioCue->setActionDone (true);

    // Cued back to the in point, so the next start plays from the read-ahead at once.
    if (loaded.load())
        transport->setPosition (startTime.load(), false);

    sendChangeMessage();
}

void AudioCuePlayer::recue()
{
    if (! loaded.load() || transport->isPlaying())
        return;

    transport->setPosition (paused.load() ? transport->getCurrentPosition() : startTime.load(), true);
}

void AudioCuePlayer::passOnEndNotice()
{
    if (endNoticePending.exchange (false))
        endNotifier->triggerAsyncUpdate();
}

void AudioCuePlayer::handleEndOfPlayback()
{
    const bool ranOutOfFile = transport->takeStreamFinished();

    if (! (ranOutOfFile || stopping.load()))
        return;   // handled already

    if (stopping.load())
        runStopHandling();

    if (ranOutOfFile)
        if (auto* audioCue = getAudioCue())
            audioCue->setActionDone (true);

    // The cue (listening while still attached) and the views hear it now.
    sendSynchronousChangeMessage();

    if (ranOutOfFile && loaded.load() && ! looping.load())
        unloadCue (true);
}

void AudioCuePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change message that arrives before the end notice: the same handling, once.
    if (source == this && stopping.load())
        handleEndOfPlayback();
}

//==============================================================================
void AudioCuePlayer::startFade (AudioCueLevelMatrix::Ptr target)
{
    auto state = std::make_unique<LevelState>();
    state->target = target;

    if (auto* latest = latestLevels)
    {
        const bool fadeRuns = latest->target != nullptr && ! latest->fadeEnded.load();

        if (fadeRuns)
        {
            // The gains heard at this moment, each the running fade's start gain blended
            // towards its target gain by the progress, kept as channel levels under a master
            // of 1. (Blending master and channel levels each on their own would not give the
            // gains heard: their product is not the blend of the products.)
            const auto progress = latest->progress.load();
            state->fadeStart.setMasterLevel (1.0, false);

            for (int channel = 0; channel < AudioCueLevelMatrix::numChannels; ++channel)
                state->fadeStart.setChannelLevel (channel, latest->fadeStart.getInterpolatedGain (channel, progress, latest->target.get()), false);

            state->current = latest->current;
        }
        else
        {
            state->current = latest->target != nullptr ? latest->target : latest->current;

            if (state->current != nullptr)
                state->fadeStart.interpolateFrom (*state->current, 1.0f);
        }
    }

    publishLevels (std::move (state));
}

void AudioCuePlayer::setFadeProgress (float progress)
{
    releaseRetiredLevels();

    if (latestLevels != nullptr)
        latestLevels->progress.store (progress);
}

void AudioCuePlayer::publishLevels (std::unique_ptr<LevelState> state)
{
    releaseRetiredLevels();
    latestLevels = state.release();

    // A set the audio thread never took is ours to delete.
    delete pendingLevels.exchange (latestLevels, std::memory_order_acq_rel);
}

void AudioCuePlayer::releaseRetiredLevels()
{
    auto released = retiredReleased.load (std::memory_order_relaxed);
    const auto written = retiredWritten.load (std::memory_order_acquire);

    for (; released != written; ++released)
        delete retiredLevels[released % retiredSlots];

    retiredReleased.store (released, std::memory_order_release);
}

void AudioCuePlayer::adoptPendingLevels() noexcept
{
    if (pendingLevels.load (std::memory_order_relaxed) == nullptr)
        return;

    const auto written = retiredWritten.load (std::memory_order_relaxed);

    if (written - retiredReleased.load (std::memory_order_acquire) >= (std::uint32_t) retiredSlots)
        return;   // the message thread has not collected the old sets yet: next block

    if (auto* next = pendingLevels.exchange (nullptr, std::memory_order_acq_rel))
    {
        if (activeLevels != nullptr)
        {
            retiredLevels[written % retiredSlots] = activeLevels;
            retiredWritten.store (written + 1, std::memory_order_release);
        }

        activeLevels = next;
    }
}

//==============================================================================
void AudioCuePlayer::setPosition (double seconds)
{
    transport->setPosition (seconds, true);
}

void AudioCuePlayer::setEndTime (double seconds)
{
    endTime.store (seconds);
    recue();
}

void AudioCuePlayer::setStartTime (double seconds)
{
    startTime.store (seconds);
    recue();
}

void AudioCuePlayer::setLooping (bool shouldLoop)
{
    looping.store (shouldLoop);
    recue();
}

double AudioCuePlayer::getCurrentPosition() const
{
    return transport->getCurrentPosition();
}

double AudioCuePlayer::getLengthInSeconds() const
{
    if (! loaded.load() || reader == nullptr)
        return 0.0;

    return (double) reader->lengthInSamples / reader->sampleRate;
}

double AudioCuePlayer::getPlayProgress() const
{
    const auto start = startTime.load();
    const auto length = endTime.load() - start;

    if (! (length > 0.0))
        return 0.0;

    return (getCurrentPosition() - start) / length;
}

int AudioCuePlayer::getNumChannels() const
{
    return reader != nullptr ? (int) reader->numChannels : 1;
}

int AudioCuePlayer::getNumBufferedSamples() const noexcept
{
    return transport->getNumBufferedSamples();
}

int AudioCuePlayer::getNumUnderruns() const noexcept
{
    return transport->getNumUnderruns();
}

//==============================================================================
void AudioCuePlayer::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (0, numOutputs, sampleRate, maximumExpectedSamplesPerBlock);
    transport->prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void AudioCuePlayer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    const auto sliceSize = scratch.getNumSamples();

    for (int start = 0; start < numSamples; start += sliceSize)
        renderSlice (buffer, start, juce::jmin (sliceSize, numSamples - start));
}

void AudioCuePlayer::renderSlice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    auto& t = *transport;

    if (! t.beginBlock())
    {
        if (t.isPlaying())
            t.countUnderrun();   // the streaming thread is moving the ring this instant

        return;
    }

    adoptPendingLevels();

    if (! t.isPlaying() || stopping.load())
    {
        t.endBlock();
        return;
    }

    if (t.isSeekPending())
    {
        t.countUnderrun();
        t.endBlock();
        return;
    }

    // A block that reaches the end point is not heard: a loop goes on from its start at the
    // next block, otherwise the message thread is told to stop.
    const auto endFrame = (double) (t.getPositionFrames() + numSamples);

    if (endFrame / t.getDeviceRate() >= endTime.load())
    {
        if (looping.load())
        {
            t.jumpTo (t.secondsToFrames (startTime.load()));
        }
        else
        {
            t.skip (numSamples);
            stopping.store (true);
            endNoticePending.store (true);
        }

        t.endBlock();
        return;
    }

    if (t.read (scratchChannels.data(), numSamples))
        endNoticePending.store (true);

    if (auto* state = activeLevels; state != nullptr && numFileChannels > 0)
    {
        const bool fading = state->target != nullptr && ! state->fadeEnded.load (std::memory_order_relaxed);
        const auto progress = fading ? state->progress.load (std::memory_order_relaxed) : 0.0f;
        const auto numChannels = juce::jmin (numOutputs, buffer.getNumChannels());

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // A mono file feeds every output, a stereo file alternates left and right.
            const auto fileChannel = channel % numFileChannels;

            if (fileChannel >= t.getNumChannels())
                continue;

            float gain;

            if (fading)
                gain = state->fadeStart.getInterpolatedGain (channel, progress, state->target.get());
            else if (state->target != nullptr)
                gain = state->target->getChannelGain (channel);
            else
                gain = state->current != nullptr ? state->current->getChannelGain (channel) : 0.0f;

            buffer.addFrom (channel, startSample, scratchChannels[(size_t) fileChannel], numSamples, gain);
        }

        if (fading && progress >= 1.0f)
            state->fadeEnded.store (true, std::memory_order_relaxed);
    }

    t.endBlock();
}
