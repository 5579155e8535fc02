/*
 * Gives the cue code one vocabulary for its stored form: the property and node keys, the
 * conversion of 32-bit ids to and from tree properties, and the numbers that tell the cue kinds
 * apart. The keys are inline constants, so the files that include this header share the same
 * juce::Identifier objects and need no string literals of their own. An id enters a tree through
 * storeId and comes back through readId; the two belong together, because the stored number is the
 * unsigned reading of a signed id. Both namespaces describe data that outlives the program run, so
 * a changed text or number no longer fits projects already saved.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include "storage/StoredNumber.h"

/** The stored keys of cues, cue groups, cue lists, their triggers and the "CueLists" block of the
    project file. The names are part of the stored vocabulary and are written exactly. */
namespace CueIds
{
    // The common part of every cue.
    inline const juce::Identifier cueName          { "CueName" };
    inline const juce::Identifier cueNumber        { "CueNumber" };
    inline const juce::Identifier cueTypeId        { "CueTypeId" };
    inline const juce::Identifier cueUid           { "CueUid" };
    inline const juce::Identifier cuePostWait      { "CuePostWait" };
    inline const juce::Identifier cuePreWait       { "CuePreWait" };
    inline const juce::Identifier cueFadeTime      { "CueFadeTime" };
    inline const juce::Identifier defaultName      { "DefaultName" };
    inline const juce::Identifier pluginId         { "PluginId" };
    inline const juce::Identifier tempTree         { "tempTree" };

    // Plug-in cues.
    inline const juce::Identifier snapshotId       { "SnapshotId" };
    inline const juce::Identifier version          { "version" };
    inline const juce::Identifier loadChunks       { "LoadChunks" };
    inline const juce::Identifier snapshotFilter   { "SnapshotFilter" };
    inline const juce::Identifier filter           { "Filter" };
    // Lower case here, while childCueId is "Id". Identifiers compare their text exactly, so the
    // two are different properties.
    inline const juce::Identifier filterId         { "id" };
    inline const juce::Identifier filterState      { "state" };
    inline const juce::Identifier enableProcessing { "enableProcessing" };
    inline const juce::Identifier bypass           { "bypass" };
    inline const juce::Identifier audioMute        { "audioMute" };
    inline const juce::Identifier midiMute         { "midiMute" };
    inline const juce::Identifier inputGain        { "inputGain" };
    inline const juce::Identifier outputGain       { "outputGain" };

    // Routing cues.
    inline const juce::Identifier audioPatch       { "audioPatch" };
    inline const juce::Identifier midiProps        { "MidiProps" };
    // The first letter is a capital here but not in "audioPatch", and that counts: a tree that
    // holds "midiPatch" has no property under this key.
    inline const juce::Identifier midiPatch        { "MidiPatch" };
    inline const juce::Identifier recallPatch      { "recallPatch" };
    inline const juce::Identifier recallFilters    { "recallFilters" };
    inline const juce::Identifier recallModifiers  { "recallModifiers" };
    inline const juce::Identifier recallMute       { "recallMute" };
    inline const juce::Identifier recallZones      { "recallZones" };
    inline const juce::Identifier muteStates       { "MuteStates" };

    // Show-control cues.
    inline const juce::Identifier externalCueId    { "ExternalCueId" };
    inline const juce::Identifier externalListId   { "ExternalListId" };
    inline const juce::Identifier controlAction    { "controlAction" };
    inline const juce::Identifier globalSnapshotId { "GlobalSnapshotId" };
    inline const juce::Identifier tempo            { "Tempo" };
    inline const juce::Identifier timeSigUpper     { "TimeSigUpper" };
    inline const juce::Identifier timeSigLower     { "TimeSigLower" };

    // View and map cues.
    inline const juce::Identifier workspaceId      { "workspaceId" };
    inline const juce::Identifier viewSetId        { "viewSetId" };
    inline const juce::Identifier mapId            { "mapId" };
    inline const juce::Identifier comment          { "Comment" };

    // Audio cues.
    inline const juce::Identifier audioFileName    { "AudioFileName" };
    inline const juce::Identifier audioFileDuration { "AudioFileDuration" };
    inline const juce::Identifier audioInPoint     { "AudioInPoint" };
    inline const juce::Identifier audioOutPoint    { "AudioOutPoint" };
    inline const juce::Identifier stopOthers       { "StopOthers" };
    inline const juce::Identifier looping          { "Looping" };
    inline const juce::Identifier audioCueLevels   { "AudioCueLevels" };
    inline const juce::Identifier targetCue        { "TargetCue" };
    inline const juce::Identifier fadeAndStop      { "FadeAndStop" };

    // MIDI and OSC send cues.
    inline const juce::Identifier messageFormat    { "MessageFormat" };
    inline const juce::Identifier outputId         { "outputId" };
    inline const juce::Identifier midiData         { "MidiData" };
    inline const juce::Identifier extraMessages    { "ExtraMessages" };
    // Not the same key as address further down, which is "Address". Swapping the two constants
    // compiles but finds no property.
    inline const juce::Identifier oscAddress       { "address" };
    // Has the same text as destination in the project file's block, so the two constants compare
    // equal. The node a property sits in has to tell which one is meant.
    inline const juce::Identifier oscDestination   { "destination" };
    inline const juce::Identifier oscParameters    { "parameters" };
    inline const juce::Identifier oscArgument      { "oscargument" };
    inline const juce::Identifier argumentType     { "type" };
    inline const juce::Identifier argumentValue    { "value" };

