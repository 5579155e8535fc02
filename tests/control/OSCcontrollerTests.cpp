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
#include "app/ApplicationGlobals.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "project/ApiController.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"

using namespace velunor::test;

namespace osc_controller_tests
{
    /** A controller on a free port of 127.0.0.1, its host the peer. */
    struct OscControllerRig
    {
        explicit OscControllerRig (const juce::String& host = "127.0.0.1")
        {
            controller.setHostIp (host);
            controller.setOutputPort (peer.getPort());
            controller.connectReceiver();
        }

        OSCcontrol& addControl (const juce::String& address, FrontEndControlListener* listener = nullptr)
        {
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
            auto& done = addControl ("/rig/done", &doneListener);
            const auto before = doneListener.values.size();

            for (auto& m : messages)
                ASSERT_TRUE (peer.send (controller.getBoundInputPort(), m));

            ASSERT_TRUE (peer.send (controller.getBoundInputPort(), juce::OSCMessage ("/rig/do?e", 1.0f)));
            ASSERT_TRUE (pumpUntil ([&] { return doneListener.values.size() > before; }));
            controller.removeControl (&done);
        }

        OscPeer peer;
        FrontEndControlListener doneListener;
        OSCcontroller controller { nullptr };
    };

    juce::OSCMessage message (const juce::String& address)   { return juce::OSCMessage (juce::OSCAddressPattern (address)); }

    template <typename... Args>
    juce::OSCMessage message (const juce::String& address, Args... args)
    {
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

    rig.play ({ message ("/mixer/*/gain", 0.2f) });
    EXPECT_TRUE (control.isLearning()) << "a pattern is not learned";
    EXPECT_EQ (control.getAddressPattern(), "/Velunor");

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

    const Case cases[] = {
        { "mixer/ch[1]/gain/", "/mixer/ch1/gain" },
        { "", "/Velunor" },
        { "/a*b?c{d}", "/abcd" },
        { "///", "" },            // the root pattern, which JUCE writes as an empty text
        { "/bad#address", "/Velunor" },
    };

    OSCcontroller controller (nullptr);
    auto& control = static_cast<OSCcontrol&> (*controller.createControl (VnControl::knob));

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
    ping.setMessageType (2);
    ping.setStartValue (2.6f);
    rig.controller.setPingAddress ("alive/");
    ASSERT_EQ (rig.controller.getPingMessage().size(), 1);
    EXPECT_EQ (rig.controller.getPingMessage()[0].getInt32(), 3);

    control.sendFeedback (0.5f);
    rig.controller.sendPing();
    ASSERT_TRUE (pumpUntil ([&] { return rig.peer.getReceived().size() >= 2; }));

    const auto received = rig.peer.getReceived();
    EXPECT_EQ (received[0].getAddressPattern().toString(), "/Velunor/fader1");
    ASSERT_EQ (received[0].size(), 1);
    EXPECT_EQ (received[0][0].getFloat32(), 0.5f);
    EXPECT_EQ (received[1].getAddressPattern().toString(), "/alive");

    ping.setMessageType (0);
    rig.controller.setPingAddress ("");
    EXPECT_EQ (rig.controller.getPingAddress(), "") << "the root, which sends nothing";
    EXPECT_EQ (rig.controller.getPingMessage().size(), 0);

    rig.peer.clear();
    rig.controller.sendPing();
    control.sendFeedback (1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.peer.getReceived().empty(); }));
    pumpFor (50);
    EXPECT_EQ (rig.peer.getReceived().size(), 1u);
}

TEST (OSCcontroller, MessagesFromAnyOtherSenderThanTheHostAreIgnored)
{
    OscControllerRig rig ("127.0.0.2");
    FrontEndControlListener fader;
    rig.addControl ("/fader", &fader);

    ASSERT_TRUE (rig.peer.send (rig.controller.getBoundInputPort(), message ("/fader", 1.0f)));
    pumpFor (200);
    EXPECT_TRUE (fader.values.empty());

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
    second.setInputPort (port);
    EXPECT_LT (second.getBoundInputPort(), 0) << "not listening";
    EXPECT_TRUE (CapturingLogger::current().getLines().joinIntoString ("\n").contains ("the input port " + juce::String (port)));

    rig.play ({ message ("/fader", 0.25f) });
    EXPECT_EQ (fader.values, std::vector<float> { 0.25f });
}

