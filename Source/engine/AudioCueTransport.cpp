/*
 * Streams a juce::PositionableAudioSource through a ring buffer, counting positions in frames at
 * the device's rate. setSource and prepare take the ring away from both threads and hand it to
 * configure, which sizes it, places the source and registers with the streaming thread. From then
 * on useTimeSlice answers seek requests and lets fill add chunks, while read takes them out
 * between beginBlock and endBlock. Ring indices keep growing until a reset and are masked on
 * access. A read or jump that finds the ring out of step with the play position asks for a seek.
 */
#include "engine/AudioCueTransport.h"

#include <cstring>

//==============================================================================
AudioCueTransport::AudioCueTransport (juce::TimeSliceThread* streamingThread, juce::AsyncUpdater& notifier) noexcept
    : thread (streamingThread), endNotifier (notifier)
{
}

AudioCueTransport::~AudioCueTransport()
{
    detach();
}

void AudioCueTransport::setSource (juce::PositionableAudioSource* newSource, double newSourceRate, int newNumChannels, double startSeconds)
{
    detach();
    source = newSource;
    playing.store (false);

    if (source == nullptr)
        return;

    sourceRate = newSourceRate;
    numChannels = juce::jlimit (1, maxChannels, newNumChannels);
    configure (startSeconds);
}

void AudioCueTransport::prepare (double newDeviceRate, int newBlockSize)
{
    preparedRate = newDeviceRate;
    preparedBlockSize = newBlockSize;

    if (source == nullptr)
        return;

    // Block sizes of 512 and 1024 both want 32768 frames, so at an unchanged rate the ring keeps
    // what it has buffered.
    if (getWantedRate() == deviceRate && getWantedCapacity() == capacity)
        return;

    // Taken in seconds before the rate changes: frame 48000 is one second at 48000 Hz but half a
    // second at 96000 Hz.
    const auto seconds = getCurrentPosition();
    detach();
    configure (seconds);
}

void AudioCueTransport::detach()
{
    enabled.store (false);

    while (consumerIn.load())
        juce::Thread::yield();

    if (thread != nullptr)
        thread->removeTimeSliceClient (this);
}

void AudioCueTransport::setPosition (double seconds, bool force)
{
    streamFinished.store (false);

    if (source == nullptr || deviceRate <= 0.0)
        return;

    const auto frame = secondsToFrames (seconds);

    // While a seek waits, position still holds the old place; comparing with it then would drop a
    // seek back to where playback was.
    if (! force && ! isSeekPending() && position.load() == frame)
        return;

    requestSeek (frame);

    if (enabled.load() && thread != nullptr)
        thread->moveToFrontOfQueue (this);
}

double AudioCueTransport::getCurrentPosition() const noexcept
{
    if (source == nullptr || deviceRate <= 0.0)
        return 0.0;

    const auto word = request.load();

    // Until the streaming thread has handled the request, its target is reported, so a caller sees
    // the new position straight after setPosition.
    if (sequenceOf (word) != handledSequence.load())
        return (double) positionOf (word) / deviceRate;

    return (double) position.load() / deviceRate;
}

int AudioCueTransport::getNumBufferedSamples() const noexcept
{
    if (source == nullptr || ! enabled.load() || isSeekPending())
        return 0;

    return (int) (writeIndex.load() - readIndex.load());
}

bool AudioCueTransport::read (float* const* dest, int numSamples) noexcept
{
    auto pos = position.load (std::memory_order_relaxed);
    auto readPos = readIndex.load (std::memory_order_relaxed);
    auto run = runRead.load (std::memory_order_relaxed);
    auto runsWritten = runWrite.load (std::memory_order_acquire);
    // skip moves the position but not the read index, so the two can disagree here; the block is
    // then silent and a seek brings them together.
    bool resync = ! (run < runsWritten) || framePositionAt (run, readPos) != pos;
    int done = 0;

    while (! resync && done < numSamples)
    {
        // Must be loaded before runWrite: fill publishes a new run before its frames, so a write
        // index that covers those frames guarantees that the run is seen too. In the other order,
        // loop audio could be taken for a continuation of the old run.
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

    // The release store comes after the copies, since fill may overwrite these frames as soon as
    // it sees the new index.
    readIndex.store (readPos, std::memory_order_release);
    runRead.store (run, std::memory_order_release);

    if (done < numSamples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (dest[ch] + done, numSamples - done);

        // Past the end of the file time moves on (so that the end is seen); before it the
        // position waits for the audio that is late, so nothing of the file is skipped.
        if (! looping.load() && pos >= lengthFrames)
            pos += numSamples - done;
        else
            countUnderrun();
    }

    if (resync)
        requestSeek (pos);

    position.store (pos, std::memory_order_relaxed);
    return checkEndOfStream (pos);
}

bool AudioCueTransport::skip (int numSamples) noexcept
{
    const auto pos = position.load (std::memory_order_relaxed) + numSamples;
    position.store (pos, std::memory_order_relaxed);
    return checkEndOfStream (pos);
}

void AudioCueTransport::jumpTo (juce::int64 frame) noexcept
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

int AudioCueTransport::useTimeSlice()
{
    // The audio thread may not post messages; this thread may.
    if (endNoticePending.exchange (false))
        endNotifier.triggerAsyncUpdate();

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
        // The request counts as handled only once the ring is empty at the new position. The
        // source is moved after the audio thread is let back in; blocks that come meanwhile find
        // no audio and are silent.
        handledSequence.store (sequenceOf (word), std::memory_order_release);
        resetting.store (false);
        seekSource (positionOf (word));
    }

    // A filled chunk asks for another slice at once; with nothing to add, the wait is 2 ms while
    // playing and 20 ms otherwise.
    if (fill())
        return 0;

    return playing.load() ? 2 : 20;
}

