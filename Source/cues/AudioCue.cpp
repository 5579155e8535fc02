#include "cues/AudioCue.h"

#include "engine/AudioCueEngine.h"
#include "engine/AudioCuePlayer.h"
#include "model/DataModule.h"

#include <cmath>

AudioCue::AudioCue()
    : CueAction (audioCueTypeId),
      levels (new AudioCueLevelMatrix())
{
}

AudioCue::~AudioCue()
{
    if (auto* attached = getAttachedPlayer())
        attached->unloadCue (true);

    if (auto* p = player.get())
        p->removeChangeListener (this);
}

//==============================================================================
AudioCuePlayer* AudioCue::getPlayer() const noexcept
{
    return player.get();
}

AudioCuePlayer* AudioCue::getAttachedPlayer() const
{
    auto* p = player.get();
    return p != nullptr && p->getCue() == this ? p : nullptr;
}

void AudioCue::setPlayer (AudioCuePlayer* newPlayer)
{
    const juce::MessageManagerLock lock;
    auto* current = player.get();

    if (current == newPlayer)
        return;

    if (current != nullptr)
        current->removeChangeListener (this);

    player = newPlayer;

    if (newPlayer != nullptr)
    {
        newPlayer->setCue (this);
        newPlayer->addChangeListener (this);
    }
}

bool AudioCue::isLoadedInPlayer() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isLoaded();
}

bool AudioCue::isPaused() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isPaused();
}

bool AudioCue::isPlayerActive() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isPlaying();
}

std::unique_ptr<Cue> AudioCue::clone() const
{
    auto copy = std::make_unique<AudioCue>();
    copyTo (*copy);
    return copy;
}

float AudioCue::getProgress()
{
    auto* p = getAttachedPlayer();
    return p != nullptr ? (float) p->getPlayProgress() : 0.0f;
}

void AudioCue::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

//==============================================================================
void AudioCue::setFile (DataModule* dataModule, const juce::File& newFile)
{
    if (auto* attached = getAttachedPlayer())
        attached->unloadCue (true);

    file = newFile;

    if (auto* engine = dataModule != nullptr ? dataModule->getAudioCueEngine() : nullptr)
        engine->assignPlayer (*this);

    getDuration();
    getNumChannels();
    sendChangeMessage();

    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0)
            outPoint = juce::jmin (length, outPoint);

        attached->unloadCue (true);
    }
}

void AudioCue::setInPoint (double seconds)
{
    if (! std::isfinite (seconds))
        return;

    auto value = juce::jmax (0.0, seconds);
    const auto limit = getOutPoint();

    if (limit > 0.0)
        value = juce::jmin (value, limit);

    inPoint = value;

    if (auto* attached = getAttachedPlayer())
        attached->setStartTime (inPoint);
}

double AudioCue::getOutPoint()
{
    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        // A player without a readable file knows no length: the stored point stands.
        if (length > 0.0)
        {
            if (outPoint == 0.0)
                outPoint = length;
            else if (outPoint > length)
                return length;
        }
    }

    return outPoint;
}

void AudioCue::setOutPoint (double seconds)
{
    if (! std::isfinite (seconds))
        return;

    auto value = juce::jmax (0.0, seconds);

    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0 && length < value)
            value = length;
    }

    outPoint = value;

    // The player gets the point in seconds; a stored 0 (the end of the file) as the length.
    if (auto* attached = getAttachedPlayer())
        attached->setEndTime (getOutPoint());
}

juce::int64 AudioCue::getDuration()
{
    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0 && outPoint > length)
            outPoint = length;
    }

    duration = (juce::int64) ((getOutPoint() - inPoint) * 1000.0);
    return duration;
}

void AudioCue::setStopOthers (bool shouldStopOthers)
{
    stopOthers = shouldStopOthers;
    sendChangeMessage();
}

void AudioCue::setLooping (bool shouldLoop)
{
    looping = shouldLoop;

    if (auto* attached = getAttachedPlayer())
        attached->setLooping (looping);

    sendChangeMessage();
}

int AudioCue::getNumChannels()
{
    if (auto* attached = getAttachedPlayer())
        channelCount = attached->getNumChannels();

    return channelCount;
}
