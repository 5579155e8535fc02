#pragma once

// Cues of the kinds that act on the rig, run against the real-plug-in rig of the global snapshot
// tests: one action step at a time on the message thread, as the cue tick hands them over, or
// through a cue list of a manager that belongs to the rig's model.
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshotTestRig.h"

namespace velunor::test
{
    /** Fires the cue (its start) and returns the number of action steps it took until its
        action was done, up to maxSteps; afterEachStep (step number) runs after every step. */
    template <typename Check>
    int runActionSteps (Cue& cue, DataModule& model, int maxSteps, Check&& afterEachStep)
    {
        cue.start (&model);

        for (int step = 1; step <= maxSteps; ++step)
        {
            cue.performActionStep (nullptr, &model);
            afterEachStep (step);

            if (cue.isActionDone())
                return step;
        }

        return -1;
    }

    inline int runActionSteps (Cue& cue, DataModule& model, int maxSteps = 10000)
    {
        return runActionSteps (cue, model, maxSteps, [] (int) {});
    }

    /** The parameter of the plug-in with that name, or null. */
    inline juce::AudioProcessorParameter* parameterNamed (const PluginContainer& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getPluginParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    /** A cue list manager of the rig's model whose tick runs only when the test calls pass(). */
    struct RigCueLists
    {
        explicit RigCueLists (DataModule& model) : manager (&model)
        {
            manager.stopTimer();
            list = manager.addCueList();
        }

        /** Inserts the cue into the list (which owns it). */
        template <typename CueType>
        CueType* add (std::unique_ptr<CueType> cue)
        {
            auto* raw = cue.release();
            list->insertCue (raw, -1, false);
            return raw;
        }

        /** One tick pass 5 ms after the previous one, with its work delivered. */
        void pass()
        {
            now += CueListManager::tickMilliseconds;
            manager.runTickPass (now);
            manager.deliverQueuedWork();
        }

        CueListManager manager;
        CueList* list = nullptr;
        double now = 1000.0;
    };
}
