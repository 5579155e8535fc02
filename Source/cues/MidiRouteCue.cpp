/*
 * Holds a copy of one processor's MIDI settings and connections together with five flags that
 * choose which parts go back to the processor. When the action runs, tickAction finds the target,
 * sets channels, connections, thru and mute through the processor and the router, and then lets
 * copySelected transfer the chosen settings. The settings and the patch are saved as two child
 * trees beside the flags, and the patch's node ids are remapped along with the cue's target.
 */
#include "cues/MidiRouteCue.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

MidiRouteCue::MidiRouteCue()
    : PluginCueAction (CueTypeIds::midiRoute)
{
    updateDefaultName();
}

MidiRouteCue::~MidiRouteCue() = default;

std::unique_ptr<Cue> MidiRouteCue::clone() const
{
    auto copy = std::make_unique<MidiRouteCue>();
    copyTo (*copy);
    return copy;
}

bool MidiRouteCue::isConnected (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel) const noexcept
{
    return midiPatch.isConnected (sourceNode, sourceChannel, destinationNode, destinationChannel);
}

void MidiRouteCue::clearMidiPatch()
{
    midiPatch.clear();
    sendChangeMessage();
}

void MidiRouteCue::setFlag (bool& flag, bool value)
{
    // The change is broadcast even when the flag already had this value.
    flag = value;
    sendChangeMessage();
}

void MidiRouteCue::setRecallPatch (bool shouldRecall)       { setFlag (recallPatch, shouldRecall); }
void MidiRouteCue::setRecallMute (bool shouldRecall)        { setFlag (recallMute, shouldRecall); }
void MidiRouteCue::setRecallModifiers (bool shouldRecall)   { setFlag (recallModifiers, shouldRecall); }
void MidiRouteCue::setRecallFilters (bool shouldRecall)     { setFlag (recallFilters, shouldRecall); }
void MidiRouteCue::setRecallZones (bool shouldRecall)       { setFlag (recallZones, shouldRecall); }

void MidiRouteCue::updateDefaultName()
{
    setDefaultName ("Change Midi Routing");
}

bool MidiRouteCue::tickAction (CueListManager*, DataModule* dataModule)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* target = getTarget();

    if (target == nullptr || target->isIsolated())
        return true;

    if (recallPatch)
    {
        target->setMidiChannels (midiProps.getChannels(), true);

        // Without an audio core only the connections are left out; the channels and MIDI thru are
        // still set.
        if (auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr)
            core->getRouter().replaceMidiConnections (getPluginId(), midiPatch);

        target->getMidiProperties().setMidiThru (midiProps.isMidiThru());
    }

    if (recallMute)
        target->setMidiMute (midiProps.isMidiMuted(), false, false);

    // This runs whatever the flags are, since they are passed on to choose what is copied. Their
    // order differs from the one in save, and recallPatch fills two places, so check the positions
    // against copySelected before changing the call.
    target->getMidiProperties().copySelected (midiProps, recallPatch, recallModifiers, recallFilters,
                                              recallZones, recallMute, recallPatch, 1);
    return true;
}

void MidiRouteCue::save (juce::ValueTree& tree) const
{
    PluginCueAction::save (tree);
    tree.setProperty (CueIds::recallPatch, recallPatch, nullptr);
    tree.setProperty (CueIds::recallFilters, recallFilters, nullptr);
    tree.setProperty (CueIds::recallModifiers, recallModifiers, nullptr);
    tree.setProperty (CueIds::recallMute, recallMute, nullptr);
    tree.setProperty (CueIds::recallZones, recallZones, nullptr);

    // Settings and patch each get a child of their own, which keeps their keys apart from the
    // cue's properties.
    juce::ValueTree propsTree (CueIds::midiProps);
    midiProps.writeToValueTree (propsTree);
    tree.appendChild (propsTree, nullptr);

    juce::ValueTree patchTree (CueIds::midiPatch);
    midiPatch.writeToValueTree (patchTree);
    tree.appendChild (patchTree, nullptr);
}

void MidiRouteCue::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    PluginCueAction::remapProcessorIds (newIdOf);
    // The patch holds node ids of its own; without this step its connections would stay on the old
    // ids.
    midiPatch.remapNodeIds (newIdOf);
}

void MidiRouteCue::load (const juce::ValueTree& tree, bool newUid)
{
    PluginCueAction::load (tree, newUid);

    // The settings are read without a check for a missing child, in which case readFromValueTree
    // receives an invalid tree.
    midiProps.readFromValueTree (tree.getChildWithName (CueIds::midiProps));

    const auto patchTree = tree.getChildWithName (CueIds::midiPatch);

    if (patchTree.isValid())
        midiPatch.restoreFromValueTree (patchTree);

    recallPatch = (bool) tree.getProperty (CueIds::recallPatch, true);
    recallFilters = (bool) tree.getProperty (CueIds::recallFilters, true);
    recallModifiers = (bool) tree.getProperty (CueIds::recallModifiers, true);
    recallMute = (bool) tree.getProperty (CueIds::recallMute, true);
    recallZones = (bool) tree.getProperty (CueIds::recallZones, true);
}
