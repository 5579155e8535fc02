// The OSC remote control as a client on the same machine sees it: a real socket pair on
// loopback, the program's model, its cue lists and a command manager; the dispatcher's edge
// cases as a table; who may send, when the interface acts, and what a loaded project may do.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/GlobalOscController.h"
#include "control/OscTestPackets.h"
#include "cues/CueTestHelpers.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/ApiController.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/ModelRootFixture.h"
#include "rig/ScopedCommandManager.h"
#include "rig/TestAppContext.h"
#include "ui/plugins/PluginWindowManager.h"
#include "model/TempoRangeCases.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <vector>

using namespace velunor::test;

namespace
{
    /** A remote-control client: sends from one socket, hears replies on another. */
    class OscRemoteClient final : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
    public:
        // Port 0 lets the system pick a free port, which getReplyPort() then reads from the bound
        // socket. The listener is registered before the receiver starts on that socket, so a reply
        // that comes at once still reaches it.
        OscRemoteClient()
        {
            replySocket.bindToPort (0, "127.0.0.1");
            receiver.addListener (this);
            receiver.connectToSocket (replySocket);
        }

        // Disconnecting first stops the receiver's thread, so no callback can be running when the
        // listener is removed and the reply list goes away.
        ~OscRemoteClient() override
        {
            receiver.disconnect();
            receiver.removeListener (this);
        }

        int getReplyPort() const    { return replySocket.getBoundPort(); }

        // Must come before any send. The port is kept as well as handed to the sender, because
        // sendRaw() writes through a socket of its own. Call it again whenever the receiver has
        // closed and reopened, since the system may then pick another port.
        void connectTo (int port)
        {
            remotePort = port;
            sender.connect ("127.0.0.1", port);
        }

        // A fatal assertion in a helper ends only the helper, not the test that called it. Success
        // means the datagram was handed to the network, not that the controller has read it;
        // handledAllSent() waits for that.
        void send (const juce::OSCMessage& message)    { ASSERT_TRUE (sender.send (message)); }
        void sendBundle (const juce::OSCBundle& bundle)  { ASSERT_TRUE (sender.send (bundle)); }

        // Sends bytes as they are, for packets juce::OSCSender would never build. They come from a
        // different source port than send() uses, but from the same loopback address.
        void sendRaw (const void* data, size_t size)
        {
            juce::DatagramSocket raw (false);
            raw.bindToPort (0, "127.0.0.1");
            ASSERT_EQ (raw.write ("127.0.0.1", remotePort, data, (int) size), (int) size);
        }

        /** Waits (pumping the message loop) until at least n replies are there; takes them all. */
        std::vector<juce::OSCMessage> takeReplies (size_t n, int timeoutMs = 3000)
        {
            // The condition takes the lock on each check and lets go of it in between, so replies
            // can arrive while the loop is pumped. With n = 0 it holds at once, so takeReplies (0,
            // 0) takes just what has already arrived, either to discard it or to show that nothing
            // came. After a timeout fewer than n may be returned, so callers check the size.
            pumpUntil ([&] { const juce::ScopedLock sl (lock); return replies.size() >= n; }, timeoutMs);
            const juce::ScopedLock sl (lock);
            std::vector<juce::OSCMessage> taken;
            taken.swap (replies);
            return taken;
        }

    private:
        // The realtime callback runs on the receiver's own thread, so replies are collected even
        // while the message loop is not pumped, and the list needs the lock.
        void oscMessageReceived (const juce::OSCMessage& message) override
        {
            const juce::ScopedLock sl (lock);
            replies.push_back (message);
        }

