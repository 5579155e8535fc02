// The OSC controller's views in the Controllers window, on loopback sockets: the input page
// learning from the controller's host (and only from it), the typed address, and the settings
// panel's ports, ping and listen address, for new and existing controllers.
#include <gtest/gtest.h>

#include "control/CompanionController.h"
#include "control/OSCcontrol.h"
#include "control/OSCcontroller.h"
#include "control/OscPeer.h"
#include "rig/CapturingLogger.h"
#include "rig/ChangeCounter.h"
#include "ui/controllers/ControllersWindowRig.h"
#include "ui/controllers/OSCcontrollerInputEditor.h"
#include "ui/controllers/OSCcontrollerSettings.h"

using namespace velunor::test;

namespace
{
    /** A port of 127.0.0.1 that was free a moment ago. */
    int oscViewsFreePort()
    {
        // Port 0 lets the system pick a free port. The socket closes on return and so releases the
        // number for the controller to bind; if binding failed, the result is -1.
        juce::DatagramSocket socket (false);
        socket.bindToPort (0, "127.0.0.1");
        return socket.getBoundPort();
    }

    /** Sends from a socket bound to another loopback address than the controller's host. */
    bool oscViewsSendFrom (const juce::String& localAddress, int port, const juce::OSCMessage& message)
    {
        juce::DatagramSocket socket (false);

        // A packet carries the address its socket is bound to, and that is what the receiver
        // compares with its host. If the system does not offer this loopback address, false comes
        // back and the test stops there, rather than taking a packet that was never sent for a
        // rejected one.
        if (! socket.bindToPort (0, localAddress))
            return false;

        // Declared after the socket and so destroyed before it: the sender borrows the socket and
        // does not own it. If connecting fails, the && below skips the send.
        juce::OSCSender sender;
        return sender.connectToSocket (socket, "127.0.0.1", port) && sender.send (message);
    }

    // Searches depth first and returns the first component with both the ID and the type, or null.
    // An ID match of another type is passed over, and its children are still searched.
    template <typename Type>
    Type* oscViewsChild (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

            if (auto* found = oscViewsChild<Type> (*child, id))
                return found;
        }

        return nullptr;
    }

    /** The Controllers window with the OSC controller "Tablet" on loopback, talking to a peer. */
    struct OscViewsRig : ControllersWindowRig
    {
        OscViewsRig()
        {
            // The fader is created before the controller is added, so the editor has a control to
            // show as soon as it shows the controller.
            auto made = std::make_unique<OSCcontroller> (&manager());
            made->createControl (VnControl::fader);
            tablet = &addController (std::move (made), "Tablet");
            // Host and ports are set after the controller has joined the manager. The input port
            // is a free one, for the tests to send to; the output port is the peer's, so what the
            // controller sends, such as its pings, ends up there. The last check makes sure the
            // receiver really is bound before a test relies on it.
            tablet->setHostIp ("127.0.0.1");
            tablet->setInputPort (oscViewsFreePort());
            tablet->setOutputPort (peer.getPort());
            EXPECT_TRUE (tablet->isReceiverConnected());
        }

        // Index 0 is the fader made in the constructor, the one control the rig gives the
        // controller.
        OSCcontrol& fader() const   { return *static_cast<OSCcontrol*> (tablet->getControl (0)); }

        /** The input page the control editor shows now, once it is bound to the control. */
        OSCcontrollerInputEditor* page() const
        {
            // The rig has a single control, so any bound control is the right one and a null check
            // is enough. The page is looked up again after the wait, since it may have been
            // replaced during pumping; null means no such page is shown.
            pumpUntil ([this]
            {
                auto* shown = dynamic_cast<OSCcontrollerInputEditor*> (editor().getControlEditor().getInputEditor());
                return shown != nullptr && shown->getControl() != nullptr;
            });

            return dynamic_cast<OSCcontrollerInputEditor*> (editor().getControlEditor().getInputEditor());
        }

        /** The settings of the shown controller, opened from the editor's settings button. */
        OSCcontrollerSettings* openSettings() const
        {
            editor().findButton ("settingsButton")->triggerClick();
            // Existing is not enough: the wait goes on until the panel is showing, so that clicks
            // and snapshots act on a laid-out panel.
            pumpUntil ([] { auto* s = openCallOutContent<OSCcontrollerSettings>(); return s != nullptr && s->isShowing(); });
            return openCallOutContent<OSCcontrollerSettings>();
        }

        // A member, so it is built after the base's window and destroyed before it. The controller
        // can therefore still be there when the peer's socket closes.
        OscPeer peer;
        OSCcontroller* tablet = nullptr;
    };
}

