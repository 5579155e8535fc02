// OSC controllers with a peer on loopback: address matching with wildcards, the values of the
// argument types, learning with renaming, feedback, the ping, the sender check and the stored
// form.
#include <gtest/gtest.h>

#include "control/ControllerTestRig.h"
#include "control/FrontEndTestHelpers.h"
#include "cues/CueTestHelpers.h"
#include "control/OscPeer.h"

#include "control/ControllerIds.h"
#include "control/OSCcontrol.h"
#include "control/OSCcontroller.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "project/ApiController.h"
#include "ui/plugins/PluginWindowManager.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/ModelRootFixture.h"
#include "rig/TestAppContext.h"
#include "rig/TestNetworkNamespace.h"

using namespace velunor::test;

namespace osc_controller_tests
{
    /** A controller on a free port of 127.0.0.1, its host the peer. */
    struct OscControllerRig
    {
        /** A front end on its own, or one of the manager's model. */
        explicit OscControllerRig (const juce::String& host = "127.0.0.1", ControllerManager* manager = nullptr)
            : controller (manager)
        {
            // No input port is set here, so the system picks one when the receiver connects.
            // Senders have to ask getBoundInputPort() for it; getInputPort() does not tell them.
            controller.setHostIp (host);
            controller.setOutputPort (peer.getPort());
            controller.connectReceiver();
        }

        OSCcontrol& addControl (const juce::String& address, FrontEndControlListener* listener = nullptr)
        {
            // The cast relies on an OSCcontroller making OSCcontrols, whatever kind of control is
            // asked for.
            auto& control = static_cast<OSCcontrol&> (*controller.createControl (VnControl::knob));
            control.setAddress (address);

            if (listener != nullptr)
                control.addControlListener (listener);

            return control;
        }

        /** Sends the messages and then one to the pattern "/rig/do?e", and waits until the control
            "/rig/done" moved: the controller has handled all of them then (loopback keeps their
            order). Being a pattern, it is never learned. */
        void play (const std::vector<juce::OSCMessage>& messages)
        {
            // The listener outlives a single call and keeps its values, so a second play() has to
            // wait for one value more than before, not just for any value.
            auto& done = addControl ("/rig/done", &doneListener);
            const auto before = doneListener.values.size();

            // A failed ASSERT leaves play() only, not the test that called it. The control
            // "/rig/done" then stays in the controller, which matters to a test that counts
            // controls afterwards.
            for (auto& m : messages)
                ASSERT_TRUE (peer.send (controller.getBoundInputPort(), m));

            ASSERT_TRUE (peer.send (controller.getBoundInputPort(), juce::OSCMessage ("/rig/do?e", 1.0f)));
            ASSERT_TRUE (pumpUntil ([&] { return doneListener.values.size() > before; }));
            controller.removeControl (&done);
        }

        // The order of the members matters: the controller is destroyed first, while the listener
        // its "/rig/done" control may still point to and the peer it sends to both exist.
        OscPeer peer;
        FrontEndControlListener doneListener;
        OSCcontroller controller;
    };

    juce::OSCMessage message (const juce::String& address)   { return juce::OSCMessage (juce::OSCAddressPattern (address)); }

    template <typename... Args>
    juce::OSCMessage message (const juce::String& address, Args... args)
    {
        // The braces are needed: with round ones this line would declare a function taking a
        // parameter named address. The fold below then adds the arguments from left to right, and
        // the C++ type picks the OSC type, so 0.5f goes out as a float32 and a juce::int32 as an
        // int32.
        juce::OSCMessage m { juce::OSCAddressPattern (address) };
        (m.addArgument (juce::OSCArgument (args)), ...);
        return m;
    }
}

using namespace osc_controller_tests;