        // The receiver uses this socket without owning it. Declared first, the socket is destroyed
        // last and outlives the receiver.
        juce::DatagramSocket replySocket { false };
        juce::OSCReceiver receiver;
        juce::OSCSender sender;
        int remotePort = 0;
        juce::CriticalSection lock;
        std::vector<juce::OSCMessage> replies;
    };

    /** Three commands: one of the category Project, two of General; each run is counted. */
    class OscCountedCommands final : public juce::ApplicationCommandTarget
    {
    public:
        enum { save = 0x7001, alpha = 0x7002, beta = 0x7003 };

        juce::ApplicationCommandTarget* getNextCommandTarget() override    { return nullptr; }

        void getAllCommands (juce::Array<juce::CommandID>& ids) override   { ids.addArray ({ save, alpha, beta }); }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            // Name and category together form the address a client uses: "Save" in "Project"
            // answers to "/Command/Project/Save". An id missing from the map makes at() throw.
            const std::map<int, std::pair<const char*, const char*>> names {
                { save, { "Save", "Project" } }, { alpha, { "Alpha", "General" } }, { beta, { "Beta", "General" } } };
            info.setInfo (names.at (id).first, {}, names.at (id).second, 0);
        }

        // Returning true tells the command manager that the command was handled. The map gains an
        // entry on the first run of an id, so it stays empty as long as nothing runs and no test
        // has read it with [].
        bool perform (const InvocationInfo& info) override
        {
            ++runs[info.commandID];
            return true;
        }

        std::map<int, int> runs;
    };

    /** The model interface with a processing load the test sets, recording view-set recalls. */
    struct OscLoadApi final : public ApiController
    {
        using ApiController::ApiController;
        double getProcessingLoad() const override    { return load; }
        // Only notes the index and recalls nothing, so a test can ask for view set 5 or 7 without
        // such a view set existing.
        void recallViewSet (int index) override      { viewSetsRecalled.add (index); }
        // A fraction of one: 0.256 is reported to the client as 26 percent.
        double load = 0.0;
        juce::Array<int> viewSetsRecalled;
    };

    /** A listener of the receiver as a cue list is one: it counts what reaches it. */
    struct OscTriggerRecorder final : public GlobalOscController::OscListener
    {
        void oscMessageReceived (const juce::OSCMessage& message) override    { addresses.add (message.getAddressPattern().toString()); }
        juce::StringArray addresses;
    };

    /** The program's model with the remote control on, replying to the client. */
    struct OscRemoteRig : ScopedCommandManager,
                          ModelRootFixture<OscLoadApi>
    {
        /** With a user interface the model has its global snapshot list before the remote
            control is switched on, as in the program. */
        explicit OscRemoteRig (bool withUserInterface = false)
        {
            if (withUserInterface)
                ui = std::make_unique<UiComponent> (model.get());

            model->getContext().commandManager = &commands;
            // The target is registered before refreshCommandList() is called, so the three
            // commands are already in the manager when the controller refreshes its list.
            commands.registerAllCommandsForTarget (&commandTarget);
            commands.setFirstCommandTarget (&commandTarget);
            osc().refreshCommandList();
            // Input port 0 lets the system choose, so tests running side by side do not compete
            // for a port. The number is known only once the receiver is open, which is why the
            // client connects after setEnabled().
            osc().setConnection ("127.0.0.1", 0, client.getReplyPort());
            osc().setEnabled (true);
            client.connectTo (osc().getBoundInputPort());
        }

        ~OscRemoteRig()
        {
            // Lets messages already posted run while the model and the interface still exist. The
            // cues go next, then the user interface, which was built on the model and has to be
            // gone before the base class releases it.
            pumpFor (20);
            model->getCueListManager()->clear();
            ui = nullptr;
        }

        GlobalOscController& osc()    { return *model->getGlobalOscController(); }
        double tempo() const          { return model->getAudioCore()->getGraphProcessor().getTempo(); }

        /** Waits until the controller has handled everything the client sent so far: a marker
            sent last, to an address nothing answers, reaches a trigger listener, which hears each
            message after the controller has handled it. For a check that something did not
            happen. */
        bool handledAllSent()
        {
            // The marker leaves through the same sender as send() and sendBundle(), so it queues
            // behind their messages. The listener is taken off again even after a timeout, since
            // the marker object ends with this function. A false result means the marker was never
            // heard, so callers assert on it before they trust that nothing happened.
            OscTriggerRecorder marker;
            osc().addOscListener (&marker);
            client.send (juce::OSCMessage (juce::OSCAddressPattern ("/Test/Marker")));
            const bool heard = pumpUntil ([&marker] { return marker.addresses.contains ("/Test/Marker"); });
            osc().removeOscListener (&marker);
            return heard;
        }

        OscCountedCommands commandTarget;
        OscRemoteClient client;
        std::unique_ptr<UiComponent> ui;
    };

    /** The replies to that address, in order. */
    std::vector<juce::OSCMessage> repliesTo (const std::vector<juce::OSCMessage>& messages, const char* address)
    {
        std::vector<juce::OSCMessage> found;

        for (auto& m : messages)
            if (m.getAddressPattern().toString() == address)
                found.push_back (m);

        return found;
    }

    // The C++ type of each argument sets its OSC type: 2 becomes an int32, 2.0f a float32,
    // juce::String a string. The cases depend on that difference, so their literals should not be
    // changed from one type to the other.
    juce::OSCMessage oscMessage (const char* address, std::initializer_list<juce::OSCArgument> arguments = {})
    {
        juce::OSCMessage message { juce::OSCAddressPattern (address) };

        for (auto& argument : arguments)
            message.addArgument (argument);

        return message;
    }

    juce::StringArray addressesOf (const std::vector<juce::OSCMessage>& messages)
    {
        juce::StringArray addresses;

        for (auto& m : messages)
            addresses.add (m.getAddressPattern().toString());

        return addresses;
    }
}