TEST (OSCcontroller, TheReceiverListensOnLoopbackAndRemoteControlIsOffUnlessChosen)
{
    OSCcontroller controller (nullptr);
    EXPECT_EQ (controller.getListenAddress(), "127.0.0.1");
    EXPECT_FALSE (controller.isRemoteControlEnabled());

    juce::ValueTree node (ControllerIds::hardwareController);
    controller.writeState (node);
    node.setProperty ("OSCRemoteControl", true, nullptr);
    node.removeProperty ("OSCListenAddress", nullptr);

    OSCcontroller loaded (nullptr);
    loaded.readState (node, false);
    EXPECT_TRUE (loaded.isRemoteControlEnabled());
    EXPECT_EQ (loaded.getListenAddress(), "127.0.0.1") << "a project without the setting listens on loopback";
}

TEST (OSCcontroller, WithRemoteControlChosenAMessageIsAlsoCarriedOutByTheRemoteControl)
{
    DataModule::Ptr model { new DataModule() };
    ApiController api { model };
    const juce::ScopedValueSetter<ApiController*> apiGlobal { appApiController, &api };
    auto& graph = model->getAudioCore()->getGraphProcessor();
    graph.setTempo (120.0);

    OscControllerRig rig;
    FrontEndControlListener control;
    rig.addControl ("/Transport/Tempo", &control);

    rig.play ({ message ("/Transport/Tempo", 100.0f) });
    EXPECT_EQ (graph.getTempo(), 120.0) << "off by default";
    EXPECT_EQ (control.values, std::vector<float> { 1.0f }) << "the control moves either way, kept to its range";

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

    juce::ValueTree withoutAddress (ControllerIds::hardwareControl);
    auto copy = node.createCopy();
    copy.getChildWithName (ControllerIds::controls).appendChild (withoutAddress, nullptr);

    OSCcontroller loaded (nullptr);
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
    auto& controller = static_cast<OSCcontroller&> (*model.manager().addController (std::make_unique<OSCcontroller> (&model.manager())));
    controller.setHostIp ("127.0.0.1");
    controller.setOutputPort (peer.getPort());

    auto& cues = *model.model->getCueListManager();
    auto& list = *cues.addCueList();
    auto* first = addCountingCue (list, "1");
    addCountingCue (list, "2");

    model.manager().setQuickAssign (true);
    list.fireCue (first, true);

    auto& snapshots = *model.model->getGlobalSnapshotList();
    snapshots.createSnapshot ("Intro");
    auto* verse = snapshots.createSnapshot ("Chorus");
    ASSERT_NE (verse, nullptr);
    snapshots.renameSnapshot (verse, "Verse");
    snapshots.recallSnapshotAt (1);
    snapshots.deleteSnapshotAt (0);

    ASSERT_TRUE (pumpUntil ([&] { return ! peer.getReceived ("/GlobalSnapshots/Removed").empty()
                                      && ! peer.getReceived ("/Controller/QuickAssign").empty(); }));
    pumpFor (50);

    EXPECT_EQ (peer.getReceived ("/Controller/QuickAssign")[0][0].getInt32(), 1);

    juce::StringArray cueReports;

    for (auto& m : peer.getReceived())
        if (m.getAddressPattern().toString().startsWith ("/CueLists/"))
            cueReports.add (m.getAddressPattern().toString());

    ASSERT_GE (cueReports.size(), 2);
    EXPECT_EQ (cueReports[0], "/CueLists/NextCue");
    EXPECT_EQ (cueReports[1], "/CueLists/ActiveCue");

    // name and index; the rename by name and id; the removal before the snapshot goes
    const auto added = peer.getReceived ("/GlobalSnapshots/Added");
    ASSERT_EQ (added.size(), 2u);
    EXPECT_EQ (added[1][0].getString(), "Chorus");
    EXPECT_EQ (added[1][1].getInt32(), 1);

    const auto renamed = peer.getReceived ("/GlobalSnapshots/Name");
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
