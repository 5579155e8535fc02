// The OSC remote control's panel on loopback, with free ports: what it connects and where it
// listens, a cue recalled from the controller's address and answered, a sender on another address
// ignored, ports and addresses taken only when valid (other text gives the field its value back),
// a port another socket holds, and the panel in its three places (project options, dialog, and
// without OK where it is embedded).
#include <gtest/gtest.h>

#include "control/GlobalOscController.h"
#include "cues/CueTestHelpers.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ModelRootFixture.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/GlobalOscControlOptions.h"
#include "ui/options/ProjectOptionsWindow.h"

#include <vector>

using velunor::test::pumpPostedMessages;
using velunor::test::pumpUntil;
using velunor::test::ShownComponent;

namespace
{
    /** A UDP port on loopback that nothing held a moment ago. */
    int oscPanelFreePort()
    {
        // Binding to port 0 lets the system pick an unused port. The socket closes when the
        // function returns, which frees the number for the caller to bind.
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    /** The remote device: sends from a socket bound to its own address, hears the replies. */
    class OscPanelDevice final : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
    public:
        // Sending and receiving use separate sockets, so the source address of a message is
        // ownAddress while replies arrive on 127.0.0.1. That lets one device pose as 127.0.0.2.
        // The listener is added before the receiver connects, so no early reply is missed.
        explicit OscPanelDevice (const juce::String& ownAddress)
        {
            sendSocket.bindToPort (0, ownAddress);
            replySocket.bindToPort (0, "127.0.0.1");
            receiver.addListener (this);
            receiver.connectToSocket (replySocket);
        }

        // Disconnecting first stops the receiver's thread, so no callback can run while the
        // listener is taken out and the members it writes to are destroyed.
        ~OscPanelDevice() override
        {
            receiver.disconnect();
            receiver.removeListener (this);
        }

        // The system chose the port when the socket was bound, so it has to be asked for here.
        int getReplyPort() const   { return replySocket.getBoundPort(); }

        bool send (int port, const juce::OSCMessage& message)
        {
            // The target is set on each call, so one device can send to different ports. A failure
            // of either the connect or the send gives false.
            return sender.connectToSocket (sendSocket, "127.0.0.1", port) && sender.send (message);
        }

        juce::StringArray getReplyAddresses() const
        {
            // Replies are added on the receiver's thread, so the caller gets a copy made under the
            // lock and can search it without holding the lock.
            const juce::ScopedLock sl (lock);
            return replies;
        }

    private:
        void oscMessageReceived (const juce::OSCMessage& message) override
        {
            // With RealtimeCallback this runs on the receiver's own thread and not on the message
            // thread, so the list is locked against getReplyAddresses().
            const juce::ScopedLock sl (lock);
            replies.add (message.getAddressPattern().toString());
        }

        // Members are destroyed in reverse order, so the sockets outlive the sender and the
        // receiver that use them. They must stay declared first.
        juce::DatagramSocket sendSocket { false }, replySocket { false };
        juce::OSCSender sender;
        juce::OSCReceiver receiver;
        juce::CriticalSection lock;
        juce::StringArray replies;
    };

    /** Hears every message the remote control's receiver took, after the controller. */
    struct OscPanelMarker final : public GlobalOscController::OscListener
    {
        void oscMessageReceived (const juce::OSCMessage& message) override   { heard.add (message.getAddressPattern().toString()); }
        juce::StringArray heard;
    };

    struct OscPanelRig : velunor::test::ModelRootFixture<>
    {
        // The list number "1" and cue number "4" are what oscPanelRecall() sends; change them
        // together, or the recall finds no cue.
        OscPanelRig()
        {
            auto& list = *model->getCueListManager()->addCueList();
            list.setListNumber ("1");
            cue = velunor::test::addCountingCue (list, "4");
        }

        // The remote control goes off before the lists are cleared, so no late message can recall
        // a cue that is being removed. The cue pointer must not be used after the clear.
        ~OscPanelRig()
        {
            osc().setEnabled (false);
            model->getCueListManager()->clear();
        }

        GlobalOscController& osc() const   { return *model->getGlobalOscController(); }

        // Kept to read the cue's start count; the rig does not delete it.
        velunor::test::CountingCue* cue = nullptr;
    };

    /** "/Cue/Recall" of cue 4 in list 1. */
    juce::OSCMessage oscPanelRecall()
    {
        // Both numbers travel as strings, the list first and the cue second.
        juce::OSCMessage message { juce::OSCAddressPattern ("/Cue/Recall") };
        message.addString ("1");
        message.addString ("4");
        return message;
    }

    /** Types the text into the field and presses Return, as the user does. */
    bool oscPanelEnter (juce::TextEditor& field, const juce::String& text)
    {
        // False keeps the text change itself silent, so what the test sees comes from the Return
        // key. The editor passes Return on through a posted message, hence the pumping before the
        // caller checks the result.
        field.setText (text, false);
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        return pumpPostedMessages();
    }
}

