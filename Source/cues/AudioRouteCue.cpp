/*
 * Swaps the graph connections of one target processor for a stored patch and then sets its audio
 * mute, in a single action step. The cue listens to its own patch from construction to destruction
 * and passes each change on. Patch and mute travel through save and load, which clone relies on
 * too.
 */
#include "cues/AudioRouteCue.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

AudioRouteCue::AudioRouteCue()
    : PluginCueAction (CueTypeIds::audioRoute)
{
    audioPatch.addChangeListener (this);
}

AudioRouteCue::~AudioRouteCue()
{
    // The patch is a member and outlives this body, so it has to drop its pointer to the cue while
    // the cue is still whole.
    audioPatch.removeChangeListener (this);
}

std::unique_ptr<Cue> AudioRouteCue::clone() const
{
    auto copy = std::make_unique<AudioRouteCue>();
    copyTo (*copy);
    return copy;
}

void AudioRouteCue::setAudioMute (bool shouldMute, bool notify)
{
    audioMute = shouldMute;

    if (notify)
        sendChangeMessage();
}

void AudioRouteCue::updateDefaultName()
{
    setDefaultName ("Re-Route Audio");

    if (auto* target = getTarget())
        setDefaultName ("Change routing on " + target->getName());
}

bool AudioRouteCue::tickAction (CueListManager*, DataModule* dataModule)
{
    auto* target = getTarget();
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    // True ends the action even when there is nothing to change; false would have the step asked
    // for again on later passes.
    if (target == nullptr || target->isIsolated() || core == nullptr)
        return true;

    core->getRouter().replaceConnections (getPluginId(), audioPatch);
    target->setAudioMute (audioMute, true);
    return true;
}

void AudioRouteCue::save (juce::ValueTree& tree) const
{
    PluginCueAction::save (tree);
    tree.setProperty (CueIds::audioMute, audioMute, nullptr);

    juce::ValueTree patchTree (CueIds::audioPatch);
    audioPatch.writeToValueTree (patchTree);
    tree.appendChild (patchTree, nullptr);
}

void AudioRouteCue::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    PluginCueAction::remapProcessorIds (newIdOf);
    audioPatch.remapNodeIds (newIdOf);
}

void AudioRouteCue::load (const juce::ValueTree& tree, bool newUid)
{
    PluginCueAction::load (tree, newUid);
    audioMute = (bool) tree.getProperty (CueIds::audioMute, false);

    // Without a stored patch the current one stays, while a missing mute reads as false.
    const auto patchTree = tree.getChildWithName (CueIds::audioPatch);

    if (patchTree.isValid())
        audioPatch.restoreFromValueTree (patchTree);
}
