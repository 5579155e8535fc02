// Parameter changes reported on an audio thread reach the controls of the active map through the
// controllables' feedback queues while the message thread moves controls, switches maps and
// removes controls.
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerMap.h"
#include "control/ControllerTestRig.h"
#include "model/PluginContainer.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <atomic>
#include <thread>

using namespace velunor::test;
using P = VnProcessorBase;

TEST (ControllerFeedbackConcurrency, AudioThreadChangesReachTheActiveMapWhileTheMappingChanges)
{
    constexpr int numChanges = 3000;

    ControllerModel m;
    auto& manager = m.manager();
    auto& controller = m.addController ("Faders", 3, VnControl::knob);
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();

    auto& first = *manager.getActiveMap();
    auto& second = *manager.addNewMap();
    // Both maps drive the same parameter but from different controls, so the control that gets the
    // feedback tells which map is active.
    first.addAssignment (&controller.control (0), id, P::outputGainId);
    second.addAssignment (&controller.control (1), id, P::outputGainId);
    auto* doomed = &controller.control (2);
    first.addAssignment (doomed, id, P::outputGainId);
    // Delivers whatever attaching has queued before the audio thread starts.
    pumpFor (30);

    std::atomic<bool> finished { false };

    std::thread audio ([&]
    {
        RealtimeGuard guard;

        for (int n = 1; n <= numChanges; ++n)
        {
            // Waits while the queue is more than half full, so that no change is lost to a full
            // queue. Only the message thread's pumping below empties it, so that loop must keep
            // running until this thread is done.
            while (plugin->getNumPendingFeedback() > VnControllable::maxPendingFeedback / 2)
                std::this_thread::yield();

            plugin->queueParameterFeedback (P::outputGainId, (float) n / numChanges);
        }

        finished = true;
    });

    for (int round = 0; ! finished.load(); ++round)
    {
        pumpFor (2);
        // Even rounds activate the second map and move control 0, odd rounds the first map and
        // control 1. The control moved is therefore the one whose map has just been switched off.
        manager.setActiveMap (round % 2 == 0 ? &second : &first);
        controller.control (round % 2).setValue ((float) (round % 10) / 10.0f);

        if (round == 20)
        {
            controller.removeControl (doomed);
            // Also records that the removal took place, since the audio thread may finish before
            // round 20. The expected count below depends on it.
            doomed = nullptr;
        }
    }

    audio.join();
    manager.setActiveMap (&first);
    // Empties the queue first, so that the value checked at the end comes from the one change made
    // there.
    ASSERT_TRUE (pumpUntil ([&] { return plugin->getNumPendingFeedback() == 0; }));
    pumpFor (30);

    EXPECT_EQ (first.getNumAssignments(), doomed == nullptr ? 1 : 2);
    EXPECT_EQ (manager.getTouchedControllable(), plugin.get());

    // The last change reaches the control of the active map.
    controller.control (0).clearRecords();
    plugin->queueParameterFeedback (P::outputGainId, 0.125f);
    ASSERT_TRUE (pumpUntil ([&] { return ! controller.control (0).feedback.empty(); }));
    EXPECT_FLOAT_EQ (controller.control (0).feedback.back(), 0.125f);
}