//==============================================================================
TEST (GlobalOscController, CueRecallsFromALoopbackClientFireExactlyTheNamedCueAndReplyWithTheCues)
{
    OscRemoteRig rig;
    auto& cues = *rig.model->getCueListManager();
    auto& selected = *cues.addCueList();
    selected.setListNumber ("1");
    auto& second = *cues.addCueList();
    second.setListNumber ("2");

    // The keys are "list/cue". The cases name the cue they expect by this key, and the part after
    // the slash is the cue name that the reply must carry.
    std::map<juce::String, CountingCue*> cue {
        { "1/1", addCountingCue (selected, "1") }, { "1/2", addCountingCue (selected, "2") }, { "1/3", addCountingCue (selected, "3") },
        { "2/1", addCountingCue (second, "1") }, { "2/1.5", addCountingCue (second, "1.5") } };

    // Adds up the starts of all five cues, so a wrong cue that fires, or a second one beside the
    // right one, changes the total.
    const auto totalStarts = [&] { int n = 0; for (auto& c : cue) n += c.second->startActions; return n; };
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // What fires nothing is answered with why ("/CueLists/NotFound") and logged.
    struct Case { const char* name; juce::OSCMessage message; const char* fires; const char* why; };
    // The cases run in order on the same lists. GO without an argument reaches 1/1 because the two
    // recalls before it touched only list 2; a case put ahead of it that moves list 1 on would
    // change what it fires. The text in why only has to be part of the reply and of the log.
    const Case cases[] {
        { "list int, cue float", oscMessage ("/Cue/Recall", { 2, 1.5f }), "2/1.5", nullptr },
        { "a whole float is its integer text", oscMessage ("/Cue/Recall", { 2, 1.0f }), "2/1", nullptr },
        { "no argument: GO on the selected list", oscMessage ("/Cue/Recall"), "1/1", nullptr },
        { "a client's prefix", oscMessage ("/page1/Cue/Recall", { juce::String ("3") }), "1/3", nullptr },
        { "list and cue as text", oscMessage ("/Cue/Recall/", { juce::String ("2"), juce::String ("1.5") }), "2/1.5", nullptr },
        { "no such cue in the selected list", oscMessage ("/Cue/Recall", { juce::String ("9") }), nullptr,
          "No cue is numbered \"9\" in the selected cue list \"1\"" },
        { "no such list", oscMessage ("/Cue/Recall", { 7, 1 }), nullptr, "No cue list is numbered \"7\"; a list's number is typed in its settings" },
        { "a float list number names no list", oscMessage ("/Cue/Recall", { 1.0f, 1 }), nullptr, "No cue list was named" },
        { "three arguments", oscMessage ("/Cue/Recall", { 2, 1, 1 }), nullptr, "at most two arguments" },
        { "a cue number that is no number", oscMessage ("/Cue/Recall", { nan }), nullptr, "The cue number is an int32, float32 or string" },
        { "a text over the limit", oscMessage ("/Cue/Recall", { juce::String().paddedRight ('1', 300) }), nullptr, "The cue number is" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Start counts are never reset between cases, so each case is judged by how far they rise.
        const auto before = totalStarts();
        const auto expectedBefore = c.fires != nullptr ? (int) cue[c.fires]->startActions : 0;

        rig.client.send (c.message);

        // The cue tick starts what a recall asked for and hands it to the message thread: two
        // more passes, then the message thread's turn.
        const auto tickedTwice = [&cues]
        {
            // Two passes are needed because one may already be under way when the count is read:
            // from 10 it waits for 12, so at least one pass ran in full after the recall was
            // handled. The posted messages are pumped last, since that is where the start is
            // carried out.
            const auto passes = cues.getNumTickPasses();
            return pumpUntil ([&] { return cues.getNumTickPasses() >= passes + 2; }) && pumpPostedMessages();
        };

        if (c.fires == nullptr)
        {
            // The order gives the unchanged count its meaning: first the message is known to be
            // handled, then the tick has had its chance to start something, and only then are the
            // starts compared.
            ASSERT_TRUE (rig.handledAllSent());
            ASSERT_TRUE (tickedTwice());
            EXPECT_EQ (totalStarts(), before);

            const auto replies = rig.client.takeReplies (1);
            ASSERT_EQ (replies.size(), 1u);
            EXPECT_EQ (replies[0].getAddressPattern().toString(), "/CueLists/NotFound");
            EXPECT_TRUE (replies[0][0].getString().contains (c.why)) << replies[0][0].getString();
            EXPECT_TRUE (CapturingLogger::current().contains (c.why));
            continue;
        }

        // Waits for the first start, then goes through the marker and two more ticks before
        // counting, so that a second start arriving late would still be seen.
        ASSERT_TRUE (pumpUntil ([&] { return totalStarts() > before; }));
        ASSERT_TRUE (rig.handledAllSent());
        ASSERT_TRUE (tickedTwice());
        EXPECT_EQ (totalStarts(), before + 1) << "exactly one cue fires";
        EXPECT_EQ ((int) cue[c.fires]->startActions, expectedBefore + 1);

        // Each change of the cue lists is answered with the next cue of the selected list, then
        // the cue fired last.
        pumpFor (50);
        // How many changes one recall causes is not fixed, so the test asks for at least one pair
        // and an even number of replies. An odd number would mean that half a pair was missing.
        const auto replies = rig.client.takeReplies (2);
        ASSERT_GE (replies.size(), 2u);
        ASSERT_EQ (replies.size() % 2, 0u);

        for (size_t i = 0; i < replies.size(); i += 2)
        {
            EXPECT_EQ (replies[i].getAddressPattern().toString(), "/CueLists/NextCue");
            EXPECT_EQ (replies[i + 1].getAddressPattern().toString(), "/CueLists/ActiveCue");
        }

        // Only the last pair describes the final state. For "2/1.5" the active cue must be "1.5",
        // the text after the slash, and the reply just before it must name the cue the model now
        // gives as next.
        EXPECT_EQ (replies.back()[0].getString(), juce::String (c.fires).fromFirstOccurrenceOf ("/", false, false));
        EXPECT_EQ (replies[replies.size() - 2][0].getString(), rig.api.getNextCueName());
    }
}

TEST (GlobalOscController, GlobalSnapshotsAreRecalledByIndexRoundedFloatOrNameAddedAndListed)
{
    OscRemoteRig rig (true);
    auto& list = *rig.model->getGlobalSnapshotList();

    for (auto* name : { "A", "B", "C", "D", "E" })
        rig.api.newGlobalSnapshot (name);

    ASSERT_EQ (list.getNumSnapshots(), 5);
    ASSERT_TRUE (pumpPostedMessages());
    // Discards what arrived while the five snapshots were being made, so that the replies counted
    // below belong to the cases.
    rig.client.takeReplies (0, 0);

    struct Case { const char* name; juce::OSCMessage message; const char* recalled; };
    // Indexes count from 0, so 2 is "C" and 4 is "E". Each successful case names a different
    // snapshot from the one before it; the wait below ends as soon as the active snapshot has the
    // expected name, and a repeated name would end it before the message had done anything.
    const Case cases[] {
        { "int 0 is the first", oscMessage ("/GlobalSnapshots/Recall", { 0 }), "A" },
        { "float 2.5 rounds to 2", oscMessage ("/GlobalSnapshots/Recall", { 2.5f }), "C" },
        { "float 3.5 rounds to 4", oscMessage ("/GlobalSnapshots/Recall", { 3.5f }), "E" },
        { "by name, with a prefix", oscMessage ("/x/GlobalSnapshots/Recall", { juce::String ("B") }), "B" },
        { "an incoming Recalled recalls too", oscMessage ("/GlobalSnapshots/Recalled", { juce::String ("D") }), "D" },
        { "two arguments", oscMessage ("/GlobalSnapshots/Recall", { 1, 2 }), nullptr },
        { "a negative index", oscMessage ("/GlobalSnapshots/Recall", { -1 }), nullptr },
        { "past the end", oscMessage ("/GlobalSnapshots/Recall", { 99 }), nullptr },
        { "not a number", oscMessage ("/GlobalSnapshots/Recall", { std::numeric_limits<float>::quiet_NaN() }), nullptr },
        { "a name no snapshot has", oscMessage ("/GlobalSnapshots/Recall", { juce::String ("Z") }), nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The refused cases come last, so for them this is "D", left active by the last recall
        // that worked, and it must still be active afterwards.
        auto* before = list.getActiveSnapshot();
        rig.client.send (c.message);

        if (c.recalled == nullptr)
        {
            ASSERT_TRUE (rig.handledAllSent());
            EXPECT_EQ (list.getActiveSnapshot(), before);
            EXPECT_TRUE (repliesTo (rig.client.takeReplies (0, 0), "/GlobalSnapshots/Recalled").empty());
            continue;
        }

        // The null check is needed for the first case, before which no snapshot has been recalled.
        // The short pump after it gives a surplus reply time to arrive, so that the count of
        // exactly one means something.
        ASSERT_TRUE (pumpUntil ([&] { return list.getActiveSnapshot() != nullptr && list.getActiveSnapshot()->getName() == c.recalled; }));
        pumpFor (30);
        const auto recalled = repliesTo (rig.client.takeReplies (1), "/GlobalSnapshots/Recalled");
        ASSERT_EQ (recalled.size(), 1u);
        EXPECT_EQ (recalled[0][0].getString(), c.recalled);
        EXPECT_EQ (recalled[0][1].getInt32(), list.indexOf (list.getActiveSnapshot()));
    }

    // Added without a name: the next default name, no question asked; then the whole list.
    rig.client.send (oscMessage ("/GlobalSnapshots/Add"));
    // The default name counts from one and the index from zero: the sixth snapshot is "Snapshot 6"
    // at index 5.
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumSnapshots() == 6; }));
    pumpFor (30);
    const auto added = repliesTo (rig.client.takeReplies (1), "/GlobalSnapshots/Added");
    ASSERT_EQ (added.size(), 1u);
    EXPECT_EQ (added[0][0].getString(), "Snapshot 6");
    EXPECT_EQ (added[0][1].getInt32(), 5);

    rig.client.send (oscMessage ("/GlobalSnapshots/Refresh"));
    const auto names = repliesTo (rig.client.takeReplies (6), "/GlobalSnapshots/Name");
    ASSERT_EQ (names.size(), 6u);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (names[(size_t) i][0].getString(), list.getSnapshot (i)->getName());
        EXPECT_EQ (names[(size_t) i][1].getInt32(), i);
        // OSC carries the id as a signed int32. Casting it back to unsigned restores ids above
        // 2147483647, which arrive as negative numbers.
        EXPECT_EQ ((juce::uint32) names[(size_t) i][2].getInt32(), list.getSnapshot (i)->getId());
    }
}

