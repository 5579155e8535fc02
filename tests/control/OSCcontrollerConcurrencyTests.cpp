// OSC controllers under threads (compiled into the ThreadSanitizer run): datagrams keep arriving
// from a peer's thread while controllers are made, fed and deleted on the message thread.
#include <gtest/gtest.h>

#include "control/FrontEndTestHelpers.h"
#include "control/OscPeer.h"

#include "control/OSCcontrol.h"
#include "control/OSCcontroller.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <thread>

using namespace velunor::test;

TEST (OSCcontrollerConcurrency, ControllersDeletedWhileAPeerSendsLeaveNothingBehind)
{
    OscPeer peer;
    std::atomic<int> port { -1 };
    std::atomic<bool> stop { false };

    std::thread sender ([&]
    {
        juce::OSCSender out;
        int connectedTo = -1;

        while (! stop.load())
        {
            const auto target = port.load();

            // Follows the port that the current controller published. A failed connect leaves -1,
            // so the next turn tries again instead of sending to an old target.
            if (target > 0 && target != connectedTo)
                connectedTo = out.connect ("127.0.0.1", target) ? target : -1;

            if (connectedTo > 0)
                out.send (juce::OSCMessage ("/fader", 0.5f));

            juce::Thread::sleep (1);
        }
    });

    int moved = 0;

    for (int round = 0; round < 10; ++round)
    {
        auto controller = std::make_unique<OSCcontroller> (nullptr);
        controller->setHostIp ("127.0.0.1");
        controller->connectReceiver();
        static_cast<OSCcontrol*> (controller->createControl (VnControl::fader))->setAddress ("/fader");

        FrontEndControlListener listener;
        controller->getControl (0)->addControlListener (&listener);
        port.store (controller->getBoundInputPort());

        // A round may time out with fewer than three values; only the sum over the ten rounds has
        // to be above 0.
        pumpUntil ([&] { return listener.values.size() >= 3; }, 2000);
        moved += (int) listener.values.size();
        // Deletes the controller while the thread may still be sending to its port, and while the
        // listener, a local of this round, still exists.
        controller.reset();
    }

    stop.store (true);
    // The thread uses port and stop by reference, so it has to end before they go out of scope.
    sender.join();
    pumpFor (20);

    EXPECT_GT (moved, 0);
}