    // Triggers.
    inline const juce::Identifier midiTrigger      { "MidiTrigger" };
    inline const juce::Identifier oscTrigger       { "OscTrigger" };
    inline const juce::Identifier tcTrigger        { "TcTrigger" };
    inline const juce::Identifier active           { "active" };
    inline const juce::Identifier cueId            { "cueId" };
    inline const juce::Identifier triggerMessage   { "triggerMessage" };
    inline const juce::Identifier address          { "Address" };
    inline const juce::Identifier tcHours          { "tc_hours" };
    inline const juce::Identifier tcMinutes        { "tc_min" };
    inline const juce::Identifier tcSeconds        { "tc_sec" };
    inline const juce::Identifier tcFrames         { "tc_frames" };
    // The rate takes no part when CueList::timecodeReceived looks for a match; that compares
    // hours, minutes, seconds and frames.
    inline const juce::Identifier tcFrameRate      { "tc_framerate" };

    // Groups.
    inline const juce::Identifier cueGroupMode     { "CueGroupMode" };
    inline const juce::Identifier cueGroupSubItems { "CueGroupSubItems" };
    inline const juce::Identifier vnCue            { "VNCue" };
    inline const juce::Identifier childCue         { "ChildCue" };
    inline const juce::Identifier name             { "Name" };
    inline const juce::Identifier childCueId       { "Id" };
    inline const juce::Identifier isGroup          { "IsGroup" };

    // Lists.
    inline const juce::Identifier cueList          { "CueList" };
    // Written through storeId, so the "no device" value -1 is stored as 4294967295 and becomes -1
    // again in readId. A missing property reads as 0, which also means no device.
    inline const juce::Identifier midiTriggerDeviceId { "MidiTriggerDeviceId" };
    inline const juce::Identifier showMode         { "ShowMode" };
    // Missing reads as false, and an unarmed list takes its device's MIDI whether or not it is
    // selected.
    inline const juce::Identifier armedMidi        { "ArmedMidi" };
    inline const juce::Identifier listNumber       { "ListNumber" };
    inline const juce::Identifier oscActive        { "OscActive" };
    // CueList passes this flag as the advance argument of fireCue when an OSC or timecode trigger
    // fires, so it decides whether the next cue moves.
    inline const juce::Identifier triggerSetsNext  { "TriggerSetsNext" };
    // CueList::load uses the port when "OscActive" is true and the port is not 0; otherwise the
    // receiver's port is left as it is.
    inline const juce::Identifier oscPort          { "OscPort" };

    // The project file's block of all lists.
    inline const juce::Identifier cueLists         { "CueLists" };
    inline const juce::Identifier mscEnabled       { "MSCenabled" };
    inline const juce::Identifier mscId            { "MSCid" };
    inline const juce::Identifier tcEnabled        { "TCenabled" };
    inline const juce::Identifier oscDestinations  { "OSCdestinations" };
    inline const juce::Identifier destination      { "destination" };
    // Lower case, unlike the "Name" of the group keys above, so one cannot stand in for the other.
    inline const juce::Identifier destinationName  { "name" };
    inline const juce::Identifier destinationPort  { "port" };
    inline const juce::Identifier destinationIp    { "ip" };
    inline const juce::Identifier destinationUid   { "uid" };

    /** A 32-bit id as the stored forms keep it: its bits read as an unsigned number, in a 64-bit
        property. */
    inline juce::var storeId (int id)                { return (juce::int64) (juce::uint32) id; }

    /** The low 32 bits of a stored 64-bit id; fallback when the property is missing or holds
        no whole number (a double no integer holds reads as missing). */
    inline int readId (const juce::ValueTree& tree, const juce::Identifier& key, int fallback = 0)
    {
        // Tested first so that a missing property gives the caller's fallback without any number
        // being read from an empty var.
        if (! tree.hasProperty (key))
            return fallback;

        // Example: storeId (-1) stores 4294967295, whose low 32 bits are all set; read as an int
        // they are -1 again. An id such as 12 is the same number in both forms.
        return StoredNumber::readLow32 (tree.getProperty (key), fallback);
    }
}

/** The type ids of the cue kinds. The cue-list toolbar, the cue editors and the stored
    "CueTypeId" use the same numbers; 1 to 15 are not used. */
namespace CueTypeIds
{
    constexpr int plainCue          = 0;
    // From here to oscSend the numbers run from 16 to 34 without a gap. They are stored in
    // projects, so renumbering a kind would make a saved cue load as another kind.
    constexpr int group             = 16;
    constexpr int pluginSnapshot    = 17;
    constexpr int globalSnapshot    = 18;
    constexpr int audioRoute        = 19;
    constexpr int gainChange        = 20;
    constexpr int pluginState       = 21;
    constexpr int tempoChange       = 22;
    constexpr int midiSend          = 23;
    constexpr int midiRoute         = 24;
    // CueIds has a midiMute too, and a comment, but those are property keys. Keep the namespace in
    // front: with using-directives for both, the bare names would be ambiguous.
    constexpr int midiMute          = 25;
    constexpr int cueControl        = 26;
    constexpr int comment           = 27;
    constexpr int workspace         = 28;
    constexpr int viewSet           = 29;
    constexpr int controllerMap     = 30;
    constexpr int audio             = 31;
    constexpr int audioStop         = 32;
    constexpr int audioFade         = 33;
    // The highest number in this table; a kind added here must not reuse one of the values above.
    constexpr int oscSend           = 34;
}
