/*
 * Checks how one incoming MIDI message is caught for a learning object and handed back with the
 * tag it asked for. The first tests feed buffers straight into the sender under the real-time
 * guard; the later ones send through a handler's inputs, with the sender attached as a listener.
 * Catching and handing back are separate steps: the result arrives through the message loop, so a
 * test has to pump before it looks at what was learned. The learning objects here differ in what
 * they accept and simply record their results.
 */
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiLearnerObject.h"
#include "control/MidiLearnerSender.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <cstring>
#include <memory>
#include <vector>

using velunor::test::RealtimeGuard;

namespace
{
    /** Learns controllers only and records what it learned. */
    class ControllerLearner final : public MidiLearnerObject
    {
    public:
        // Ends learning while this class's overrides still exist; once the base destructor runs,
        // virtual calls no longer reach them.
        ~ControllerLearner() override { stopLearning(); }

        bool acceptsMessage (const juce::MidiMessage& m) const noexcept override { return m.isController(); }

        void midiLearned (const juce::MidiMessage& m, int tag) override
        {
            // Both lists grow together, so the same index in learned and tags belongs to one
            // delivery.
            learned.push_back (m);
            tags.push_back (tag);
        }

        std::vector<juce::MidiMessage> learned;
        std::vector<int> tags;
    };

    // Offers the messages as one block. Rising sample positions keep them in the order given,
    // which decides which one is learned.
    void offer (MidiLearnerSender& sender, std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        int position = 0;

        for (auto& m : messages)
            buffer.addEvent (m, position++);

        // Filling the buffer allocates, so the guard starts after it and covers learnFromBuffer
        // alone.
        RealtimeGuard guard;
        sender.learnFromBuffer (buffer);
    }

    bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        // Sizes are compared first, so memcmp can't read past the shorter message. Time stamps are
        // left out.
        return a.getRawDataSize() == b.getRawDataSize()
            && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
    }
}

TEST (MidiLearnerSender, OffersOnlySuitableMessages)
{
    using M = juce::MidiMessage;
    const juce::uint8 sysExData[] = { 0x7e, 0x7f, 0x06, 0x01 };

    struct Case
    {
        M message;
        bool offered;
    };

    // Channel messages and the start command are offered. Clock and active sensing are sent
    // repeatedly without anyone touching a control, so offering them would end a learn before the
    // intended message came.
    const Case cases[] = {
        { M::noteOn (1, 60, (juce::uint8) 100), true },
        { M::noteOff (16, 60), true },
        { M::controllerEvent (2, 7, 1), true },
        { M::programChange (3, 4), true },
        { M::pitchWheel (1, 100), true },
        { M::channelPressureChange (1, 3), true },
        { M (0xfa), true },                              // start
        { M (0xfe), false },                             // active sensing
        { M::midiClock(), false },
        { M::quarterFrame (1, 2), false },
        { M::fullFrame (1, 2, 3, 4, M::fps25), false },
        { M (0xff), false },
        { M::songPositionPointer (16), false },
        { M::createSysExMessage (sysExData, (int) sizeof (sysExData)), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.message.getDescription());
        // The filter is static and works on raw bytes, so it can be checked without a sender or a
        // learning object.
        EXPECT_EQ (MidiLearnerSender::isOffered (c.message.getRawData(), c.message.getRawDataSize()), c.offered);
    }
}

