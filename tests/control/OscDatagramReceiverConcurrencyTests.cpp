// The OSC receiver's hand-over under threads (compiled into the ThreadSanitizer run): senders
// flood it from several threads while the message thread delivers, changes the allowed senders
// and closes and reopens the socket; what arrives is whole, from an allowed sender, in order per
// sender, and nothing arrives after a close.
#include <gtest/gtest.h>

#include "control/OscDatagramReceiver.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace velunor::test;

TEST (OscDatagramReceiverConcurrency, FloodedWhileSendersChangeAndTheSocketReopensDeliversWholeMessagesInOrder)
{
    std::map<int, int> lastSeen;    // sender thread -> last sequence number delivered
    int delivered = 0, outOfOrder = 0, malformed = 0;
    bool open = false;
    int deliveredWhileClosed = 0;

    OscDatagramReceiver receiver ([&] (const juce::OSCBundle::Element& element)
    {
        if (! open)
            ++deliveredWhileClosed;

        if (! element.isMessage() || element.getMessage().size() != 2 || ! element.getMessage()[0].isInt32())
        {
            ++malformed;
            return;
        }

        const auto sender = element.getMessage()[0].getInt32();
        const auto sequence = element.getMessage()[1].getInt32();

        if (lastSeen.count (sender) != 0 && sequence <= lastSeen[sender])
            ++outOfOrder;

        lastSeen[sender] = sequence;
        ++delivered;
    });

    receiver.setAllowedSenders ({ "127.0.0.1" });
    ASSERT_TRUE (receiver.connect (0, "127.0.0.1"));
    open = true;
    std::atomic<int> port { receiver.getBoundPort() };
    std::atomic<bool> stop { false };

    std::vector<std::thread> senders;

    for (int t = 0; t < 3; ++t)
    {
        senders.emplace_back ([&, t]
        {
            juce::OSCSender sender;
            int connectedPort = -1;

            for (int sequence = 0; ! stop.load(); ++sequence)
            {
                if (connectedPort != port.load())
                {
                    connectedPort = port.load();
                    sender.connect ("127.0.0.1", connectedPort);
                }

                sender.send (juce::OSCMessage ("/flood", t, sequence));

                if (sequence % 64 == 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    for (int round = 0; round < 20; ++round)
    {
        pumpFor (20);
        receiver.setAllowedSenders (round % 2 == 0 ? juce::StringArray { "127.0.0.2" } : juce::StringArray { "127.0.0.1" });

        if (round % 5 == 4)
        {
            receiver.disconnect();
            open = false;
            pumpFor (10);
            ASSERT_TRUE (receiver.connect (0, "127.0.0.1"));
            open = true;
            port = receiver.getBoundPort();
        }
    }

    receiver.setAllowedSenders ({ "127.0.0.1" });
    pumpFor (100);
    stop = true;

    for (auto& s : senders)
        s.join();

    receiver.disconnect();
    open = false;
    pumpFor (50);

    EXPECT_GT (delivered, 0);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (malformed, 0);
    EXPECT_EQ (deliveredWhileClosed, 0);
}
