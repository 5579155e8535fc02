#include "cues/AudioFadeCue.h"

#include "cues/AudioCue.h"
#include "engine/AudioCuePlayer.h"

AudioFadeCue::AudioFadeCue()
    : Cue (audioFadeCueTypeId),
      levels (new AudioCueLevelMatrix())
{
}

AudioFadeCue::~AudioFadeCue() = default;

void AudioFadeCue::setTargetCueId (int uid)
{
    targetCueId = uid;
    sendChangeMessage();
}

void AudioFadeCue::setFadeAndStop (bool shouldStop)
{
    fadeAndStop = shouldStop;
    sendChangeMessage();
}

void AudioFadeCue::setFadeTime (juce::int64 milliseconds)
{
    fadeTime = juce::jmax ((juce::int64) 0, milliseconds);
    sendChangeMessage();
}

void AudioFadeCue::start (AudioCue* newTarget)
{
    target = newTarget;
    elapsedAction = 0;
    setActionDone (false);
}

AudioCuePlayer* AudioFadeCue::getTargetPlayer() const
{
    auto* audioCue = dynamic_cast<AudioCue*> (target.get());

    if (audioCue == nullptr)
        return nullptr;

    auto* player = audioCue->getPlayer();
    return player != nullptr && player->getCue() == audioCue ? player : nullptr;
}

bool AudioFadeCue::tickAction()
{
    const bool hasTarget = dynamic_cast<AudioCue*> (target.get()) != nullptr;

    if (hasTarget && fadeTime <= 0)
    {
        // No time to fade in: the levels apply at once.
        if (auto* player = getTargetPlayer())
        {
            player->startFade (levels);
            player->setFadeProgress (1.0f);

            if (fadeAndStop)
                player->stop();
        }

        return true;
    }

    if (elapsedAction == 0 && hasTarget)
    {
        if (auto* player = getTargetPlayer())
        {
            player->startFade (levels);
            player->setFadeProgress (0.0f);
        }
    }

    if (elapsedAction < fadeTime)
    {
        elapsedAction += tickMs;

        if (! hasTarget)
            return true;

        if (auto* player = getTargetPlayer())
            player->setFadeProgress ((float) elapsedAction / (float) fadeTime);

        return false;
    }

    if (fadeAndStop && hasTarget)
        if (auto* player = getTargetPlayer())
            player->stop();

    return true;
}