//==============================================================================
TEST (GuiOSCcontrollerInputEditor, LearnsAPlainAddressFromTheHostOnlyAndTakesItsLastPartAsName)
{
    OscViewsRig rig;
    auto* page = rig.page();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->isEnabled());
    EXPECT_EQ (page->getAddressEditor().getText(), "/Velunor");
    EXPECT_TRUE (page->getRenameButton().getToggleState()) << "\"Learn Name\" is on by default";

    page->getLearnButton().triggerClick();
    // Waits for the control and for the button of the page shown at that moment, so the packets
    // below meet a control that is already learning.
    ASSERT_TRUE (pumpUntil ([&] { return rig.fader().isLearning() && rig.page()->getLearnButton().getToggleState(); }));
    const auto port = rig.tablet->getBoundInputPort();

    {
        SCOPED_TRACE ("a sender on 127.0.0.2 is not the host: nothing changes");
        ASSERT_TRUE (oscViewsSendFrom ("127.0.0.2", port, juce::OSCMessage ("/Intruder/Knob", 1.0f)));
        // Proving that nothing changed needs proof that the packet arrived. The log line gives
        // that, and the pump after it lets any change that was posted take effect before the
        // checks.
        ASSERT_TRUE (pumpUntil ([] { return CapturingLogger::current().contains ("dropped a packet from 127.0.0.2"); }));
        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_TRUE (rig.fader().isLearning());
        EXPECT_EQ (rig.fader().getAddressPattern(), "/Velunor");
    }

    {
        SCOPED_TRACE ("a wildcard address from the host is not learned");
        // Counts from before the packet is sent. This one comes from the host, so no
        // dropped-packet line will appear; the control's change message shows that it got through,
        // and only then do the checks that learning is still on mean anything.
        ChangeCounter changes (rig.fader());
        ASSERT_TRUE (rig.peer.send (port, juce::OSCMessage ("/Mixer/*", 0.5f)));
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        EXPECT_TRUE (rig.fader().isLearning());
        EXPECT_EQ (rig.fader().getAddressPattern(), "/Velunor");
    }

    {
        SCOPED_TRACE ("a plain address from the host is learned and names the control");
        ASSERT_TRUE (rig.peer.send (port, juce::OSCMessage ("/Mixer/Fader1", 0.25f)));
        ASSERT_TRUE (pumpUntil ([&] { return ! rig.fader().isLearning(); }));
        // The pattern is stored whole, while the name is what follows the last slash:
        // "/Mixer/Fader1" gives "Fader1".
        EXPECT_EQ (rig.fader().getAddressPattern(), "/Mixer/Fader1");
        EXPECT_EQ (rig.fader().getName(), "Fader1");
        EXPECT_TRUE (pumpUntil ([&] { return rig.page()->getAddressEditor().getText() == "/Mixer/Fader1"
                                             && ! rig.page()->getLearnButton().getToggleState(); }));
    }

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.editor(), "GuiOSCcontrollerInputEditor-learned").existsAsFile());
}

