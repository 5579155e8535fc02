/*
 * Moves the levels of another cue's player towards this cue's own set over the fade time. start
 * resolves the target's uid to a weak reference, and each tick then advances the elapsed time and
 * passes the progress to the player. The player is looked up afresh whenever it is needed, so a
 * fade never touches one that has gone on to a different cue.
 */
#include "cues/AudioFadeCue.h"

#include "cues/AudioCue.h"
#include "cues/CueList.h"
#include "engine/AudioCuePlayer.h"

AudioFadeCue::AudioFadeCue()
    : CueAction (audioFadeCueTypeId),
      levels (new AudioCueLevelMatrix())
{
    updateDefaultName();
}

AudioFadeCue::~AudioFadeCue() = default;

std::unique_ptr<Cue> AudioFadeCue::clone() const
{
    auto copy = std::make_unique<AudioFadeCue>();
    copyTo (*copy);
    return copy;
}

void AudioFadeCue::setTargetCueId (int cueUid)
{
    targetCueId = cueUid;
    updateDefaultName();

    // Overwrites the levels set so far. Outside a list only the uid is stored, and start looks the
    // cue up later.
    if (auto* list = getCueList())
        if (auto* audioCue = dynamic_cast<AudioCue*> (list->findCueByUid (cueUid)))
            levels->copyFrom (audioCue->getLevelMatrix());

    sendChangeMessage();
}

void AudioFadeCue::updateDefaultName()
{
    setDefaultName ("Fade Audio Cue");
}

void AudioFadeCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::targetCue, CueIds::storeId (targetCueId), nullptr);
    tree.setProperty (CueIds::fadeAndStop, fadeAndStop, nullptr);
    levels->save (tree);
}

void AudioFadeCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    // Assigned directly, because setTargetCueId would replace the saved levels with those of the
    // target.
    targetCueId = CueIds::readId (tree, CueIds::targetCue, 0);
    fadeAndStop = tree.getProperty (CueIds::fadeAndStop, false);
    levels->load (tree);
    updateDefaultName();
}

void AudioFadeCue::setFadeAndStop (bool shouldStop)
{
    fadeAndStop = shouldStop;
    sendChangeMessage();
}

void AudioFadeCue::setFadeTime (juce::int64 milliseconds)
{
    CueAction::setFadeTime (juce::jmax ((juce::int64) 0, milliseconds));
}

void AudioFadeCue::start (DataModule* dataModule)
{
    CueAction::start (dataModule);

    auto* list = getCueList();
    startOnTarget (list != nullptr ? dynamic_cast<AudioCue*> (list->findCueByUid (targetCueId)) : nullptr);
}

void AudioFadeCue::startOnTarget (AudioCue* newTarget)
{
    target = newTarget;
    // Zero elapsed time is what tickAction recognises as the first step of a run.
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

bool AudioFadeCue::tickAction (CueListManager*, DataModule*)
{
    const bool hasTarget = dynamic_cast<AudioCue*> (target.get()) != nullptr;
    const auto fade = getFadeTime();

    if (hasTarget && fade <= 0)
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

    // startFade has to come before the first progress value, which belongs to the new fade.
    if (elapsedAction.load() == 0 && hasTarget)
    {
        if (auto* player = getTargetPlayer())
        {
            player->startFade (levels);
            player->setFadeProgress (0.0f);
        }
    }

    if (elapsedAction.load() < fade)
    {
        // With a fade time of 12 ms the steps reach 5, 10 and 15 ms, so progress is about 0.42,
        // 0.83 and 1.25. The fourth step finds 15 not below 12 and finishes.
        elapsedAction += tickMs;

        if (! hasTarget)
            return true;

        // If the target has lost its player, time still runs on and the cue completes as usual.
        if (auto* player = getTargetPlayer())
            player->setFadeProgress ((float) elapsedAction.load() / (float) fade);

        return false;
    }

    // Reached one tick after the last progress value, so the stop follows the completed fade.
    if (fadeAndStop && hasTarget)
        if (auto* player = getTargetPlayer())
            player->stop();

    return true;
}
