/*
 * Moves a target processor's two gains to stored values in 5 ms steps and sets its mute at the
 * end. tickAction() does one step per call and returns true when the action is done. It works from
 * the target's gains of the moment, not those at the start, so changes made elsewhere during the
 * fade are taken in.
 */
#include "cues/GainChangeCue.h"

#include "model/VnProcessorBase.h"

GainChangeCue::GainChangeCue()
    : PluginCueAction (CueTypeIds::gainChange)
{
    updateDefaultName();
}

GainChangeCue::~GainChangeCue() = default;

std::unique_ptr<Cue> GainChangeCue::clone() const
{
    auto copy = std::make_unique<GainChangeCue>();
    copyTo (*copy);
    return copy;
}

void GainChangeCue::setInputGain (float gain, bool notify)
{
    inputGain = gain;

    if (notify)
        sendChangeMessage();
}

void GainChangeCue::setOutputGain (float gain, bool notify)
{
    outputGain = gain;

    if (notify)
        sendChangeMessage();
}

void GainChangeCue::setAudioMute (bool shouldMute, bool notify)
{
    audioMute = shouldMute;

    if (notify)
        sendChangeMessage();
}

void GainChangeCue::updateDefaultName()
{
    setDefaultName ("Change Plugin Gain");
}

void GainChangeCue::resetAction()
{
    PluginCueAction::resetAction();
    // Zeroed first, so that a missing target leaves no increments from an earlier run.
    inputIncrement = outputIncrement = 0.0f;

    if (auto* target = getTarget())
    {
        inputIncrement = (float) getRampStep (inputGain, target->getInputGain());
        outputIncrement = (float) getRampStep (outputGain, target->getOutputGain());
    }
}

bool GainChangeCue::tickAction (CueListManager*, DataModule*)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* target = getTarget();

    // Tested on each tick, as the target can go or become isolated in mid-fade; the action then
    // ends with the gains where they are and the mute not applied.
    if (target == nullptr || target->isIsolated())
        return true;

    const auto fade = getFadeTime();

    if (elapsedAction.load() < fade)
    {
        elapsedAction += 5;
        // With a fade of 20 ms from elapsed 0, the four ramp ticks see 3, 2, 1 and 0 remaining
        // steps. A gain going from 0 to 1 gets an increment of 1/3 on the first; at 0 the goal
        // itself is returned, which also avoids a division by zero.
        const auto remainingSteps = (double) (fade - elapsedAction.load()) / 5.0;

        const auto stepTowards = [remainingSteps] (float current, float goal, float& increment)
        {
            if (remainingSteps <= 0.0)
                return goal;

            increment = (float) ((goal - current) / remainingSteps);
            return rampTowards (current, goal, increment);
        };

        target->setInputGain (stepTowards (target->getInputGain(), inputGain, inputIncrement), true);
        target->setOutputGain (stepTowards (target->getOutputGain(), outputGain, outputIncrement), true);
        return false;
    }

    // Reached once the elapsed time has come up to the fade time, so with a fade of 0 already on
    // the first tick.
    target->setInputGain (inputGain, true);
    target->setOutputGain (outputGain, true);
    target->setAudioMute (audioMute, true);
    return true;
}

void GainChangeCue::save (juce::ValueTree& tree) const
{
    PluginCueAction::save (tree);
    tree.setProperty (CueIds::inputGain, (double) inputGain, nullptr);
    tree.setProperty (CueIds::outputGain, (double) outputGain, nullptr);
    tree.setProperty (CueIds::audioMute, audioMute, nullptr);
}

void GainChangeCue::load (const juce::ValueTree& tree, bool newUid)
{
    PluginCueAction::load (tree, newUid);
    inputGain = (float) (double) tree.getProperty (CueIds::inputGain, 1.0);
    outputGain = (float) (double) tree.getProperty (CueIds::outputGain, 1.0);
    audioMute = (bool) tree.getProperty (CueIds::audioMute, false);
}
