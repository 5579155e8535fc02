// The MIDI device paths under threads (compiled into the ThreadSanitizer run): an input port's
// thread delivering while the message thread registers and removes listeners, changes the thru
// output, switches the device and learns, and the audio thread empties the collector; an output
// device whose port is replaced and closed while the audio thread and a MIDI thread send to it.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiLearnerObject.h"
#include "control/MidiListener.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <set>
#include <thread>


namespace
{
    /** Counts its calls, and every call that comes while it is not registered. */
    class WatchedMidiListener final : public MidiListener
    {
    public:
        // Runs on the input port's thread. The flag is read first, before the listener can clear
        // it itself, so a violation means that the call began outside a registration.
        void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage&) override
        {
            if (! registered.load())
                violations.fetch_add (1);

            calls.fetch_add (1);

            // The listener leaves from inside its own callback, so the device has to allow removal
            // while it is delivering. The flag is cleared first, and the message thread then sees
            // this listener as free to be added again.
            if (removeItselfOnCall.load())
            {
                registered.store (false);
                source.removeMidiListener (this);
            }
        }

        std::atomic<bool> registered { false };
        std::atomic<bool> removeItselfOnCall { false };
        std::atomic<int> calls { 0 };
        std::atomic<int> violations { 0 };
    };

    class AnyMidiLearner final : public MidiLearnerObject
    {
    public:
        // Learning is stopped while midiLearned can still be called on this object; in the base
        // destructor the override would already be gone.
        ~AnyMidiLearner() override   { stopLearning(); }
        void midiLearned (const juce::MidiMessage&, int) override   { ++numLearned; }
        int numLearned = 0;
    };

    /** Runs a function over and over on a thread of its own until stopped. */
    class MidiTestLoopThread
    {
    public:
        explicit MidiTestLoopThread (std::function<void()> body)
            : thread ([this, b = std::move (body)] { while (! stop.load()) b(); })
        {
        }

        ~MidiTestLoopThread()   { finish(); }

        // May be called more than once: the destructor calls it again, and a joined thread is no
        // longer joinable. Once it returns, the body does not run again, so what the body wrote
        // can be read.
        void finish()
        {
            stop.store (true);

            if (thread.joinable())
                thread.join();
        }

    private:
        std::atomic<bool> stop { false };
        // Declared after the flag, because the thread starts as soon as it is constructed and
        // reads the flag at once.
        std::thread thread;
    };
}

