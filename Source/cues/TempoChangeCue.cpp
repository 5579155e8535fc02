/*
 * Sets tempo and time signature on the graph processor, at once or by a ramp. start keeps the
 * model, resetAction works out the step from the tempo then in force, and each tickAction reads
 * the current tempo, adds the step and writes the result. The setters and load turn away tempos
 * outside TempoRange and signature parts below 1, so the ticks write the fields unchecked.
 */
#include "cues/TempoChangeCue.h"

#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "model/TempoRange.h"

namespace
{
    // A null at either link, model or audio core, gives null, which callers take as nothing to do.
    GraphProcessor* graphOfModel (DataModule* dataModule)
    {
        auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
        return core != nullptr ? &core->getGraphProcessor() : nullptr;
    }
}

TempoChangeCue::TempoChangeCue()
    : CueAction (CueTypeIds::tempoChange)
{
    setName ("Tempo Change Action");
}

TempoChangeCue::~TempoChangeCue() = default;

std::unique_ptr<Cue> TempoChangeCue::clone() const
{
    auto copy = std::make_unique<TempoChangeCue>();
    copyTo (*copy);
    return copy;
}

void TempoChangeCue::setTempo (float bpm)
{
    if (! TempoRange::contains ((double) bpm))
        return;

    tempo = bpm;
    sendChangeMessage();
}

void TempoChangeCue::setTimeSigUpper (int numerator)
{
    if (numerator <= 0)
        return;

    timeSigUpper = numerator;
    sendChangeMessage();
}

void TempoChangeCue::setTimeSigLower (int denominator)
{
    if (denominator <= 0)
        return;

    timeSigLower = denominator;
    sendChangeMessage();
}

void TempoChangeCue::start (DataModule* dataModule)
{
    // resetAction has no model argument and reads this field, so it is stored before the base
    // start runs.
    model = dataModule;
    CueAction::start (dataModule);
}

void TempoChangeCue::resetAction()
{
    CueAction::resetAction();

    // The graph's tempo is rounded to float because the target is one: both ends of the ramp then
    // have the same precision.
    if (auto* graph = graphOfModel (model))
        rampStep = getRampStep (tempo, (double) (float) graph->getTempo());
}

bool TempoChangeCue::tickAction (CueListManager*, DataModule* dataModule)
{
    auto* graph = graphOfModel (dataModule != nullptr ? dataModule : model);

    if (graph == nullptr)
        return true;

    const auto fade = getFadeTime();

    if (fade <= 0)
    {
        graph->setTempoAndTimeSignature (tempo, timeSigUpper, timeSigLower);
        return true;
    }

    if (elapsedAction.load() < fade)
    {
        elapsedAction += 5;

        // The step that completes the fade time lands on the tempo exactly, whatever rounding
        // the steps before it gathered.
        const auto current = graph->getTempo();
        const auto goal = (double) tempo;
        auto next = current + rampStep;
        // Stops a step from passing the goal on either side. Rising to 120 from 118 with a step of
        // 5, 123 becomes 120; falling from 121 with a step of -5, 116 becomes 120.
        next = current > goal ? juce::jmax (next, goal) : juce::jmin (next, goal);

        if (elapsedAction.load() >= fade)
            next = goal;

        graph->setTempoAndTimeSignature (next, timeSigUpper, timeSigLower);
        // The tick that lands on the goal still returns false; the next one finds the fade time
        // used up and reports the end.
        return false;
    }

    return true;
}

void TempoChangeCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::tempo, (double) tempo, nullptr);
    tree.setProperty (CueIds::timeSigUpper, timeSigUpper, nullptr);
    tree.setProperty (CueIds::timeSigLower, timeSigLower, nullptr);
}

void TempoChangeCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);

    // A stored tempo outside the range keeps the cue's tempo: the transport would refuse it.
    if (const auto stored = (double) tree.getProperty (CueIds::tempo, (double) tempo); TempoRange::contains (stored))
        tempo = (float) stored;

    const auto upper = (int) tree.getProperty (CueIds::timeSigUpper, timeSigUpper);
    const auto lower = (int) tree.getProperty (CueIds::timeSigLower, timeSigLower);

    // Each part is checked by itself, so a stored 0 over 8 keeps the present upper part and takes
    // the 8.
    if (upper >= 1)
        timeSigUpper = upper;

    if (lower >= 1)
        timeSigLower = lower;
}