TEST (MidiLearnerSender, TheFirstAcceptedMessageIsLearned)
{
    MidiLearnerSender sender;
    ControllerLearner learner;
    juce::TextButton button ("Learn CC");

    EXPECT_FALSE (sender.isLearning());
    offer (sender, { juce::MidiMessage::controllerEvent (1, 1, 1) });   // idle: nothing happens

    // The button shows the waiting text while learning runs and gets its own caption back at the
    // end.
    learner.startLearning (sender, 7, &button);
    EXPECT_TRUE (sender.isLearning());
    EXPECT_TRUE (learner.isLearning());
    EXPECT_EQ (sender.getLearningObject(), &learner);
    EXPECT_EQ (sender.getLearningTag(), 7);
    EXPECT_EQ (button.getButtonText(), "Listening..");

    // Four candidates in one block: the sender filters out the clock, the learner refuses the
    // note, controller 21 is taken and 22 comes too late.
    offer (sender, { juce::MidiMessage::midiClock(), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1),
                     juce::MidiMessage::controllerEvent (4, 21, 99), juce::MidiMessage::controllerEvent (4, 22, 99) });
    // Offered before the message loop has run: a catch that is still to be handed back must not be
    // replaced by controller 23.
    offer (sender, { juce::MidiMessage::controllerEvent (5, 23, 1) });

    // The guarded call above doesn't deliver; midiLearned runs once the message loop is pumped.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! learner.learned.empty(); }));
    ASSERT_EQ (learner.learned.size(), 1u);
    EXPECT_TRUE (sameBytes (learner.learned[0], juce::MidiMessage::controllerEvent (4, 21, 99)));
    EXPECT_EQ (learner.tags[0], 7);
    EXPECT_FALSE (sender.isLearning());
    EXPECT_FALSE (learner.isLearning());
    EXPECT_EQ (button.getButtonText(), "Learn CC");

    // nothing more arrives once learning ended
    offer (sender, { juce::MidiMessage::controllerEvent (5, 24, 1) });
    EXPECT_FALSE (sender.isLearning());
    EXPECT_EQ (learner.learned.size(), 1u);
}

TEST (MidiLearnerSender, StoppingOrSwitchingEndsLearningWithoutAResult)
{
    MidiLearnerSender sender;
    ControllerLearner first, second;
    juce::TextButton firstButton ("First"), secondButton ("Second");

    first.startLearning (sender, 1, &firstButton);
    // A sender serves one learning object at a time, so starting the second ends the first and
    // restores its button without a result.
    second.startLearning (sender, 2, &secondButton);
    EXPECT_FALSE (first.isLearning());
    EXPECT_TRUE (second.isLearning());
    EXPECT_EQ (firstButton.getButtonText(), "First");
    EXPECT_EQ (secondButton.getButtonText(), "Listening..");

    offer (sender, { juce::MidiMessage::controllerEvent (1, 5, 5) });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! second.learned.empty(); }));
    EXPECT_TRUE (first.learned.empty());
    // The tag 2 shows that the result belongs to the second start and not to the one it replaced.
    EXPECT_EQ (second.tags, std::vector<int> { 2 });

    first.startLearning (sender, 1, &firstButton);
    first.stopLearning();
    EXPECT_FALSE (sender.isLearning());
    EXPECT_EQ (firstButton.getButtonText(), "First");

    offer (sender, { juce::MidiMessage::controllerEvent (1, 6, 6) });
    EXPECT_FALSE (sender.isLearning());

    // a learning object that goes away leaves the sender idle; a deleted button is not touched
    auto temporary = std::make_unique<ControllerLearner>();
    // The button is owned separately so that it can be deleted in the middle of learning, before
    // the learner and the sender are done with it.
    auto temporaryButton = std::make_unique<juce::TextButton> ("Temporary");
    temporary->startLearning (sender, 3, temporaryButton.get());
    temporaryButton.reset();
    // There is no pump after this offer, so the learner is deleted before any result could be
    // handed to it.
    offer (sender, { juce::MidiMessage::controllerEvent (1, 7, 7) });
    temporary.reset();
    EXPECT_FALSE (sender.isLearning());
    offer (sender, { juce::MidiMessage::controllerEvent (1, 8, 8) });

    // a sender that goes away leaves its object idle
    ControllerLearner orphan;
    {
        // The inner scope destroys the sender while the object is still learning from it. A null
        // button is a valid choice.
        MidiLearnerSender shortLived;
        orphan.startLearning (shortLived, 4, nullptr);
        EXPECT_TRUE (orphan.isLearning());
    }
    EXPECT_FALSE (orphan.isLearning());
    // Stopping again with the sender already gone must do nothing.
    orphan.stopLearning();
}

//==============================================================================
namespace
{
    /** Learns notes only and records what it learned. */
    class NoteLearnerForInputs final : public MidiLearnerObject
    {
    public:
        ~NoteLearnerForInputs() override { stopLearning(); }

        // Note-offs count as well, which the later test uses to end its second learn.
        bool acceptsMessage (const juce::MidiMessage& m) const noexcept override { return m.isNoteOnOrOff(); }

        void midiLearned (const juce::MidiMessage& m, int tag) override
        {
            learned.push_back (m);
            tags.push_back (tag);
        }

        std::vector<juce::MidiMessage> learned;
        std::vector<int> tags;
    };

