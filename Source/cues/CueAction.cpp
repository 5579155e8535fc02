/*
 * Supplies the timed-action base, whose fade time doubles as its duration and is split into 5 ms
 * steps for the kinds that ramp a value.
 */
#include "cues/CueAction.h"

CueAction::CueAction (int kindTypeId)
    : Cue (kindTypeId)
{
}

CueAction::~CueAction() = default;

juce::int64 CueAction::getDuration()
{
    return getFadeTime();
}

void CueAction::start (DataModule* dataModule)
{
    Cue::start (dataModule);
    resetAction();
}

void CueAction::updateDefaultName()
{
    setDefaultName ("Empty Cue Action");
}

void CueAction::setFadeTime (juce::int64 milliseconds)
{
    fadeTime = milliseconds;
    sendChangeMessage();
}

void CueAction::resetAction()
{
    rampStep = 0.0;
}

double CueAction::getRampStep (double target, double currentValue) const noexcept
{
    if (target == currentValue)
        return 0.0;

    const auto fade = getFadeTime();

    if ((float) fade == 0.0f)
        return target;

    // Integer division drops the remainder: 12 ms gives 2 steps, so going from 0 to 1 takes 0.5
    // per step.
    const auto steps = fade / 5;

    if (steps == 0)
        return target - currentValue;

    return (double) (float) ((target - currentValue) / (double) steps);
}

float rampTowards (float current, float target, float step) noexcept
{
    const auto next = current + step;
    // With current 0.9, target 1 and step 0.3, the sum 1.2 is cut back to 1.
    return current > target ? juce::jmax (next, target) : juce::jmin (next, target);
}