TEST (GuiGlobalOscControlOptions, OnLoopbackItConnectsFiresTheControllersCueAndIgnoresOtherSenders)
{
    OscPanelRig rig;
    // Both senders are on this machine and differ in their source address alone, which is what the
    // receiver has to tell apart.
    OscPanelDevice controller ("127.0.0.1"), stranger ("127.0.0.2");
    const auto inputPort = oscPanelFreePort();

    GlobalOscControlOptions panel (rig.osc(), true);
    ShownComponent shown (panel, { 40, 40 });
    EXPECT_EQ (panel.getStatusText(), "Status:\nOSC not enabled");
    EXPECT_EQ (panel.getListenAddressChooser().getText(), "127.0.0.1") << "this machine only, by default";

    ASSERT_TRUE (oscPanelEnter (panel.getAddressEditor(), "127.0.0.1"));
    ASSERT_TRUE (oscPanelEnter (panel.getInputPortEditor(), juce::String (inputPort)));
    ASSERT_TRUE (oscPanelEnter (panel.getOutputPortEditor(), juce::String (controller.getReplyPort())));
    // The values are stored while OSC is still off, so the toggle below connects with exactly
    // these.
    EXPECT_EQ (rig.osc().getHostIp(), "127.0.0.1");
    EXPECT_EQ (rig.osc().getInputPort(), inputPort);
    EXPECT_EQ (rig.osc().getOutputPort(), controller.getReplyPort());

    panel.getEnableToggle().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusText().startsWith ("Status:\nInput connected\nOutput connected\n"); }))
        << panel.getStatusText();
    EXPECT_TRUE (panel.getStatusText().endsWith ("Listening on 127.0.0.1 port " + juce::String (inputPort))) << panel.getStatusText();

    velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiGlobalOscControlOptions-dialog-content");

    ASSERT_TRUE (controller.send (inputPort, oscPanelRecall()));
    // The message crosses a socket and threads before the cue starts, so the atomic start counter
    // is polled. It must reach 1, the value that the stranger's recall may not raise later.
    ASSERT_TRUE (pumpUntil ([&] { return rig.cue->startActions.load() == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return controller.getReplyAddresses().contains ("/CueLists/ActiveCue"); }))
        << controller.getReplyAddresses().joinIntoString (", ");

    // From another address: taken by nobody. A marker from the controller, sent after it, shows
    // that the receiver has come past it.
    OscPanelMarker marker;
    // The listener is added after the first recall, so what it hears comes from the three messages
    // below.
    rig.osc().addOscListener (&marker);
    ASSERT_TRUE (stranger.send (inputPort, oscPanelRecall()));
    // This second message tests the address filter by itself: it recalls nothing, so if it were
    // let through, the marker's list would be the place to show it.
    ASSERT_TRUE (stranger.send (inputPort, juce::OSCMessage (juce::OSCAddressPattern ("/Test/FromStranger"))));
    ASSERT_TRUE (controller.send (inputPort, juce::OSCMessage (juce::OSCAddressPattern ("/Test/Marker"))));
    ASSERT_TRUE (pumpUntil ([&] { return marker.heard.contains ("/Test/Marker"); }));
    // Work that the receiver may have posted gets its turn before the start count is read again.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_FALSE (marker.heard.contains ("/Test/FromStranger"));
    EXPECT_EQ (rig.cue->startActions.load(), 1);
    // The marker is a local declared after the rig and is destroyed first, so it has to be taken
    // out while the controller still exists.
    rig.osc().removeOscListener (&marker);
}