TEST (GlobalOscController, StatusPollCommandsAndTempoAnswerAndActOnlyOnValidArguments)
{
    OscRemoteRig rig;

    // Load: nothing while it is 0, whole percent otherwise.
    rig.client.send (oscMessage ("/StatusPoll"));
    ASSERT_TRUE (rig.handledAllSent());
    EXPECT_TRUE (rig.client.takeReplies (0, 0).empty());

    // 0.256 is 25.6 percent, rounded to 26 and sent as a float32.
    rig.api.load = 0.256;
    rig.client.send (oscMessage ("/StatusPoll"));
    auto load = rig.client.takeReplies (1);
    ASSERT_EQ (load.size(), 1u);
    EXPECT_EQ (load[0].getAddressPattern().toString(), "/DSPmeter");
    EXPECT_EQ (load[0][0].getFloat32(), 26.0f);

    // A wildcard runs the first matching command only; a full address exactly that command.
    auto& runs = rig.commandTarget.runs;
    // Alpha and Beta both match the pattern, and Alpha is the one listed first. That Beta did not
    // run as well shows below, where its own full address brings its count to 1 and not 2.
    rig.client.send (oscMessage ("/Command/General/*"));
    ASSERT_TRUE (pumpUntil ([&] { return runs[OscCountedCommands::alpha] == 1; }));
    rig.client.send (oscMessage ("/Command/General/Beta", { 1 }));
    ASSERT_TRUE (pumpUntil ([&] { return runs[OscCountedCommands::beta] == 1; }));
    rig.client.send (oscMessage ("/Command/Nothing/There"));
    // The marker makes sure the unknown command has been handled before the counts are read, so
    // that they cover all three messages.
    ASSERT_TRUE (rig.handledAllSent());
    EXPECT_EQ (runs[OscCountedCommands::alpha], 1);
    EXPECT_EQ (runs[OscCountedCommands::beta], 1);
    EXPECT_EQ (runs[OscCountedCommands::save], 0);

    // Every message of a bundle, nested ones too, is handled in order.
    juce::OSCBundle inner;
    inner.addElement (oscMessage ("/Command/Project/Save"));
    juce::OSCBundle bundle;
    bundle.addElement (oscMessage ("/Command/General/Beta"));
    bundle.addElement (inner);
    rig.client.sendBundle (bundle);
    // Save sits in the inner bundle, behind Beta in the outer one. Once Save has run, Beta must
    // already stand at 2 without any further wait, which shows the order.
    ASSERT_TRUE (pumpUntil ([&] { return runs[OscCountedCommands::save] == 1; }));
    EXPECT_EQ (runs[OscCountedCommands::beta], 2);

    // Tempo: whole and fractional beats per minute, each answered with the tempo; anything else
    // leaves it.
    struct Case { juce::String name; juce::OSCArgument argument; bool taken; double tempo; };
    // The last field is the tempo expected after the case. A refused value repeats the tempo of
    // the case before it, so 0, 5000 and the text all leave 140, and the appended range cases take
    // it from cases.back() in the same way. Inserting or moving a case therefore changes what its
    // refused neighbours must expect.
    std::vector<Case> cases {
        { "int", 140, true, 140.0 },
        { "zero", 0, false, 140.0 },
        { "int out of range", 5000, false, 140.0 },
        { "text", juce::String ("120"), false, 140.0 },
    };

    // The tempo range, as float32 arguments.
    for (const auto& c : velunor::test::tempoRangeCases())
        if (! std::isnan (c.value))
            cases.push_back ({ juce::String ("float ") + c.text, (float) c.value, c.accepted,
                               c.accepted ? c.value : cases.back().tempo });

    // Clears replies left from the commands above, so that the first accepted tempo finds its own
    // two replies at the front.
    rig.client.takeReplies (0, 0);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.client.send (oscMessage ("/Transport/Tempo", { c.argument }));

        if (! c.taken)
        {
            ASSERT_TRUE (rig.handledAllSent());
            EXPECT_EQ (rig.tempo(), c.tempo);
            continue;
        }

        // The comparison is exact, so an accepted value has to come back unchanged after its trip
        // as a float32.
        ASSERT_TRUE (pumpUntil ([&] { return rig.tempo() == c.tempo; }));
        const auto replies = rig.client.takeReplies (2);
        ASSERT_GE (replies.size(), 2u);
        EXPECT_EQ (addressesOf (replies)[0], "/Transport/Tempo");
        EXPECT_EQ (addressesOf (replies)[1], "/Velunor/TempoChange");
        EXPECT_EQ (replies[1][0].getFloat32(), (float) c.tempo);
    }
}