TEST (GuiOSCcontrollerInputEditor, TypedAddressesAreCleanedAndLearnNameIsTheSetting)
{
    OscViewsRig rig;
    auto* page = rig.page();
    ASSERT_NE (page, nullptr);

    // The first address gains its leading slash and the second loses its wildcard character. The
    // last case returns to the default address; as "/Mixer/Fader2" is stored just before it, the
    // value from the start of the test cannot make it pass.
    const struct { const char* typed; const char* stored; } cases[] = {
        { "Mixer/Fader1",   "/Mixer/Fader1" },
        { "/Mixer/Fa*der2", "/Mixer/Fader2" },
        { "",               "/Velunor" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Here true asks for a change message, as typing would cause, so the page handles the text
        // without Return being pressed.
        page->getAddressEditor().setText (c.typed, true);
        EXPECT_TRUE (pumpUntil ([&] { return rig.fader().getAddressPattern() == c.stored; })) << rig.fader().getAddressPattern();
    }

    page->getRenameButton().triggerClick();
    // The fallback is true, so this ends only when false has actually been stored; a missing value
    // would still read as on.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.model->getContext().settings->getBoolValue ("renameOSCLearn", true); }));

    // Learning now keeps the name.
    rig.page()->getLearnButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.fader().isLearning(); }));
    ASSERT_TRUE (rig.peer.send (rig.tablet->getBoundInputPort(), juce::OSCMessage ("/Mixer/Fader7", 0.5f)));
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.fader().isLearning(); }));
    // "Fader" is the name the control had before. The end of learning shows that the message was
    // taken; with the setting on, the name would now be "Fader7".
    EXPECT_EQ (rig.fader().getName(), "Fader");
    // Puts the setting back on, the state that the learning test above expects at its start.
    rig.model->getContext().settings->setValue ("renameOSCLearn", true);
}

TEST (GuiOSCcontrollerInputEditor, CompanionControlsAreEditedAsOsc)
{
    ControllersWindowRig rig;
    auto* companion = rig.manager().addCompanionController();
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getController() == companion; }));
    // Stops here if the controller came without controls, since the next wait could then never be
    // met.
    ASSERT_GT (companion->getNumControls(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getControlEditor().getControl() != nullptr; }));

    auto* page = dynamic_cast<OSCcontrollerInputEditor*> (rig.editor().getControlEditor().getInputEditor());
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return page->getControl() == rig.editor().getControlEditor().getControl(); }));
    // The counterpart to the Mackie test: the transformation editor must not treat OSC values as
    // MIDI.
    EXPECT_FALSE (rig.editor().getControlEditor().getTransformationEditor().isMidiMode());
}

