/*
 * Carries a trigger's timecode to and from a ValueTree, field by field. The hold-off count is not
 * stored, and loading leaves it as it is.
 */
#include "cues/CueTCTrigger.h"

#include "cues/CueIds.h"

CueTCTrigger::CueTCTrigger (int uid, Cue* owner)
    : CueTrigger (timecodeKind, uid, owner)
{
}

CueTCTrigger::~CueTCTrigger() = default;

void CueTCTrigger::save (juce::ValueTree& tree) const
{
    CueTrigger::save (tree);
    tree.setProperty (CueIds::tcHours, timecode.hours, nullptr);
    tree.setProperty (CueIds::tcMinutes, timecode.minutes, nullptr);
    tree.setProperty (CueIds::tcSeconds, timecode.seconds, nullptr);
    tree.setProperty (CueIds::tcFrames, timecode.frames, nullptr);
    tree.setProperty (CueIds::tcFrameRate, timecode.frameRate, nullptr);
}

void CueTCTrigger::load (const juce::ValueTree& tree)
{
    CueTrigger::load (tree);

    // The base load() reports nothing back, so validity is tested again here; an invalid tree
    // would otherwise overwrite the timecode with the defaults.
    if (! tree.isValid())
        return;

    timecode.hours = tree.getProperty (CueIds::tcHours, 0);
    timecode.minutes = tree.getProperty (CueIds::tcMinutes, 0);
    timecode.seconds = tree.getProperty (CueIds::tcSeconds, 0);
    timecode.frames = tree.getProperty (CueIds::tcFrames, 0);
    timecode.frameRate = tree.getProperty (CueIds::tcFrameRate, 30);
}
