#include "engine/AudioCuePlayer.h"

#include "cues/AudioCue.h"
#include "cues/Cue.h"
#include "engine/AudioCueTransport.h"
#include "engine/AudioFileReader.h"

#include <cstdint>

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
AudioCuePlayer::AudioCuePlayer (juce::TimeSliceThread* thread)
    : streamingThread (thread)
{
    static_assert (AudioCueTransport::maxChannels == numOutputs);

    endNotifier = std::make_unique<EndNotifier> (*this);
    transport = std::make_unique<AudioCueTransport> (streamingThread, *endNotifier);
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

    // The file is opened and checked here, before the streaming thread reads from it.
    const auto& file = audioCue->getFile();
    auto opened = AudioFileReader::open (file);
    const bool readable = opened.reader != nullptr;

    // A cue without a file is no failure.
    loadError = file != juce::File() ? opened.error : juce::String();
    audioCue->setFileError (loadError);

    if (loadError.isNotEmpty())
        juce::Logger::writeToLog ("AudioCuePlayer: " + loadError);

    if (readable)
    {
        reader = std::move (opened.reader);
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);
        numFileChannels = (int) reader->numChannels;
        loaded.store (true);
    }

    // The points are read once the file is open (the cue limits its out point to the length of
    // the file in its player) and before the streaming thread starts reading ahead by them.
    transport->setEndTime (readable ? audioCue->getOutPoint() : 0.0);
    transport->setStartTime (audioCue->getInPoint());
    transport->setLooping (audioCue->isLooping());

    if (readable)
        transport->setSource (readerSource.get(), reader->sampleRate, numFileChannels, transport->getStartTime());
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
        const bool planChanged = newLooping != transport->isLooping() || newEnd != transport->getEndTime()
                                  || newStart != transport->getStartTime();

        transport->setLooping (newLooping);
        transport->setEndTime (newEnd);
        transport->setStartTime (newStart);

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
        transport->setPosition (transport->getStartTime(), false);

    sendChangeMessage();
}

void AudioCuePlayer::recue()
{
    if (! loaded.load() || transport->isPlaying())
        return;

    transport->setPosition (paused.load() ? transport->getCurrentPosition() : transport->getStartTime(), true);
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

    if (ranOutOfFile && loaded.load() && ! transport->isLooping())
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
    transport->setEndTime (seconds);
    recue();
}

void AudioCuePlayer::setStartTime (double seconds)
{
    transport->setStartTime (seconds);
    recue();
}

void AudioCuePlayer::setLooping (bool shouldLoop)
{
    transport->setLooping (shouldLoop);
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
    const auto start = transport->getStartTime();
    const auto length = transport->getEndTime() - start;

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

    if (endFrame / t.getDeviceRate() >= t.getEndTime())
    {
        if (t.isLooping())
        {
            t.jumpTo (t.secondsToFrames (t.getStartTime()));
        }
        else
        {
            t.skip (numSamples);
            stopping.store (true);
            t.noteEndOfPlayback();
        }

        t.endBlock();
        return;
    }

    if (t.read (scratchChannels.data(), numSamples))
        t.noteEndOfPlayback();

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