//==============================================================================
TEST (GuiOSCcontrollerSettings, PortsTakeOnlyWholeNumbersUpTo65535AndOkWritesTheRest)
{
    OscViewsRig rig;
    auto* settings = rig.openSettings();
    ASSERT_NE (settings, nullptr);
    // Remembered before anything is typed: it is the value the field must fall back to and the
    // port the controller must still have after OK.
    const auto boundPort = rig.tablet->getInputPort();
    auto& input = *oscViewsChild<juce::TextEditor> (*settings, "inputPortEdit");
    EXPECT_EQ (input.getText(), juce::String (boundPort));
    EXPECT_EQ (oscViewsChild<juce::TextEditor> (*settings, "listenAddressEdit")->getText(), "127.0.0.1");
    EXPECT_TRUE (oscViewsChild<juce::Button> (*settings, "saveButton")->isVisible());
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*settings->getParentComponent(), "GuiOSCcontrollerSettings-edit").existsAsFile());

    // One input for each way to fail: no number at all, above 65535, zero, and negative.
    for (auto* typed : { "abc", "70000", "0", "-5" })
    {
        SCOPED_TRACE (typed);
        input.setText (typed, false);
        // Calls the field's key handler directly, so no keyboard focus is needed. As setText sent
        // no message, Return is the moment the text is checked.
        input.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (pumpUntil ([&] { return input.getText() == juce::String (boundPort); })) << "the last valid port again";
    }

    // Typed and not confirmed: OK does not write it; the name and host are written.
    input.setText ("70000", false);
    oscViewsChild<juce::TextEditor> (*settings, "controllerName")->setText ("Tablet 2", false);
    // Taken before OK is clicked. After that the panel, and with it the input reference above, may
    // be gone, so the checks below use the controller.
    juce::Component::SafePointer<juce::Component> box (settings->getParentComponent());
    oscViewsChild<juce::Button> (*settings, "ok-button")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return box == nullptr || ! box->isVisible(); }));
    EXPECT_EQ (rig.tablet->getName(), "Tablet 2");
    EXPECT_EQ (rig.tablet->getInputPort(), boundPort);
    // Accepting the other fields must leave the receiver connected on the port it had.
    EXPECT_TRUE (rig.tablet->isReceiverConnected());

    // parsePort returns 0 for text it refuses, which is unambiguous because port 0 is refused too.
    // 65535 is the highest port, spaces around the number are ignored, and a fraction is rejected
    // rather than cut to 80.
    EXPECT_EQ (OSCcontrollerSettings::parsePort ("65535"), 65535);
    EXPECT_EQ (OSCcontrollerSettings::parsePort (" 8000 "), 8000);
    EXPECT_EQ (OSCcontrollerSettings::parsePort ("65536"), 0);
    EXPECT_EQ (OSCcontrollerSettings::parsePort ("80.5"), 0);
}

TEST (GuiOSCcontrollerSettings, ThePingArrivesAtItsIntervalWithItsKindAndValue)
{
    OscViewsRig rig;
    auto* settings = rig.openSettings();
    ASSERT_NE (settings, nullptr);

    constexpr int intervalMs = 250;
    // The synchronous notification makes the slider's handler write the interval immediately. The
    // fields below are set without notification, so their values wait in the panel until OK reads
    // them.
    oscViewsChild<juce::Slider> (*settings, "pingSlider")->setValue (intervalMs, juce::sendNotificationSync);
    EXPECT_EQ (rig.tablet->getPingSender().getInterval(), intervalMs) << "the interval is written at once";

    oscViewsChild<juce::TextEditor> (*settings, "pingEdit")->setText ("/ping", false);
    oscViewsChild<juce::Button> (*settings, "enablePing")->setToggleState (true, juce::dontSendNotification);
    oscViewsChild<juce::Button> (*settings, "pingParameterInt")->setToggleState (true, juce::dontSendNotification);
    oscViewsChild<juce::Slider> (*settings, "pingValueSlider")->setValue (7, juce::dontSendNotification);
    oscViewsChild<juce::Button> (*settings, "ok-button")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.tablet->getPingSender().isEnabled(); }));

    // Drops pings that arrived while the test was waiting, so that the count below starts level
    // with the empty list of arrivals.
    rig.peer.clear();
    std::vector<double> arrivals;
    ASSERT_TRUE (pumpUntil ([&]
    {
        // Adds at most one time stamp per poll, taken when the poll notices the ping. Should two
        // pings come between polls, the second is stamped on the next one.
        if (rig.peer.getReceived ("/ping").size() > arrivals.size())
            arrivals.push_back (juce::Time::getMillisecondCounterHiRes());

        return arrivals.size() >= 6;
    }, 10000));

    // Six arrivals enclose five gaps, hence size minus one: 1250 ms from first to last gives 250.
    // Averaging evens out the jitter of single polls, and the 20 percent tolerance accepts a mean
    // from 200 to 300 ms.
    const auto mean = (arrivals.back() - arrivals.front()) / (double) (arrivals.size() - 1);
    EXPECT_NEAR (mean, intervalMs, intervalMs * 0.2);

    auto pings = rig.peer.getReceived ("/ping");
    ASSERT_FALSE (pings.empty());
    ASSERT_EQ (pings.front().size(), 1);
    // The type is checked before the value is read. The slider works in doubles, so this also
    // shows that choosing the integer kind really sends an int32.
    ASSERT_TRUE (pings.front()[0].isInt32());
    EXPECT_EQ (pings.front()[0].getInt32(), 7);
    // Stops the pings before the rig goes, as the peer they are sent to is destroyed ahead of the
    // window and its controller.
    rig.tablet->getPingSender().setEnabled (false);
}

