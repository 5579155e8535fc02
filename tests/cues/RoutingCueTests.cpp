// Audio routing, MIDI routing and MIDI mute cues against the rig's real router and processors.
#include <gtest/gtest.h>

#include "cues/AudioRouteCue.h"
#include "cues/CueFactory.h"
#include "cues/MidiMuteCue.h"
#include "cues/MidiRouteCue.h"
#include "cues/RigCueHelpers.h"

using namespace velunor::test;

TEST (AudioRouteCue, ReplacesTheConnectionsOfItsProcessorAndSetsItsMute)
{
    GlobalSnapshotRig rig;
    const auto looseId = rig.loose->getProcessorId();
    const auto keysId = rig.keys->getProcessorId();
    // The connection has to exist at the start, or its absence after the recall would prove
    // nothing.
    ASSERT_TRUE (rig.looseFeedsDrums());

    AudioRouteCue empty;
    empty.setPluginId (looseId, false);
    empty.setAudioMute (true, false);

    // Isolated: nothing changes.
    rig.loose->setIsolated (true, false);
    // An isolated target still completes the cue in one step, so it does not hold up the cue list.
    EXPECT_EQ (runActionSteps (empty, *rig.model), 1);
    EXPECT_TRUE (rig.looseFeedsDrums());
    EXPECT_FALSE (rig.loose->isAudioMuted());

    // An empty patch disconnects the processor completely.
    rig.loose->setIsolated (false, false);
    EXPECT_EQ (runActionSteps (empty, *rig.model), 1);
    EXPECT_FALSE (rig.looseFeedsDrums());
    EXPECT_TRUE (rig.loose->isAudioMuted());
    // Firing the cue leaves the generic name in place. The processor's name appears only after
    // updateDefaultName().
    EXPECT_EQ (empty.getName(), "Re-Route Audio");
    empty.updateDefaultName();
    EXPECT_EQ (empty.getName(), "Change routing on " + rig.loose->getName()) << "once its processor was found";
    EXPECT_TRUE (rig.drumsSendMidiToKeys()) << "other nodes keep their connections";

    // A patch with a connection: that connection alone.
    rig.router().addConnection (looseId, rig.drums->getProcessorId(), 0, 0, false);
    AudioRouteCue toKeys;
    toKeys.setPluginId (looseId, false);
    toKeys.getAudioPatch().addConnection (looseId, 1, keysId, 1, false);
    EXPECT_EQ (runActionSteps (toKeys, *rig.model), 1);
    EXPECT_FALSE (rig.looseFeedsDrums());
    EXPECT_TRUE (rig.router().isConnected (looseId, 1, keysId, 1));
    // The mute of this cue was never set, and its default of off is written too, which undoes the
    // mute left by the previous cue.
    EXPECT_FALSE (rig.loose->isAudioMuted());

    // The stored patch survives a save and load.
    juce::ValueTree tree ("VNCue");
    toKeys.save (tree);
    auto copy = createCueForType (CueTypeIds::audioRoute);
    copy->load (tree, true);
    auto* loaded = dynamic_cast<AudioRouteCue*> (copy.get());
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->getAudioPatch().isConnected (looseId, 1, keysId, 1));
}

TEST (MidiRouteCue, RestoresOnlyTheChosenPartsOfTheMidiSettings)
{
    struct Case { const char* what; bool patch, mute; bool connected; juce::Array<int> channels; bool muted; };
    // The cue's own patch has no connections, so recalling it cuts the drums off from the keys and
    // sets channel 3. Without the patch flag the connection stays and the channel list remains
    // empty, even when the mute is recalled.
    const Case cases[] {
        { "everything",  true,  true,  false, { 3 }, true },
        { "only mute",   false, true,  true,  {},    true },
        { "nothing",     false, false, true,  {},    false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GlobalSnapshotRig rig;
        auto& drums = *rig.drums;
        ASSERT_TRUE (rig.drumsSendMidiToKeys());

        MidiRouteCue cue;
        cue.setPluginId (drums.getProcessorId(), false);
        cue.setRecallPatch (c.patch);
        cue.setRecallMute (c.mute);
        cue.setRecallModifiers (false);
        cue.setRecallFilters (false);
        cue.setRecallZones (false);
        // Both values are in the cue in every case, so the flags alone decide what reaches the
        // processor.
        cue.getMidiProperties().setChannels ({ 3 });
        cue.getMidiProperties().setMidiMuted (true);

        EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
        EXPECT_EQ (rig.drumsSendMidiToKeys(), c.connected);
        EXPECT_EQ (drums.getMidiProperties().getChannels(), c.channels);
        EXPECT_EQ (drums.isMidiMuted(), c.muted);
    }
}

TEST (MidiRouteCue, AStoredCueWithoutFlagsRecallsEverything)
{
    MidiRouteCue cue;
    cue.setRecallPatch (false);
    cue.setRecallZones (false);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);

    // Removes all five flags, including the two that were saved as false, to get the form of a cue
    // stored without them.
    for (auto* flag : { "recallPatch", "recallFilters", "recallModifiers", "recallMute", "recallZones" })
        tree.removeProperty (flag, nullptr);

    MidiRouteCue loaded;
    // Set to false beforehand, so that the true found after loading must come from load() and not
    // from the initial value of the cue.
    loaded.setRecallPatch (false);
    loaded.load (tree, true);
    EXPECT_TRUE (loaded.getRecallPatch() && loaded.getRecallFilters() && loaded.getRecallModifiers()
                 && loaded.getRecallMute() && loaded.getRecallZones());
}

TEST (MidiMuteCue, SetsEachNamedProcessorAndKeepsEntriesOfMissingOnes)
{
    GlobalSnapshotRig rig;
    // Starts muted, so that the false entry below has a visible effect: an entry can unmute a
    // processor as well as mute it.
    rig.keys->setMidiMute (true, false, false);

    MidiMuteCue cue;
    cue.setMuteState (rig.loose->getProcessorId(), true, false);
    cue.setMuteState (rig.keys->getProcessorId(), false, false);
    // No processor of the rig has this id. The entry must neither stop the others from being
    // applied nor be dropped by the run, as the processor may come back.
    cue.setMuteState (987654, true, false);

    // Isolation is judged for each processor on its own: this entry is skipped while the others
    // take effect in the same step.
    rig.gainInDrums->setIsolated (true, false);
    cue.setMuteState (rig.gainInDrums->getProcessorId(), true, false);

    EXPECT_EQ (runActionSteps (cue, *rig.model), 1);
    EXPECT_TRUE (rig.loose->isMidiMuted());
    EXPECT_FALSE (rig.keys->isMidiMuted());
    EXPECT_FALSE (rig.gainInDrums->isMidiMuted()) << "isolated";

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    EXPECT_TRUE ((bool) tree.getChildWithName ("MuteStates")["987654"]) << "the stale entry is saved again";

    // A stored cue names its processors by property name.
    juce::ValueTree stored ("VNCue");
    juce::ValueTree states ("MuteStates");
    states.setProperty (juce::String (rig.eqInDrums->getProcessorId()), true, nullptr);
    // A name that is not a number is left out when loading, so one entry remains of the two.
    states.setProperty ("notAnId", true, nullptr);
    stored.appendChild (states, nullptr);

    MidiMuteCue loaded;
    loaded.load (stored, true);
    EXPECT_EQ (loaded.getMuteStates().size(), 1);
    EXPECT_EQ (runActionSteps (loaded, *rig.model), 1);
    EXPECT_TRUE (rig.eqInDrums->isMidiMuted());
}
