/*
 * Looks up a stored uid in the cue's own list and stops what it finds: an audio cue directly, a
 * group by walking its children first. The default name comes from the same lookup, so it depends
 * on the cue being in a list.
 */
#include "cues/AudioStopCue.h"

#include "cues/AudioCue.h"
#include "cues/CueList.h"
#include "engine/AudioCuePlayer.h"

namespace
{
    void stopAudioCuesInGroup (CueGroup& group)
    {
        for (int i = 0; i < group.getNumCues(); ++i)
        {
            auto* child = group.getCue (i);

            if (auto* audioCue = dynamic_cast<AudioCue*> (child))
                audioCue->stop();
            else if (auto* nested = dynamic_cast<CueGroup*> (child))
                stopAudioCuesInGroup (*nested);
        }
    }
}

AudioStopCue::AudioStopCue()
    : CueAction (CueTypeIds::audioStop)
{
    updateDefaultName();
}

AudioStopCue::~AudioStopCue() = default;

std::unique_ptr<Cue> AudioStopCue::clone() const
{
    auto copy = std::make_unique<AudioStopCue>();
    copyTo (*copy);
    return copy;
}

void AudioStopCue::setTargetCueId (int cueUid)
{
    targetCueId = cueUid;
    updateDefaultName();
    sendChangeMessage();
}

void AudioStopCue::updateDefaultName()
{
    auto* list = getCueList();
    auto* target = list != nullptr ? list->findCueByUid (targetCueId) : nullptr;
    // The name is a snapshot: a later renaming of the target does not show until this runs again.
    setDefaultName (target != nullptr ? "Stop " + target->getName() : juce::String ("Stop Audio Cue"));
}

bool AudioStopCue::tickAction (CueListManager*, DataModule*)
{
    auto* list = getCueList();
    auto* target = list != nullptr ? list->findCueByUid (targetCueId) : nullptr;

    if (auto* audioCue = dynamic_cast<AudioCue*> (target))
    {
        audioCue->stopPlayer();
    }
    else if (auto* group = dynamic_cast<CueGroup*> (target); group != nullptr && target != list)
    {
        // The test against list keeps the cue from stopping the whole list it sits in when the uid
        // is the list's own.
        stopAudioCuesInGroup (*group);
        group->stop();
    }

    return true;
}

void AudioStopCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::targetCue, CueIds::storeId (targetCueId), nullptr);
}

void AudioStopCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    targetCueId = CueIds::readId (tree, CueIds::targetCue, 0);
    // Replaces the default name the base just read. A fresh clone has no parent, so it gets "Stop
    // Audio Cue" even if its source names the target.
    updateDefaultName();
}