TEST (GuiOSCcontrollerSettings, ANewControllerGetsTheShownIntervalAndAnEditClosesWhenItsControllerGoes)
{
    ControllersWindowRig rig;

    {
        SCOPED_TRACE ("new: the dialog's interval, loopback");
        rig.manager().showNewOscControllerDialog();
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<OSCcontrollerSettings>() != nullptr; }));
        auto& dialog = *ControllersWindowRig::openDialogContent<OSCcontrollerSettings>();
        EXPECT_FALSE (oscViewsChild<juce::Button> (dialog, "saveButton")->isVisible());
        // The interval shown at first. The test then picks 700, so a controller that ignored the
        // dialog and kept 1000 would be noticed.
        EXPECT_EQ (oscViewsChild<juce::Slider> (dialog, "pingSlider")->getValue(), 1000.0);
        oscViewsChild<juce::TextEditor> (dialog, "inputPortEdit")->setText (juce::String (oscViewsFreePort()), false);
        oscViewsChild<juce::TextEditor> (dialog, "ipEdit")->setText ("127.0.0.1", false);
        oscViewsChild<juce::Slider> (dialog, "pingSlider")->setValue (700, juce::sendNotificationSync);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (*dialog.getTopLevelComponent(), "GuiOSCcontrollerSettings-new").existsAsFile());
        oscViewsChild<juce::Button> (dialog, "ok-button")->triggerClick();

        ASSERT_TRUE (pumpUntil ([&] { return rig.manager().getNumControllers() == 1; }));
        auto* made = dynamic_cast<OSCcontroller*> (rig.manager().getController (0));
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getPingSender().getInterval(), 700);
        // With a loopback host entered, the new controller must listen on loopback too.
        EXPECT_EQ (made->getListenAddress(), "127.0.0.1");
        EXPECT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<OSCcontrollerSettings>() == nullptr; }));
    }

    {
        SCOPED_TRACE ("edit: the controller removed while its settings show");
        // The controller made in the first block is reused here. The settings button acts on the
        // controller being shown, so the click has to wait until the editor has it.
        ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getController() != nullptr; }));
        rig.editor().findButton ("settingsButton")->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openCallOutContent<OSCcontrollerSettings>() != nullptr; }));
        juce::Component::SafePointer<juce::Component> box (ControllersWindowRig::openCallOutContent<OSCcontrollerSettings>()->getParentComponent());

        // A panel of its own, not shown: OK after the removal writes into nothing.
        auto loose = rig.manager().getController (0)->createSettingsComponent();
        // By now the call-out and the loose panel both refer to this controller. The first must
        // close by itself; the second is held by the test and stays usable.
        rig.manager().removeController (rig.manager().getController (0));
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr || ! box->isVisible(); })) << "the call-out closes";
        oscViewsChild<juce::Button> (*loose, "ok-button")->triggerClick();
        oscViewsChild<juce::Button> (*loose, "saveButton")->triggerClick();
        // Connect is tried as well as OK and Save, since it too would act on the controller that
        // has been removed.
        oscViewsChild<juce::Button> (*loose, "connectButton")->triggerClick();
        // Runs the three queued clicks while the loose panel still exists; the count after it
        // shows that none of them brought a controller back.
        EXPECT_TRUE (pumpPostedMessages());
        EXPECT_EQ (rig.manager().getNumControllers(), 0);
    }
}
