#include "cues/CueFactory.h"

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/CueGroup.h"

std::unique_ptr<Cue> createCueForType (int typeId)
{
    switch (typeId)
    {
        case CueTypeIds::plainCue:   return std::make_unique<Cue> (CueTypeIds::plainCue);
        case CueTypeIds::group:      return std::make_unique<CueGroup>();
        case CueTypeIds::audio:      return std::make_unique<AudioCue>();
        case CueTypeIds::audioFade:  return std::make_unique<AudioFadeCue>();

        // Kinds without a class in this program.
        case CueTypeIds::pluginSnapshot:
        case CueTypeIds::globalSnapshot:
        case CueTypeIds::audioRoute:
        case CueTypeIds::gainChange:
        case CueTypeIds::pluginState:
        case CueTypeIds::tempoChange:
        case CueTypeIds::midiSend:
        case CueTypeIds::midiRoute:
        case CueTypeIds::midiMute:
        case CueTypeIds::cueControl:
        case CueTypeIds::comment:
        case CueTypeIds::workspace:
        case CueTypeIds::viewSet:
        case CueTypeIds::controllerMap:
        case CueTypeIds::audioStop:
        case CueTypeIds::oscSend:
        default:
            return nullptr;
    }
}
