/*
 * Turns a numeric type id into a new cue object of the matching class. CueGroup::load calls it
 * with the id read from each stored cue and then has the new object load its own fields, so the
 * cue made here carries just its constructor's defaults. A new kind needs its own case, or stored
 * cues of that kind are skipped when a group loads.
 */
#include "cues/CueFactory.h"

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/AudioRouteCue.h"
#include "cues/AudioStopCue.h"
#include "cues/CommentCue.h"
#include "cues/ControllerMapCue.h"
#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/GainChangeCue.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/MidiMuteCue.h"
#include "cues/MidiRouteCue.h"
#include "cues/MidiSendCue.h"
#include "cues/OSCsendCue.h"
#include "cues/PluginSnapshotCue.h"
#include "cues/PluginStateCue.h"
#include "cues/TempoChangeCue.h"
#include "cues/ViewSetCue.h"
#include "cues/WorkspaceCue.h"

std::unique_ptr<Cue> createCueForType (int typeId)
{
    switch (typeId)
    {
        // The plain class is told its id, while CueGroup and CueControlCue pass theirs to the base
        // class in their own constructors. A stored cue without a type id reads as 0 and so comes
        // out as this kind.
        case CueTypeIds::plainCue:   return std::make_unique<Cue> (CueTypeIds::plainCue);
        case CueTypeIds::group:      return std::make_unique<CueGroup>();
        case CueTypeIds::audio:      return std::make_unique<AudioCue>();
        case CueTypeIds::audioFade:  return std::make_unique<AudioFadeCue>();
        case CueTypeIds::pluginSnapshot: return std::make_unique<PluginSnapshotCue>();
        case CueTypeIds::pluginState:    return std::make_unique<PluginStateCue>();
        case CueTypeIds::gainChange:     return std::make_unique<GainChangeCue>();
        case CueTypeIds::globalSnapshot: return std::make_unique<GlobalSnapshotCue>();
        case CueTypeIds::tempoChange:    return std::make_unique<TempoChangeCue>();
        case CueTypeIds::cueControl:     return std::make_unique<CueControlCue>();
        case CueTypeIds::audioRoute:     return std::make_unique<AudioRouteCue>();
        case CueTypeIds::midiRoute:      return std::make_unique<MidiRouteCue>();
        case CueTypeIds::midiMute:       return std::make_unique<MidiMuteCue>();
        case CueTypeIds::controllerMap:  return std::make_unique<ControllerMapCue>();
        case CueTypeIds::comment:        return std::make_unique<CommentCue>();
        case CueTypeIds::workspace:      return std::make_unique<WorkspaceCue>();
        case CueTypeIds::viewSet:        return std::make_unique<ViewSetCue>();
        case CueTypeIds::midiSend:       return std::make_unique<MidiSendCue>();
        case CueTypeIds::audioStop:      return std::make_unique<AudioStopCue>();
        case CueTypeIds::oscSend:        return std::make_unique<OSCsendCue>();
        default:
            // CueGroup::load checks for this null and goes on with the next item.
            return nullptr;
    }
}