    /** Takes whatever the sender offers first. */
    class AnyMessageLearner final : public MidiLearnerObject
    {
    public:
        // acceptsMessage is left to the base class, so nothing is refused on this side. A clock
        // byte that isn't learned was therefore stopped by the sender's own filter.
        void midiLearned (const juce::MidiMessage& m, int tag) override
        {
            learned.push_back (m);
            tags.push_back (tag);
        }

        std::vector<juce::MidiMessage> learned;
        std::vector<int> tags;
    };

    // Two inputs and no outputs. The handler is built from the router and the ports, so both are
    // declared before it, and its devices exist once createDefaultDevices has run.
    struct LearningFromInputs
    {
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys", "Pads" },
                                                                                                                juce::StringArray {});
        AudioEngine::Router router;
        MidiHandler handler { router, ports };

        LearningFromInputs()   { handler.createDefaultDevices(); }
    };
}

TEST (MidiLearnerSender, AClockByteThenANoteFromAnInputTeachesTheNote)
{
    LearningFromInputs rig;
    AnyMessageLearner learner;
    juce::TextButton button ("Learn Trigger");
    auto& sender = rig.handler.getMidiLearnerSender();

    // Attaches the sender to the inputs. Delivery takes it off again, so this call is repeated
    // before each new learn.
    rig.handler.addLearnerToAllInputs();
    learner.startLearning (sender, 5, &button);
    EXPECT_EQ (button.getButtonText(), "Listening..");

    const auto note = juce::MidiMessage::noteOn (3, 67, (juce::uint8) 99);
    // The clock is delivered to the input, as the count of 1 shows, yet leaves learning running
    // for the note.
    ASSERT_EQ (rig.ports->send ("Pads", { juce::MidiMessage::midiClock() }), 1);
    ASSERT_EQ (rig.ports->send ("Pads", { note }), 1);

    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! learner.learned.empty(); }));
    ASSERT_EQ (learner.learned.size(), 1u);
    EXPECT_TRUE (sameBytes (learner.learned[0], note));
    EXPECT_EQ (learner.tags[0], 5);
    EXPECT_EQ (button.getButtonText(), "Learn Trigger");
    EXPECT_FALSE (sender.isLearning());

    for (int i = 0; i < rig.handler.getInputDeviceList().getNumDevices(); ++i)
        EXPECT_EQ (rig.handler.getInputDeviceList().getDevice (i)->getNumMidiListeners(), 0)
            << "the handler takes the sender off the inputs once it delivered";
}

TEST (MidiLearnerSender, OnlyAMessageAcceptedDuringThisLearnIsHandedBack)
{
    LearningFromInputs rig;
    NoteLearnerForInputs learner;
    auto& sender = rig.handler.getMidiLearnerSender();

    rig.handler.addLearnerToAllInputs();
    learner.startLearning (sender, 1, nullptr);
    rig.ports->send ("Keys", { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1) });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return learner.learned.size() == 1; }));

    // Learning again: refused and unsuitable messages hand back nothing, neither the older
    // message nor an empty one; learning goes on until a note comes.
    rig.handler.addLearnerToAllInputs();
    // The new tag tells the results apart: anything still carrying tag 1 would come from the
    // earlier learn.
    learner.startLearning (sender, 2, nullptr);
    // The controller passes the sender's filter but is refused by the learner; the other two don't
    // get past the filter.
    rig.ports->send ("Keys", { juce::MidiMessage::controllerEvent (1, 7, 1), juce::MidiMessage (0xfe),
                               juce::MidiMessage::midiClock() });
    // No result is expected, so there is no condition to wait for. Running what was posted gives a
    // wrong hand-back its chance to show up.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (learner.learned.size(), 1u);
    EXPECT_TRUE (sender.isLearning());

    // Sent on the other input, so this also shows that the sender listens to both.
    rig.ports->send ("Pads", { juce::MidiMessage::noteOff (2, 62) });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return learner.learned.size() == 2; }));
    EXPECT_EQ (learner.learned[1].getNoteNumber(), 62);
    EXPECT_EQ (learner.tags[1], 2);

    // Stopped before anything suitable came: nothing at all.
    rig.handler.addLearnerToAllInputs();
    learner.startLearning (sender, 3, nullptr);
    learner.stopLearning();
    // This note would have been accepted if learning were still on.
    rig.ports->send ("Keys", { juce::MidiMessage::noteOn (1, 61, (juce::uint8) 1) });
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (learner.learned.size(), 2u);
}