void AudioCueTransport::requestSeek (juce::int64 frame) noexcept
{
    // Limited to 48 bits so that the frame cannot run into the sequence number above it.
    const auto target = (std::uint64_t) juce::jlimit ((juce::int64) 0, maxPosition, frame);
    auto word = request.load();
    std::uint64_t next;

    do
    {
        // The sequence wraps from 65535 to 0, which is enough because it is only compared for
        // equality. A failed exchange reloads word, and next is built again.
        next = ((std::uint64_t) ((sequenceOf (word) + 1) & 0xffffu) << sequenceShift) | target;
    }
    while (! request.compare_exchange_weak (word, next));
}

void AudioCueTransport::configure (double startSeconds)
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
        // ResamplingAudioSource scales block size and rate by the ratio in prepareToPlay, so the
        // ratio is set first.
        resampler->setResamplingRatio (ratio);
        resampler->prepareToPlay (maxChunk, deviceRate);
    }

    const auto sourceLength = source->getTotalLength();
    // From 44100 to 48000 Hz the ratio is 0.91875, so 441000 source frames become 480000 device
    // frames.
    lengthFrames = (juce::int64) ((double) sourceLength / ratio);

    const auto frame = secondsToFrames (startSeconds);
    resetRing (frame);
    // Playback starts from startSeconds, so a request still waiting is marked as handled.
    handledSequence.store (sequenceOf (request.load()));
    seekSource (frame);
    streamFinished.store (false);

    enabled.store (true);

    if (thread != nullptr)
        thread->addTimeSliceClient (this);
}

void AudioCueTransport::resetRing (juce::int64 frame) noexcept
{
    readIndex.store (0);
    writeIndex.store (0);
    runs[0] = { 0, frame };
    runRead.store (0);
    runWrite.store (1);
    position.store (frame);
    fillPosition = frame;
}

void AudioCueTransport::seekSource (juce::int64 frame)
{
    source->setNextReadPosition ((juce::int64) std::llround ((double) frame * ratio));

    if (resampler != nullptr)
        resampler->flushBuffers();
}

bool AudioCueTransport::checkEndOfStream (juce::int64 pos) noexcept
{
    // With a length of 1000 frames, position 1001 does not yet count as the end and 1002 does.
    // Playing is then cleared, so the end is reported once per start.
    if (looping.load() || pos <= lengthFrames + 1 || ! playing.load())
        return false;

    playing.store (false);
    streamFinished.store (true);
    return true;
}

void AudioCueTransport::copyFromRing (float* const* dest, int destStart, juce::int64 from, int count) noexcept
{
    // The mask works because capacity is a power of two. Copying 512 frames from index 65468 in a
    // ring of 32768 starts at 32700: 68 frames up to the edge, then 444 from the front.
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

bool AudioCueTransport::fill()
{
    const auto written = writeIndex.load (std::memory_order_relaxed);
    const auto free = (juce::int64) capacity - (written - readIndex.load (std::memory_order_acquire));

    if (free < minFill)
        return false;

    const auto loopStart = secondsToFrames (startTime.load());
    const auto loopEnd = secondsToFrames (endTime.load());
    juce::int64 limit = lengthFrames;

    if (looping.load() && loopEnd > loopStart)
    {
        if (fillPosition >= loopEnd)
        {
            const auto runsWritten = runWrite.load (std::memory_order_relaxed);

            // With 64 runs in use the next slot is the one the audio thread still reads, so the
            // loop waits for room.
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

void AudioCueTransport::produce (int ringStart, int count)
{
    const juce::AudioSourceChannelInfo info (&ring, ringStart, count);

    if (resampler != nullptr)
        resampler->getNextAudioBlock (info);
    else
        source->getNextAudioBlock (info);
}