TEST (MidiDeviceConcurrency, TheInputPathDeliversWhileListenersThruAndSwitchesChange)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray { "Synth", "Lights" });
    AudioEngine::Router router;
    MidiHandler handler (router, ports);
    handler.createDefaultDevices();
    auto input = handler.getInputDeviceList().getDevice (0);
    auto synth = handler.getOutputDeviceList().getDevice (0);
    auto lights = handler.getOutputDeviceList().getDevice (1);

    WatchedMidiListener listeners[4];
    // Remembers which of the two ways registered each listener, so that it is removed the same
    // way. Only the message thread uses it.
    bool addedThroughHandler[4] {};
    listeners[3].removeItselfOnCall = true;
    AnyMidiLearner learner;

    std::atomic<int> eventsInGraph { 0 };
    // Declared after the objects its body uses, so it is joined before they are destroyed, even
    // when an ASSERT leaves the test early. The buffer has no audio channels, and its MIDI storage
    // is reserved before the block so that a large burst need not make it grow.
    MidiTestLoopThread audio ([&]
    {
        juce::AudioBuffer<float> buffer (0, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);
        input->processBlock (buffer, midi);
        eventsInGraph.fetch_add (midi.getNumEvents());
        std::this_thread::yield();
    });

    const std::vector<juce::MidiMessage> burst { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90),
                                                 juce::MidiMessage::controllerEvent (1, 7, 10),
                                                 juce::MidiMessage::noteOff (1, 60) };
    // A fixed seed repeats the same sequence of choices. The number of rounds and the interleaving
    // of the threads still differ between runs.
    juce::Random random (1234);
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        // Posted before the changes of the same round, so that the delivery can overlap them.
        ports->post ("Keys", burst);

        const auto which = random.nextInt (4);
        auto& l = listeners[which];

        if (l.registered.load())
        {
            if (addedThroughHandler[which])
                handler.removeInputListener (&l, input->getDeviceId());
            else
                input->removeMidiListener (&l);

            // Cleared only after the removal has returned. A call still running during the removal
            // is allowed; one that begins later counts as a violation.
            l.registered = false;
        }
        else
        {
            // A self-removed listener may still be registered with the handler: ended first.
            handler.removeInputListener (&l, input->getDeviceId());
            addedThroughHandler[which] = random.nextBool();
            // Set before the registration, because the port thread may deliver before the add call
            // returns, and that call would otherwise be counted as a violation.
            l.registered = true;

            if (addedThroughHandler[which])
                handler.addInputListener (&l, input->getDeviceId());
            else
                input->addMidiListener (&l);
        }

        // Seven rounds visit each change once. Learning starts in round 5 and is stopped in round
        // 6, where the message loop also runs briefly. Case 3 moves the second output between its
        // port and no port while it may be the thru target.
        switch (round % 7)
        {
            case 0:  input->setThruDevice (synth, false); break;
            case 1:  input->setThruDevice (lights, false); break;
            case 2:  input->setThruDevice (nullptr, true); break;
            case 3:  lights->setHardwareIndex (lights->getHardwareIndex() == 1 ? -1 : 1); break;
            case 4:  input->setEnabled (! input->isEnabled()); break;
            case 5:  handler.addLearnerToAllInputs(); learner.startLearning (handler.getMidiLearnerSender(), round, nullptr); break;
            default: learner.stopLearning(); velunor::test::pumpFor (1); break;
        }
    }

    // Case 4 flips the switch every seventh round, so the loop may end with the input disabled.
    // Enabled again, it must take all three messages of the last burst.
    input->setEnabled (true);
    ASSERT_EQ (ports->send ("Keys", burst), 3);
    audio.finish();

    // Each listener is removed in both ways, since it may have come in by either or have left by
    // itself.
    for (auto& l : listeners)
    {
        handler.removeInputListener (&l, input->getDeviceId());
        input->removeMidiListener (&l);
        EXPECT_EQ (l.violations.load(), 0) << "a listener was called after its removal had returned";
    }

    learner.stopLearning();
    handler.removeLearnerFromAllInputs();

    int totalCalls = 0;
    for (auto& l : listeners)
        totalCalls += l.calls.load();

    // Without any call the check for violations would pass on nothing, so the test also demands
    // that messages reached the listeners, the graph and the thru output.
    EXPECT_GT (totalCalls, 0);
    EXPECT_GT (eventsInGraph.load(), 0);
    EXPECT_FALSE (ports->getWritten ("Synth").empty());
}

TEST (MidiDeviceConcurrency, AnOutputPortIsReplacedAndClosedWhileTheAudioAndAMidiThreadSend)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth", "Lights" });
    MidiOutputDevice device (ports, 0);

    // One message for each way into the device: the audio block, the queue and the direct send.
    // They differ in type and channel, so bytes mixed from two of them match none of the known
    // ones.
    const auto routed = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90);
    const auto queued = juce::MidiMessage::programChange (2, 3);
    const auto thru = juce::MidiMessage::controllerEvent (3, 64, 127);
    const std::set<std::vector<juce::uint8>> known { { routed.getRawData(), routed.getRawData() + routed.getRawDataSize() },
                                                     { queued.getRawData(), queued.getRawData() + queued.getRawDataSize() },
                                                     { thru.getRawData(), thru.getRawData() + thru.getRawDataSize() } };

    MidiTestLoopThread audio ([&]
    {
        juce::AudioBuffer<float> buffer (0, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        midi.addEvent (routed, 0);
        device.processBlock (buffer, midi);
        std::this_thread::yield();
    });

    MidiTestLoopThread midiThread ([&]
    {
        device.sendMessageNow (thru);
        std::this_thread::yield();
    });

    const auto end = juce::Time::getMillisecondCounter() + 2000;

    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        device.addMidiMessage (&queued);
        // Rounds go through port 0, port 1 and no port: round 4 gives 1, round 5 gives -1. The
        // port is thus replaced directly as well as closed and opened again.
        device.setHardwareIndex (round % 3 == 2 ? -1 : round % 3);
        juce::Thread::sleep (1);
    }

    // Both senders are joined before the device is closed, so nothing sends to it while the
    // written messages are read.
    audio.finish();
    midiThread.finish();
    device.close();

    for (const auto* port : { "Synth", "Lights" })
    {
        const auto written = ports->getWritten (port);
        EXPECT_FALSE (written.empty()) << port;

        // Messages sent while no port is open may be lost, so no total is checked, only that each
        // one written is whole.
        for (auto& w : written)
            ASSERT_EQ (known.count (w.bytes), 1u) << port << ": a message arrived torn";
    }
}
