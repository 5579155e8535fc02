// A MIDI controller fed by several MIDI input threads at once (compiled into the
// ThreadSanitizer run): every message the queue takes reaches the control on a tick of the
// message thread, and a controller deleted while the ports deliver leaves nothing behind.
#include <gtest/gtest.h>

#include "control/FrontEndTestHelpers.h"

#include "control/MidiControl.h"
#include "control/MidiController.h"

#include <thread>

using namespace velunor::test;

TEST (MidiControllerConcurrency, MessagesFromEveryInputThreadReachTheControlOnTheTicks)
{
    FakeMidiRig rig;
    MidiController controller (nullptr, &rig.handler);
    controller.setInputDevice (MidiHandler::allDevicesId);

    auto& control = static_cast<MidiControl&> (*controller.createControl (VnControl::knob));
    control.learnMessage (juce::MidiMessage::controllerEvent (1, 7, 0));
    FrontEndControlListener listener;
    control.addControlListener (&listener);

    // Each port posts its messages from its own thread while the message thread ticks; a burst
    // stays below the queue's capacity, so every message arrives.
    constexpr int perPort = 200;
    const auto burst = [] (int value)
    {
        return std::vector<juce::MidiMessage> ((size_t) perPort, juce::MidiMessage::controllerEvent (1, 7, value));
    };

    std::thread keys ([&] { rig.ports->send ("Keys", burst (1)); });
    std::thread pads ([&] { rig.ports->send ("Pads", burst (2)); });

    for (int i = 0; i < 200 && listener.values.size() < (size_t) (2 * perPort); ++i)
    {
        controller.tick();
        juce::Thread::sleep (1);
    }

    keys.join();
    pads.join();
    controller.tick();

    EXPECT_EQ (listener.values.size(), (size_t) (2 * perPort));
}

TEST (MidiControllerConcurrency, AControllerDeletedWhileThePortsDeliverStopsListeningFirst)
{
    FakeMidiRig rig;

    for (int round = 0; round < 20; ++round)
    {
        auto controller = std::make_unique<MidiController> (nullptr, &rig.handler);
        controller->setInputDevice (MidiHandler::allDevicesId);

        rig.ports->post ("Keys", std::vector<juce::MidiMessage> (50, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
        rig.ports->post ("Pads", std::vector<juce::MidiMessage> (50, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
        controller->tick();
        controller.reset();
    }

    EXPECT_EQ (rig.input (10)->getNumMidiListeners(), 0);
    EXPECT_EQ (rig.input (11)->getNumMidiListeners(), 0);
}