TEST (OSCcontroller, AControlMovesForItsAddressAndForPatternsThatMatchIt)
{
    OscControllerRig rig;
    FrontEndControlListener fader1;
    rig.addControl ("/Velunor/fader1", &fader1);

    // Each message carries its own value, so the result shows which ones got through. The two
    // patterns cover "fader1"; "/Velunor/fader2" differs in its last character and "/Velunor" is
    // only the parent, so neither 1.0 may turn up.
    rig.play ({ message ("/Velunor/fader1", 0.25f),
                message ("/Velunor/fader*", 0.5f),
                message ("/Velunor/fader[0-9]", 0.75f),
                message ("/Velunor/fader2", 1.0f),
                message ("/Velunor", 1.0f) });

    EXPECT_EQ (fader1.values, (std::vector<float> { 0.25f, 0.5f, 0.75f }));
}

TEST (OSCcontroller, TheValueComesFromTheSingleArgument)
{
    OscControllerRig rig;
    FrontEndControlListener knob;
    rig.addControl ("/knob", &knob);

    // Seven messages have to give seven values: one without a usable argument still moves the
    // control, to 0. The text "1" gives 1 but "0.5" gives 0, so a text is not read as a decimal
    // number, and two floats give 0 instead of the first one.
    rig.play ({ message ("/knob", (juce::int32) 1),
                message ("/knob", (juce::int32) 0),
                message ("/knob", juce::String ("1")),
                message ("/knob", juce::String ("0.5")),
                message ("/knob", 0.5f, 0.5f),
                message ("/knob"),
                message ("/knob", juce::MemoryBlock ("\x01", 1)) });

    EXPECT_EQ (knob.values, (std::vector<float> { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
}

TEST (OSCcontroller, ALearningControlTakesTheFirstPlainAddressAndItsLastPartAsName)
{
    OscControllerRig rig;
    FrontEndControlListener listener;
    auto& control = rig.addControl ("/Velunor", &listener);
    control.toggleLearning();

    // The pattern does not match "/Velunor" either, so its 0.2 must not move the control. That is
    // why the list checked at the end holds 0.7 alone.
    rig.play ({ message ("/mixer/*/gain", 0.2f) });
    EXPECT_TRUE (control.isLearning()) << "a pattern is not learned";
    EXPECT_EQ (control.getAddressPattern(), "/Velunor");

    // The first address without wildcards ends the learning: it replaces "/Velunor", and the text
    // after its last slash, "gain", becomes the name.
    rig.play ({ message ("/mixer/ch3/gain", 0.7f) });
    EXPECT_FALSE (control.isLearning());
    EXPECT_EQ (control.getAddressPattern(), "/mixer/ch3/gain");
    EXPECT_EQ (control.getName(), "gain");
    EXPECT_EQ (listener.values, std::vector<float> { 0.7f }) << "the learned message moves the control at once";
}

TEST (OSCcontroller, AddressesTypedByTheUserAreCleanedUp)
{
    struct Case
    {
        const char* typed;
        const char* address;
    };

    // Slashes are put right and pattern characters dropped: "mixer/ch[1]/gain/" gains a leading
    // slash and loses the brackets and the trailing slash. A character such as '#' is not dropped;
    // the whole text gives way to "/Velunor" instead.
    const Case cases[] = {
        { "mixer/ch[1]/gain/", "/mixer/ch1/gain" },
        { "", "/Velunor" },
        { "/a*b?c{d}", "/abcd" },
        { "///", "" },            // the root pattern, which JUCE writes as an empty text
        { "/bad#address", "/Velunor" },
    };

    OSCcontroller controller (nullptr);
    auto& control = static_cast<OSCcontrol&> (*controller.createControl (VnControl::knob));

    // One control takes the cases in turn. The "/Velunor" expected for "/bad#address" can
    // therefore not be an address kept from the case before, which expects another one.
    for (const auto& c : cases)
    {
        control.setAddress (c.typed);
        EXPECT_EQ (control.getAddressPattern(), c.address) << c.typed;
    }
}

TEST (OSCcontroller, FeedbackAndThePingReachTheHostAsBuilt)
{
    OscControllerRig rig;
    auto& control = rig.addControl ("/Velunor/fader1");

    auto& ping = rig.controller.getPingSender();
    // With type 2 the ping carries one int32, made from the start value by rounding: 2.6 becomes
    // 3, where cutting off the fraction would give 2.
    ping.setMessageType (2);
    ping.setStartValue (2.6f);
    // The ping address is cleaned up like a control's: "alive/" goes out as "/alive", which the
    // peer's second message shows below.
    rig.controller.setPingAddress ("alive/");
    ASSERT_EQ (rig.controller.getPingMessage().size(), 1);
    EXPECT_EQ (rig.controller.getPingMessage()[0].getInt32(), 3);

    // Feedback first, then the ping: both leave through the controller's one sender, and the
    // checks below rely on this order when they index the received messages.
    control.sendFeedback (0.5f);
    rig.controller.sendPing();
    ASSERT_TRUE (pumpUntil ([&] { return rig.peer.getReceived().size() >= 2; }));

    const auto received = rig.peer.getReceived();
    EXPECT_EQ (received[0].getAddressPattern().toString(), "/Velunor/fader1");
    ASSERT_EQ (received[0].size(), 1);
    EXPECT_EQ (received[0][0].getFloat32(), 0.5f);
    EXPECT_EQ (received[1].getAddressPattern().toString(), "/alive");

    // Type 0 builds a ping without arguments, so the message size goes from 1 to 0.
    ping.setMessageType (0);
    rig.controller.setPingAddress ("");
    EXPECT_EQ (rig.controller.getPingAddress(), "") << "the root, which sends nothing";
    EXPECT_EQ (rig.controller.getPingMessage().size(), 0);

    // Forgets the two messages of the first half, so that the count at the end covers only what is
    // sent from here on.
    rig.peer.clear();
    rig.controller.sendPing();
    control.sendFeedback (1.0f);
    // The feedback goes out after the ping would have: once it is there, a ping would be too.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.peer.getReceived ("/Velunor/fader1").empty(); }));
    EXPECT_EQ (rig.peer.getReceived().size(), 1u);
}

TEST (OSCcontroller, MessagesFromAnyOtherSenderThanTheHostAreIgnored)
{
    OscControllerRig rig ("127.0.0.2");
    FrontEndControlListener fader;
    rig.addControl ("/fader", &fader);

    // play() cannot be used here: its closing message would be ignored as well and its wait would
    // fail. A fixed time of pumping takes its place.
    ASSERT_TRUE (rig.peer.send (rig.controller.getBoundInputPort(), message ("/fader", 1.0f)));
    pumpFor (200);
    EXPECT_TRUE (fader.values.empty());

    // The new host counts at once, without connecting the receiver again. The list then holds 0.5
    // alone, so the earlier 1.0 was dropped and not kept back for later.
    rig.controller.setHostIp ("127.0.0.1");
    rig.play ({ message ("/fader", 0.5f) });
    EXPECT_EQ (fader.values, std::vector<float> { 0.5f });
}

TEST (OSCcontroller, APortAnotherControllerHoldsIsNotOpenedAgainAndTheHolderKeepsItsMessages)
{
    OscControllerRig rig;
    FrontEndControlListener fader;
    rig.addControl ("/fader", &fader);
    const auto port = rig.controller.getBoundInputPort();
    ASSERT_GT (port, 0);

    // A second program's desk on the same port: its bind fails and says so.
    OSCcontroller second (nullptr);
    second.setHostIp ("127.0.0.1");
    // Setting the port opens the socket by itself, with no call of connectReceiver(). When the
    // bind fails, getBoundInputPort() is negative, which tells "not listening" apart from a real
    // port.
    second.setInputPort (port);
    EXPECT_LT (second.getBoundInputPort(), 0) << "not listening";
    EXPECT_TRUE (CapturingLogger::current().getLines().joinIntoString ("\n").contains ("the input port " + juce::String (port)));

    // The failed attempt must not have disturbed the first controller: its socket still receives
    // on the same port.
    rig.play ({ message ("/fader", 0.25f) });
    EXPECT_EQ (fader.values, std::vector<float> { 0.25f });
}

namespace osc_controller_tests
{
    /** A UDP port nothing holds at the moment. */
    int oscControllerFreePort()
    {
        // Binding to port 0 lets the system pick a free port. The probe gives it up when it goes
        // out of scope on return, so that the caller can bind it. A result of 0 means that the
        // bind failed.
        juce::DatagramSocket probe (false);
        return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : 0;
    }

    /** The local addresses (as /proc/net/udp writes them, hexadecimal) of this process's
        namespace's UDP sockets on the port. */
    juce::StringArray oscControllerBoundAddresses (int port)
    {
        juce::StringArray addresses, lines;
        lines.addLines (juce::File ("/proc/self/net/udp").loadFileAsString());

        for (auto& line : lines)
        {
            juce::StringArray fields;
            fields.addTokens (line.trim(), " ", {});
            fields.removeEmptyStrings();

            // The second field holds address and port in hexadecimal, such as "0100007F:1F90",
            // whose port 1F90 is 8080. The part after the colon is compared as a number, the part
            // before it is kept as text.
            if (fields.size() > 2 && fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32() == port)
                addresses.add (fields[1].upToFirstOccurrenceOf (":", false, false));
        }

        return addresses;
    }
}

TEST (OSCcontroller, AStoredControllerListensOnLoopbackWithRemoteControlOffWhateverItsFileAsks)
{
    OSCcontroller controller (nullptr);
    EXPECT_EQ (controller.getListenAddress(), "127.0.0.1");
    EXPECT_FALSE (controller.isRemoteControlEnabled());

    // A file asking for every interface and the remote control.
    const auto port = oscControllerFreePort();
    juce::ValueTree node (ControllerIds::hardwareController);
    controller.setName ("Desk");
    controller.writeState (node);
    // The stored form leaves out both choices, so the test has to add them by hand to play a file
    // that asks for more than the user allowed.
    EXPECT_FALSE (node.hasProperty ("OSCListenAddress"));
    EXPECT_FALSE (node.hasProperty ("OSCRemoteControl"));
    node.setProperty ("OSCListenAddress", "0.0.0.0", nullptr);
    node.setProperty ("OSCRemoteControl", true, nullptr);
    node.setProperty (ControllerIds::oscHostIp, "10.1.2.3", nullptr);
    node.setProperty (ControllerIds::oscInPort, port, nullptr);

    OSCcontroller loaded (nullptr);
    loaded.readState (node, false);
    EXPECT_FALSE (loaded.isRemoteControlEnabled());
    EXPECT_EQ (loaded.getListenAddress(), "127.0.0.1");
    ASSERT_TRUE (loaded.isReceiverConnected());
    EXPECT_EQ (oscControllerBoundAddresses (port), juce::StringArray ("0100007F")) << "bound to 127.0.0.1 alone";
}

TEST (OSCcontroller, AStoredPortOutside1To65535IsNotOpenedAndTheLogSaysSo)
{
    struct Case { juce::var stored; const char* shown; };
    // Both edges, a text and a 64-bit number. 4294967297 is 2 to the power of 32 plus 1: cut to 32
    // bits it would be 1 and pass as a valid port, so the range has to be checked before the value
    // is narrowed.
    const Case cases[] = { { 0, "0" }, { -1, "-1" }, { 65536, "65536" }, { "70000", "70000" }, { (juce::int64) 4294967297LL, "4294967297" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        juce::ValueTree node (ControllerIds::hardwareController);
        OSCcontroller written (nullptr);
        written.setName ("Desk");
        written.writeState (node);
        node.setProperty (ControllerIds::oscHostIp, "127.0.0.1", nullptr);
        node.setProperty (ControllerIds::oscInPort, c.stored, nullptr);
        node.setProperty (ControllerIds::oscOutPort, c.stored, nullptr);

        OSCcontroller loaded (nullptr);
        loaded.readState (node, false);
        EXPECT_FALSE (loaded.isReceiverConnected());
        EXPECT_FALSE (loaded.isSenderConnected());
        // The refused number is not kept: the input port reads 0 afterwards, for 70000 just as for
        // -1.
        EXPECT_EQ (loaded.getInputPort(), 0);
        const auto log = CapturingLogger::current().getLines().joinIntoString ("\n");
        // The value is part of the text looked for, so a line logged for an earlier case cannot
        // satisfy a later one.
        EXPECT_TRUE (log.contains ("OSC controller Desk: the stored input port " + juce::String (c.shown) + " is outside 1 to 65535; it is not opened")) << log;
        EXPECT_TRUE (log.contains ("OSC controller Desk: the stored output port " + juce::String (c.shown) + " is outside 1 to 65535"));
    }
}

TEST (OSCcontroller, AControllerTheUserMakesForAnotherMachineListensOnTheInterfaceThatReachesIt)
{
    TestNetworkNamespace outside;

    if (! outside.isReady())
        GTEST_SKIP() << "no network namespace of the test's own: " << outside.getError();

    // The front ends of a model, which keeps the user's choices in its settings store.
    DataModule::Ptr model { new DataModule (TestAppContext::make()) };
    auto* manager = model->getControllerManager();

    // Held by pointer because it has to be deleted in the middle of the test, before a second
    // controller opens the same port.
    auto controller = std::make_unique<OSCcontroller> (manager);
    controller->setName ("Tablet");
    FrontEndControlListener fader;
    auto& control = static_cast<OSCcontrol&> (*controller->createControl (VnControl::knob));
    control.setAddress ("/fader");
    control.addControlListener (&fader);

    // The user's dialog: host, then input port.
    const auto port = oscControllerFreePort();
    // The host comes first because setInputPort() opens the socket, and the address it binds is
    // the one of the interface towards that host.
    controller->setHostIp (outside.getPeerAddress());
    controller->setInputPort (port);
    EXPECT_EQ (controller->getListenAddress(), outside.getHostAddress());
    ASSERT_TRUE (controller->isReceiverConnected());
    EXPECT_TRUE (CapturingLogger::current().getLines().joinIntoString ("\n")
                   .contains ("OSC controller Tablet: listening on " + outside.getHostAddress() + " port " + juce::String (port)
                              + " for " + outside.getPeerAddress()));

    // The host reaches it; loopback, another sender, does not.
    ASSERT_TRUE (outside.runInside ([&]
    {
        // Made inside the namespace, so the datagram arrives with the peer's address as its
        // sender, which is the host the controller listens for. A failed ASSERT in here leaves
        // only the lambda.
        juce::OSCSender tablet;
        ASSERT_TRUE (tablet.connect (outside.getHostAddress(), port));
        ASSERT_TRUE (tablet.send (message ("/fader", 0.5f)));
    }));
    ASSERT_TRUE (pumpUntil ([&] { return ! fader.values.empty(); }));
    EXPECT_EQ (fader.values, std::vector<float> { 0.5f });

    // The user's choices live in the settings store, for this id and host: the project brings
    // them back on this machine; a controller file (read with a fresh id) or another host
    // does not.
    controller->setRemoteControlEnabled (true);
    juce::ValueTree node (ControllerIds::hardwareController);
    controller->writeState (node);
    control.removeControlListener (&fader);
    // Frees the port. A controller still holding it would keep the reopened one from binding the
    // same address and port.
    controller.reset();

    OSCcontroller reopened (manager);
    // With false the stored id is kept, so the manager's settings store finds the choices made
    // above for this id and host.
    reopened.readState (node, false);
    EXPECT_EQ (reopened.getListenAddress(), outside.getHostAddress());
    EXPECT_TRUE (reopened.isRemoteControlEnabled());
    EXPECT_TRUE (reopened.isReceiverConnected());

    OSCcontroller fromFile (manager);
    // With true the controller gets a fresh id, for which no choices are stored, and so falls back
    // to loopback with the remote control off.
    fromFile.readState (node, true);
    EXPECT_EQ (fromFile.getListenAddress(), "127.0.0.1");
    EXPECT_FALSE (fromFile.isRemoteControlEnabled());

    // The id stays the same here and the host differs, which shows that the choices hang on both.
    // The port is replaced too, since the reopened controller still holds the first one.
    auto otherHost = node.createCopy();
    otherHost.setProperty (ControllerIds::oscHostIp, "10.1.2.3", nullptr);
    otherHost.setProperty (ControllerIds::oscInPort, oscControllerFreePort(), nullptr);
    OSCcontroller moved (manager);
    moved.readState (otherHost, false);
    EXPECT_EQ (moved.getListenAddress(), "127.0.0.1");
    EXPECT_FALSE (moved.isRemoteControlEnabled());
}

TEST (OSCcontroller, TheInterfaceTowardsAHost)
{
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards ("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards ("127.3.4.5"), "127.0.0.1");
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards ("localhost"), "127.0.0.1");
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards ("desk.example"), "") << "names are not looked up";
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards (""), "");
    EXPECT_EQ (OSCcontroller::findLocalAddressTowards ("::1"), "");
}

TEST (OSCcontroller, WithRemoteControlChosenAMessageIsAlsoCarriedOutByTheRemoteControl)
{
    const velunor::test::ModelRootFixture<> root;
    auto& graph = root.model->getAudioCore()->getGraphProcessor();
    // A known starting tempo, different from the 100 and 130 sent below, so that it shows whether
    // a message reached the graph.
    graph.setTempo (120.0);

    // The controller needs the manager of this very model, as the remote control has to act on the
    // graph checked here.
    OscControllerRig rig ("127.0.0.1", root.model->getControllerManager());
    FrontEndControlListener control;
    rig.addControl ("/Transport/Tempo", &control);

    rig.play ({ message ("/Transport/Tempo", 100.0f) });
    EXPECT_EQ (graph.getTempo(), 120.0) << "off by default";
    EXPECT_EQ (control.values, std::vector<float> { 1.0f }) << "the control moves either way, kept to its range";

    // From here one message does two things: 130 sets the tempo, and the control with the same
    // address still moves, giving its second value.
    rig.controller.setRemoteControlEnabled (true);
    rig.play ({ message ("/Transport/Tempo", 130.0f) });
    EXPECT_EQ (graph.getTempo(), 130.0);
    EXPECT_EQ (control.values.size(), 2u);
}

TEST (OSCcontroller, TheStoredFormKeepsPortsHostPingAndAddresses)
{
    OscControllerRig rig;
    rig.controller.setName ("Tablet");
    rig.controller.setPingAddress ("/ping");
    rig.addControl ("/mixer/ch1/gain");

    juce::ValueTree node (ControllerIds::hardwareController);
    rig.controller.writeState (node);
    EXPECT_EQ (node[ControllerIds::controllerType].toString(), "OSC Controller");
    EXPECT_EQ (node[ControllerIds::oscHostIp].toString(), "127.0.0.1");
    EXPECT_EQ ((int) node[ControllerIds::oscOutPort], rig.peer.getPort());

    auto controlNode = node.getChildWithName (ControllerIds::controls).getChild (0);
    EXPECT_EQ (controlNode[ControllerIds::oscAddressPattern].toString(), "/mixer/ch1/gain");

    // A control node without an address property must still load as a control. It gets "/error",
    // unlike a bad address typed by the user, which gives "/Velunor".
    juce::ValueTree withoutAddress (ControllerIds::hardwareControl);
    auto copy = node.createCopy();
    copy.getChildWithName (ControllerIds::controls).appendChild (withoutAddress, nullptr);
    copy.setProperty (ControllerIds::oscInPort, oscControllerFreePort(), nullptr);   // the rig's own is 0: the system's choice

    OSCcontroller loaded (nullptr);
    // Reading opens both sockets: the receiver on the free port put into the copy and the sender
    // towards the stored output port.
    loaded.readState (copy, false);
    EXPECT_EQ (loaded.getName(), "Tablet");
    EXPECT_EQ (loaded.getPingAddress(), "/ping");
    EXPECT_EQ (loaded.getOutputPort(), rig.peer.getPort());
    EXPECT_TRUE (loaded.isReceiverConnected());
    EXPECT_TRUE (loaded.isSenderConnected());
    ASSERT_EQ (loaded.getNumControls(), 2);
    EXPECT_EQ (static_cast<OSCcontrol*> (loaded.getControl (0))->getAddressPattern(), "/mixer/ch1/gain");
    EXPECT_EQ (static_cast<OSCcontrol*> (loaded.getControl (1))->getAddressPattern(), "/error");
}

TEST (OSCcontroller, TheClientHearsOfQuickAssignFiredCuesAndTheGlobalSnapshots)
{
    OscPeer peer;
    ControllerModel model;
    // The manager takes over the controller; the reference stays usable for as long as the manager
    // keeps it.
    auto& controller = static_cast<OSCcontroller&> (*model.manager().addController (std::make_unique<OSCcontroller> (&model.manager())));
    controller.setHostIp ("127.0.0.1");
    controller.setOutputPort (peer.getPort());

    auto& cues = *model.model->getCueListManager();
    auto& list = *cues.addCueList();
    auto* first = addCountingCue (list, "1");
    addCountingCue (list, "2");

    model.manager().setQuickAssign (true);
    list.fireCue (first, true);

    // "Intro" gets index 0 and "Chorus" index 1. Renaming comes before the recall, so the recall
    // has to report the new name "Verse", and deleting index 0 comes last so that the earlier
    // indexes hold.
    auto& snapshots = *model.model->getGlobalSnapshotList();
    snapshots.createSnapshot ("Intro");
    auto* verse = snapshots.createSnapshot ("Chorus");
    ASSERT_NE (verse, nullptr);
    snapshots.renameSnapshot (verse, "Verse");
    snapshots.recallSnapshotAt (1);
    snapshots.deleteSnapshotAt (0);

    // The removal is the last snapshot report, so the earlier ones are there by then. Quick assign
    // is waited for separately, and the pumping after it gives the cue reports time to arrive.
    ASSERT_TRUE (pumpUntil ([&] { return ! peer.getReceived ("/GlobalSnapshots/Removed").empty()
                                      && ! peer.getReceived ("/Controller/QuickAssign").empty(); }));
    pumpFor (50);

    EXPECT_EQ (peer.getReceived ("/Controller/QuickAssign")[0][0].getInt32(), 1);

    juce::StringArray cueReports;

    for (auto& m : peer.getReceived())
        if (m.getAddressPattern().toString().startsWith ("/CueLists/"))
            cueReports.add (m.getAddressPattern().toString());

    // Further cue reports may follow; only the first two and their order are fixed: the next cue
    // before the active one.
    ASSERT_GE (cueReports.size(), 2);
    EXPECT_EQ (cueReports[0], "/CueLists/NextCue");
    EXPECT_EQ (cueReports[1], "/CueLists/ActiveCue");

    // name and index; the rename by name and id; the removal before the snapshot goes
    const auto added = peer.getReceived ("/GlobalSnapshots/Added");
    ASSERT_EQ (added.size(), 2u);
    EXPECT_EQ (added[1][0].getString(), "Chorus");
    EXPECT_EQ (added[1][1].getInt32(), 1);

    const auto renamed = peer.getReceived ("/GlobalSnapshots/Name");
    // One rename report is enough here, while the recall and the removal have to come exactly
    // once.
    ASSERT_FALSE (renamed.empty());
    EXPECT_EQ (renamed[0][0].getString(), "Verse");
    EXPECT_EQ (renamed[0][1].getInt32(), (int) verse->getId());

    const auto recalled = peer.getReceived ("/GlobalSnapshots/Recalled");
    ASSERT_EQ (recalled.size(), 1u);
    EXPECT_EQ (recalled[0][0].getString(), "Verse");
    EXPECT_EQ (recalled[0][1].getInt32(), 1);

    const auto removed = peer.getReceived ("/GlobalSnapshots/Removed");
    ASSERT_EQ (removed.size(), 1u);
    EXPECT_EQ (removed[0][0].getString(), "Intro");
    EXPECT_EQ (removed[0][1].getInt32(), 0);

    cues.clear();
}

TEST (OSCcontroller, TheClientHearsOfViewSetChangesAndRecallsWithTheCurrentIndex)
{
    OscControllerRig rig;
    auto windows = std::make_unique<PluginWindowManager> (nullptr, velunor::test::TestAppContext::settings());
    // The first view set is added and recalled before the controller follows the window manager,
    // so neither shows up among the expected reports.
    windows->addViewSet (false);
    windows->recallViewSet (0);
    rig.controller.followViewSets (windows.get());

    // The reports go out when the window manager's messages arrive: after each operation.
    const std::function<void()> operations[] = {
        [&] { windows->addViewSet (true); },                                  // recalled, then added
        [&] { windows->renameViewSet (windows->getViewSet (1), "Band"); },
        [&] { windows->moveViewSet (windows->getViewSet (1), 0); },           // no report
        [&] { windows->removeViewSet (windows->getViewSet (0)); },            // the current one: recalls first
        [&] { windows->clearViewSets (true); },
        [&] { windows->clearViewSets (false); },
    };

    // Pumping after each operation matters because a recall report carries the index at the time
    // it is handled. Run in one go, the operations would leave the earlier reports with a later
    // index.
    for (const auto& operation : operations)
    {
        operation();
        ASSERT_TRUE (pumpPostedMessages());
    }

    // The first row belongs to adding and renaming, the second to removing the current set; the
    // two clears give the last five. Moving adds nothing, which only a comparison of the whole
    // list can show.
    const juce::StringArray expected { "/ViewSets/Recall 1", "/ViewSets/Changed", "/ViewSets/Changed",
                                       "/ViewSets/Recall 0", "/ViewSets/Changed",
                                       "/ViewSets/Changed", "/ViewSets/Recall 0", "/ViewSets/Changed",
                                       "/ViewSets/Changed", "/ViewSets/Recall 0" };

    // Turns each report into one line of text, the address and its index if there is one, so that
    // order and content are compared together. Messages without arguments must not be indexed.
    const auto reports = [&rig]
    {
        juce::StringArray seen;

        for (auto& m : rig.peer.getReceived())
            if (m.getAddressPattern().toString().startsWith ("/ViewSets/"))
                seen.add (m.getAddressPattern().toString() + (m.isEmpty() ? juce::String() : " " + juce::String (m[0].getInt32())));

        return seen;
    };

    EXPECT_TRUE (pumpUntil ([&] { return reports().size() >= expected.size(); }));

    // A window manager that goes first is simply not heard of any more. Its report also marks
    // the end: one sender on loopback keeps the order, so nothing else came before it.
    windows.reset();
    // Called directly, since no window manager is left to send it. With none to ask, the reported
    // index is -1.
    rig.controller.handleViewSetMessage ("ViewSetRecalled");
    EXPECT_TRUE (pumpUntil ([&] { return reports().size() > expected.size(); }));

    auto expectedWithEnd = expected;
    expectedWithEnd.add ("/ViewSets/Recall -1");
    EXPECT_EQ (reports(), expectedWithEnd);
}