TEST (GuiGlobalOscControlOptions, OnlyValidPortsAndAddressesAreTakenAndAHeldPortIsNotConnected)
{
    OscPanelRig rig;
    const auto inputPort = oscPanelFreePort();
    // The connection is set before OSC is switched on, so the first attempt to connect already
    // uses the free port. Nothing has to listen on 9101, since UDP can be sent without a receiver.
    rig.osc().setConnection ("127.0.0.1", inputPort, 9101);
    rig.osc().setEnabled (true);

    GlobalOscControlOptions panel (rig.osc(), false);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusText().startsWith ("Status:\nInput connected\n"); })) << panel.getStatusText();

    struct Case { juce::TextEditor& field; const char* typed; juce::String kept; };
    const Case cases[] {
        { panel.getInputPortEditor(),  "abc",       juce::String (inputPort) },
        { panel.getInputPortEditor(),  "70000",     juce::String (inputPort) },
        { panel.getInputPortEditor(),  "0",         juce::String (inputPort) },
        { panel.getInputPortEditor(),  "-5",        juce::String (inputPort) },
        { panel.getInputPortEditor(),  "",          juce::String (inputPort) },
        { panel.getOutputPortEditor(), "12ab",      "9101" },
        { panel.getOutputPortEditor(), "65536",     "9101" },
        { panel.getAddressEditor(),    "osc.local", "127.0.0.1" },
        { panel.getAddressEditor(),    "1.2.3.456", "127.0.0.1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        ASSERT_TRUE (oscPanelEnter (c.field, c.typed));
        EXPECT_EQ (c.field.getText(), c.kept) << "the field shows the stored value again";
        // All three stored values are checked after each row, so a bad entry in one field may not
        // disturb the others either.
        EXPECT_EQ (rig.osc().getInputPort(), inputPort);
        EXPECT_EQ (rig.osc().getOutputPort(), 9101);
        EXPECT_EQ (rig.osc().getHostIp(), "127.0.0.1");
    }

    // A port another socket holds: not connected; a free one again: connected.
    juce::DatagramSocket holder (false);
    // The holder keeps its port until the end of the test. The number typed next is therefore
    // valid as text, and it is the connecting that has to fail.
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    ASSERT_TRUE (oscPanelEnter (panel.getInputPortEditor(), juce::String (holder.getBoundPort())));
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusText().startsWith ("Status:\nInput not connected\n"); })) << panel.getStatusText();

    const auto freePort = oscPanelFreePort();
    ASSERT_TRUE (oscPanelEnter (panel.getInputPortEditor(), juce::String (freePort)));
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusText().startsWith ("Status:\nInput connected\n"); })) << panel.getStatusText();
    // This is the port actually bound, as opposed to the stored setting, so it shows that the
    // receiver moved off the failed port.
    EXPECT_EQ (rig.osc().getBoundInputPort(), freePort);

    // Switched off elsewhere: the status says so at once, the fields keep their values.
    rig.osc().setEnabled (false);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusText() == "Status:\nOSC not enabled"; }));
    EXPECT_EQ (panel.getInputPortEditor().getText(), juce::String (freePort));

    EXPECT_TRUE (panel.getLocalAddressText().startsWith ("Local Ip Address:\n")) << panel.getLocalAddressText();
    // The panel was built with false as its second argument, the form without an OK button.
    EXPECT_FALSE (panel.getOkButton().isVisible());
}

TEST (GuiGlobalOscControlOptions, EmbeddedInTheProjectOptionsNoOkReactsAndTheDialogsOkClosesIt)
{
    OscPanelRig rig;

    // Opens the content in a dialog that deletes itself when it is dismissed. The safe pointer
    // turns null at that moment, which is how the test sees a window close.
    const auto launch = [] (std::unique_ptr<juce::Component> content, const juce::String& title)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = title;
        // The options take ownership, so the unique_ptr has to release the component; otherwise it
        // would be deleted twice.
        options.content.setOwned (content.release());
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        options.dialogBackgroundColour = juce::Colour (0xff3b3b3b);
        return juce::Component::SafePointer<juce::DialogWindow> (options.launchAsync());
    };

    auto project = launch (std::make_unique<ProjectOptionsWindow> (*rig.model->getProjectManager(), *rig.model,
                                                                   juce::LookAndFeel::getDefaultLookAndFeel()), "Project Options");
    ASSERT_TRUE (pumpUntil ([&] { return project != nullptr && project->isShowing(); }));
    auto* window = dynamic_cast<ProjectOptionsWindow*> (project->getContentComponent());
    ASSERT_NE (window, nullptr);
    // The tab count is asserted before a tab is chosen by index.
    ASSERT_EQ (window->getTabs().getNumTabs(), 3);
    EXPECT_EQ (window->getTabs().getTabNames(), juce::StringArray ({ "General", "Midi", "Osc Control" }));
    window->getTabs().setCurrentTabIndex (ProjectOptionsWindow::oscControlTab);

    auto* embedded = window->getOscControlOptions();
    ASSERT_NE (embedded, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return embedded->isShowing(); }));
    EXPECT_FALSE (embedded->getOkButton().isVisible());
    // The click is triggered from code, so the hidden button can still get it; what is tested is
    // that the button has no effect here.
    embedded->getOkButton().triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    // That nothing closes cannot be waited for as a condition, so a wrong close is given 200 ms to
    // show.
    velunor::test::pumpFor (200);
    EXPECT_NE (project, nullptr) << "the hidden OK closes nothing";
    velunor::test::VirtualDisplay::saveSnapshot (*project, "GuiGlobalOscControlOptions-project-options");
    project->exitModalState (1);
    // The first window has to be gone before the second opens, so the two modal dialogs do not
    // overlap.
    ASSERT_TRUE (pumpUntil ([&] { return project == nullptr; }));

    auto standAlone = launch (std::make_unique<GlobalOscControlOptions> (rig.osc(), true), "OSC Control");
    ASSERT_TRUE (pumpUntil ([&] { return standAlone != nullptr && standAlone->isShowing(); }));
    auto* panel = dynamic_cast<GlobalOscControlOptions*> (standAlone->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->getOkButton().isVisible());
    velunor::test::pumpFor (200);
    velunor::test::VirtualDisplay::saveSnapshot (*standAlone, "GuiGlobalOscControlOptions-dialog");
    panel->getOkButton().triggerClick();
    // The raw panel pointer dies with the dialog, so the check goes through the safe pointer.
    EXPECT_TRUE (pumpUntil ([&] { return standAlone == nullptr; }));
}