TEST (GlobalOscController, ViewSetsAreRecalledByArgumentOrTheAddressesTrailingNumber)
{
    OscRemoteRig rig;

    struct Case { const char* name; juce::OSCMessage message; int recalled; };
    // An expected value of -1 means that nothing may be recalled. A single int or float argument
    // wins over the number in the address, while two arguments leave the decision to the address.
    // A single text is refused outright: it does not fall back on the 5 that ends its address.
    const Case cases[] {
        { "the trailing number", oscMessage ("/ViewSets/Recall/5"), 5 },
        { "no number: the first", oscMessage ("/ViewSets/Recall"), 0 },
        { "an int before the address", oscMessage ("/ViewSets/Recall/5", { 2 }), 2 },
        { "a float rounded half to even", oscMessage ("/ViewSets/Recall", { 2.5f }), 2 },
        { "two arguments: the address", oscMessage ("/ViewSets/Recall/7", { 1, 1 }), 7 },
        { "a text", oscMessage ("/ViewSets/Recall/5", { juce::String ("5") }), -1 },
        { "a negative number", oscMessage ("/ViewSets/Recall/-3"), -1 },
        { "a negative int", oscMessage ("/ViewSets/Recall", { -2 }), -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each case, so that the comparison with a one-element array also fails if the
        // index was recalled twice by then.
        rig.api.viewSetsRecalled.clear();
        rig.client.send (c.message);

        if (c.recalled < 0)
        {
            ASSERT_TRUE (rig.handledAllSent());
            EXPECT_TRUE (rig.api.viewSetsRecalled.isEmpty());
            continue;
        }

        ASSERT_TRUE (pumpUntil ([&] { return ! rig.api.viewSetsRecalled.isEmpty(); }));
        EXPECT_EQ (rig.api.viewSetsRecalled, juce::Array<int> { c.recalled });
    }

    // Without view sets a refresh answers nothing.
    rig.client.send (oscMessage ("/ViewSets/Refresh"));
    ASSERT_TRUE (rig.handledAllSent());
    EXPECT_TRUE (rig.client.takeReplies (0, 0).empty());
}

TEST (GlobalOscController, ARefreshNamesEveryViewSetWithItsIndex)
{
    OscRemoteRig rig (true);
    auto& windows = *rig.model->getPluginWindowManager();
    ASSERT_EQ (windows.getNumViewSets(), 1) << "the main content starts with one view set";
    windows.addViewSet ("Keys");
    windows.addViewSet ("Vocals");

    rig.client.send (oscMessage ("/ViewSets/Refresh"));
    // One view set from the main content and the two added here make three, and the replies must
    // come in index order.
    const auto replies = rig.client.takeReplies (3);
    ASSERT_EQ (replies.size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (replies[(size_t) i].getAddressPattern().toString(), "/ViewSets/Update");
        EXPECT_EQ (replies[(size_t) i][0].getString(), windows.getViewSet (i)->getName());
        EXPECT_EQ (replies[(size_t) i][1].getInt32(), i);
    }
}

TEST (GlobalOscController, ChainsAreSelectedByTheirNumberFromOneOrByName)
{
    OscRemoteRig rig;
    // Declared after the rig, so it is destroyed before the model it was built on.
    UiComponent ui (rig.model.get());
    auto& chains = *rig.model->getProcessorManager()->getChainManager();
    const auto drums = chains.createChain ("Drums", false, {}, false, nullptr)->getProcessorId();
    const auto vox = chains.createChain ("Vox", false, {}, false, nullptr)->getProcessorId();
    auto& selection = rig.model->getPluginWindowManager()->getSelectionSet();

    // The last field is the processor id that must be selected after the case; a refused case
    // expects the selection of the one before it. Chain numbers start at 1, unlike the indexes of
    // snapshots and view sets, so 0 names no chain. Arguments after the first are ignored.
    struct Case { const char* name; juce::OSCMessage message; int selected; };
    const Case cases[] {
        { "number 1 is the first chain", oscMessage ("/Chains/Select", { 1 }), drums },
        { "by name", oscMessage ("/Chains/Select", { juce::String ("Vox") }), vox },
        { "number 0 names no chain", oscMessage ("/Chains/Select", { 0 }), vox },
        { "a name no chain has", oscMessage ("/Chains/Select", { juce::String ("Bass") }), vox },
        { "number 2 with a prefix", oscMessage ("/desk/Chains/Select", { 2 }), vox },
        { "back to the first", oscMessage ("/Chains/Select", { 1, juce::String ("ignored") }), drums },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.client.send (c.message);
        EXPECT_TRUE (pumpUntil ([&] { return selection.getNumSelected() == 1 && selection.isSelected ((unsigned int) c.selected); }, 1000));
    }

}

TEST (GlobalOscController, NextAndPreviousChainStepTheSelectionThroughThePluginWindowCommands)
{
    OscRemoteRig rig (true);
    // Stepping the selection goes through commands of the user interface, so it has to be
    // registered and made the first target. The rig's own target has no next one, so a search
    // starting there would not lead to the interface.
    rig.commands.registerAllCommandsForTarget (rig.ui.get());
    rig.commands.setFirstCommandTarget (rig.ui.get());

    auto& chains = *rig.model->getProcessorManager()->getChainManager();
    const auto drums = chains.createChain ("Drums", false, {}, false, nullptr)->getProcessorId();
    const auto vox = chains.createChain ("Vox", false, {}, false, nullptr)->getProcessorId();
    auto& windows = *rig.model->getPluginWindowManager();
    ASSERT_EQ (windows.getSelectedProcessorId(), 0u);

    // With two chains each step changes the selection, from none to Drums, Vox, Drums, Vox and
    // Drums, so no wait can be satisfied by the result of the step before.
    struct Step { const char* address; int selected; };
    const Step steps[] {
        { "/Chains/Select/Next", drums },       // nothing selected: the first processor
        { "/Chains/Select/Next", vox },
        { "/Chains/Select/Next", drums },       // wraps
        { "/Chains/Select/Previous", vox },     // wraps back
        { "/Chains/Select/Previous", drums },
    };

    for (const auto& step : steps)
    {
        rig.client.send (oscMessage (step.address));
        ASSERT_TRUE (rig.handledAllSent());
        EXPECT_TRUE (pumpUntil ([&] { return windows.getSelectedProcessorId() == (unsigned int) step.selected; }, 1000))
            << step.address << " gave " << windows.getSelectedProcessorId();
    }
}

TEST (GlobalOscController, ASenderThatIsNotAllowedIsIgnoredAndLogged)
{
    OscRemoteRig rig;
    EXPECT_EQ (rig.osc().getBindAddress(), "127.0.0.1") << "loopback unless the user opens it";

    // Neither the feedback host nor the allowed hosts name this machine's loopback sender.
    rig.osc().setConnection ({}, 0, 0);
    // The client is not connected again after these calls, so the test counts on the receiver
    // keeping its port while the list of allowed hosts changes.
    rig.osc().setNetworkAccess ("127.0.0.1", { "127.0.0.2" });

    rig.client.send (oscMessage ("/Transport/Tempo", { 150 }));
    // The log line shows that the packet arrived and was turned away. Pumping the posted messages
    // afterwards gives a tempo change, had one been posted, the chance to run, so that 120, the
    // tempo the model starts with, is a real result.
    ASSERT_TRUE (pumpUntil ([] { return CapturingLogger::current().contains ("the sender is not allowed"); }));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (rig.tempo(), 120.0);

    rig.osc().setNetworkAccess ("127.0.0.1", { "127.0.0.2", "127.0.0.1" });
    // The hosts are stored in the application's settings as one text, joined by commas in the
    // order given.
    EXPECT_EQ (TestAppContext::settings().getValue ("OscRemoteAllowedHosts"), "127.0.0.2,127.0.0.1");
    rig.client.send (oscMessage ("/Transport/Tempo", { 150 }));
    EXPECT_TRUE (pumpUntil ([&] { return rig.tempo() == 150.0; }));
}

TEST (GlobalOscController, MalformedPacketsAreDroppedWithALogLineAndTheReceiverGoesOn)
{
    OscRemoteRig rig;

    // The type tag announces an int32, but the packet ends before its four bytes.
    const auto cut = OscBytes().text ("/Transport/Tempo").text (",i");
    rig.client.sendRaw (cut.data(), cut.size());
    ASSERT_TRUE (pumpUntil ([] { return CapturingLogger::current().contains ("OSC remote control: dropped a packet from 127.0.0.1"); }));

    // 20000 zero bytes in one datagram. No log line is awaited for it; the valid tempo message
    // that follows shows that the receiver still works.
    const juce::MemoryBlock oversized (20000, true);
    rig.client.sendRaw (oversized.getData(), oversized.getSize());

    rig.client.send (oscMessage ("/Transport/Tempo", { 133 }));
    EXPECT_TRUE (pumpUntil ([&] { return rig.tempo() == 133.0; }));
}

TEST (GlobalOscController, ADisabledInterfaceDoesNothingWhileCueTriggersStillHearTheReceiver)
{
    OscRemoteRig rig;
    rig.osc().setEnabled (false);
    EXPECT_EQ (rig.osc().getBoundInputPort(), -1) << "no trigger listener: the receiver closes";

    OscTriggerRecorder trigger;
    rig.osc().addOscListener (&trigger);
    EXPECT_FALSE (rig.osc().isEnabled());
    // Adding the listener opens the receiver again although the interface stays disabled. The
    // input port is still 0, so the number may be a new one and the client has to connect afresh.
    rig.client.connectTo (rig.osc().getBoundInputPort());

    rig.client.send (oscMessage ("/Transport/Tempo", { 150 }));
    rig.client.send (oscMessage ("/StatusPoll"));
    rig.client.send (oscMessage ("/Command/General/Alpha"));
    // Trigger listeners hear a message after the controller has dealt with it. Three addresses
    // therefore mean that all three messages are through, and the pump lets anything they posted
    // run before the checks.
    ASSERT_TRUE (pumpUntil ([&] { return trigger.addresses.size() == 3; }));
    ASSERT_TRUE (pumpPostedMessages());

    EXPECT_EQ (rig.tempo(), 120.0);
    EXPECT_TRUE (rig.commandTarget.runs.empty());
    EXPECT_TRUE (rig.client.takeReplies (0, 0).empty());

    // Removing the last listener closes the receiver again. It also has to happen here because the
    // recorder is destroyed before the rig, which would otherwise keep a pointer to it.
    rig.osc().removeOscListener (&trigger);
    EXPECT_EQ (rig.osc().getBoundInputPort(), -1);
}

TEST (GlobalOscController, ALoadedProjectKeepsItsSettingsButCannotSwitchRemoteControlOnWhereItIsNotAllowed)
{
    const auto context = TestAppContext::make();
    // No model is needed here: the controller is built on a context alone, and loading, saving and
    // opening the port are tested directly.
    GlobalOscController osc (&context);
    ASSERT_FALSE (osc.isRemoteControlAllowed()) << "a machine has not allowed it until the user does";
    juce::ValueTree stored ("GlobalOscController");
    stored.setProperty ("enabled", true, nullptr);
    stored.setProperty ("hostIp", "10.0.0.5", nullptr);
    stored.setProperty ("inputPort", 6000, nullptr);
    stored.setProperty ("outputPort", 6001, nullptr);

    osc.loadState (stored);
    EXPECT_FALSE (osc.acceptsSender ("10.0.0.5")) << "a host named by a file alone is no sender";
    EXPECT_FALSE (osc.isEnabled());
    EXPECT_EQ (osc.getBoundInputPort(), -1);
    EXPECT_TRUE (osc.isEnableRequestedByProject());
    EXPECT_TRUE (CapturingLogger::current().contains ("it stays off, since remote control has not been allowed at this machine"));
    EXPECT_TRUE (CapturingLogger::current().contains ("\"OSC Control Options\" under Controllers"));
    // Host and ports are taken over even though the switch is not, so the user finds the project's
    // values in place when turning it on.
    EXPECT_EQ (osc.getHostIp(), "10.0.0.5");
    EXPECT_EQ (osc.getInputPort(), 6000);
    EXPECT_EQ (osc.getOutputPort(), 6001);

    // Saved again, the project still asks for it.
    juce::ValueTree saved ("GlobalOscController");
    osc.saveState (saved);
    // "enabled" is saved as true although the controller is off, because the project's request is
    // remembered. Otherwise opening and saving a project on a machine that has not allowed remote
    // control would lose its setting.
    EXPECT_TRUE (saved.isEquivalentTo (stored));

    // Ports out of range in a file are not taken, and the log says so.
    juce::ValueTree damaged ("GlobalOscController");
    damaged.setProperty ("enabled", true, nullptr);
    damaged.setProperty ("inputPort", 70000, nullptr);
    damaged.setProperty ("outputPort", -3, nullptr);
    // Each port is checked by itself, and one that is refused leaves the current value: 6000 and
    // 6001 from the load before.
    osc.loadState (damaged);
    EXPECT_EQ (osc.getInputPort(), 6000);
    EXPECT_EQ (osc.getOutputPort(), 6001);
    EXPECT_TRUE (CapturingLogger::current().contains ("stored input port \"70000\" is not a port (1-65535); port 6000 is kept"));
    EXPECT_TRUE (CapturingLogger::current().contains ("stored output port \"-3\" is not a port (1-65535); port 6001 is kept"));

    // The user's switch wins; a project stored with it off switches it off.
    osc.setInputPort (0);
    // setEnabled() is not held back by the missing allowance, as loading a project is. It also
    // settles the project's open request, so that request is no longer reported.
    osc.setEnabled (true);
    EXPECT_FALSE (osc.isEnableRequestedByProject());
    EXPECT_GE (osc.getBoundInputPort(), 0);

    juce::ValueTree off ("GlobalOscController");
    off.setProperty ("enabled", false, nullptr);
    osc.loadState (off);
    EXPECT_FALSE (osc.isEnabled());
    osc.saveState (saved);
    EXPECT_FALSE ((bool) saved["enabled"]);
}

// Once the user has switched remote control on at this machine (which allows it, a setting of
// the machine), a project saved with it on switches it on when loaded; the allowance can be taken
// back. The project's feedback host is a sender only when the user set that host here.
TEST (GlobalOscController, WhereTheUserAllowedRemoteControlAProjectSwitchesItOn)
{
    const auto context = TestAppContext::make();
    GlobalOscController osc (&context);
    osc.setConnection ("127.0.0.1", 0, 6001);
    // Unlike setEnabled(), this also records the allowance for the machine, and that record is
    // what lets a project switch remote control on later.
    osc.setEnabledByUser (true);
    EXPECT_TRUE (osc.isRemoteControlAllowed());
    EXPECT_TRUE (TestAppContext::settings().getBoolValue ("OscRemoteAllowed", false)) << "saved with the machine's settings";
    osc.setEnabledByUser (false);
    EXPECT_TRUE (osc.isRemoteControlAllowed()) << "switching off does not take the allowance back";

    juce::ValueTree stored ("GlobalOscController");
    stored.setProperty ("enabled", true, nullptr);
    stored.setProperty ("hostIp", "127.0.0.1", nullptr);
    stored.setProperty ("inputPort", 0, nullptr);
    stored.setProperty ("outputPort", 6001, nullptr);

    osc.loadState (stored);
    EXPECT_TRUE (osc.isEnabled());
    EXPECT_FALSE (osc.isEnableRequestedByProject());
    EXPECT_GE (osc.getBoundInputPort(), 0);

    // A host the user set here is a sender also when a project names it later.
    EXPECT_FALSE (osc.acceptsSender ("10.0.0.7"));
    // Setting the host here, as opposed to loading it from a project, is what makes it an accepted
    // sender.
    osc.setConnection ("10.0.0.7", 0, 6001);
    EXPECT_TRUE (osc.acceptsSender ("10.0.0.7"));
    {
        GlobalOscController another (&context);
        stored.setProperty ("hostIp", "10.0.0.7", nullptr);
        another.loadState (stored);
        EXPECT_TRUE (another.acceptsSender ("10.0.0.7"));
        stored.setProperty ("hostIp", "10.0.0.8", nullptr);
        another.loadState (stored);
        EXPECT_FALSE (another.acceptsSender ("10.0.0.8"));
        another.setEnabled (false);
    }

    // Taken back: the next project stays off again.
    osc.setEnabled (false);
    // The controller is already off at this point, so isEnabled() staying false after the load
    // shows that the project could not switch it on. The request is kept, as on a machine that
    // never gave the allowance.
    osc.setRemoteControlAllowed (false);
    osc.loadState (stored);
    EXPECT_FALSE (osc.isEnabled());
    EXPECT_TRUE (osc.isEnableRequestedByProject());
}

TEST (GlobalOscController, RoundsHalvesToEvenAndReadsTheTrailingInteger)
{
    struct RoundCase { float value; bool ok; int result; };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Infinity, NaN
    // and 3.0e9, which is above the largest int of 2147483647, return false and leave the result
    // at the 0 it was set to.
    const RoundCase rounds[] {
        { 2.5f, true, 2 }, { 3.5f, true, 4 }, { -2.5f, true, -2 }, { 0.49f, true, 0 }, { 7.0f, true, 7 },
        { std::numeric_limits<float>::infinity(), false, 0 }, { std::numeric_limits<float>::quiet_NaN(), false, 0 },
        { 3.0e9f, false, 0 },
    };

    for (auto& c : rounds)
    {
        int result = 0;
        EXPECT_EQ (GlobalOscController::roundHalfToEven (c.value, result), c.ok) << c.value;
        EXPECT_EQ (result, c.result) << c.value;
    }

    struct TrailCase { const char* address; int value; };
    // The digits at the very end count, with or without a slash before them, and a minus sign
    // belongs to them. No digits, or a number too large for an int, gives 0. The dispatcher then
    // reads 0 as the first view set and refuses a negative number.
    const TrailCase trails[] {
        { "/ViewSets/Recall/5", 5 }, { "/ViewSets/Recall", 0 }, { "/ViewSets/Recall/-3", -3 },
        { "/ViewSets/Recall12", 12 }, { "/ViewSets/Recall/99999999999", 0 },
    };

    for (auto& c : trails)
        EXPECT_EQ (GlobalOscController::trailingIntegerOf (c.address), c.value) << c.address;

    struct TextCase { juce::OSCArgument argument; const char* text; };
    // Floats are written with six significant digits and no trailing zeros, so 2.0f becomes "2"
    // and matches a cue numbered "2", while 1234567 turns into exponent form and loses its last
    // digit.
    const TextCase texts[] { { 2.0f, "2" }, { 1.5f, "1.5" }, { 1234567.0f, "1.23457e+06" }, { -4, "-4" } };

    for (auto& c : texts)
    {
        juce::String text;
        EXPECT_TRUE (GlobalOscController::argumentToText (c.argument, true, text));
        EXPECT_EQ (text, c.text);
    }
}
