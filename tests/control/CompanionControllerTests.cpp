// The companion surface with the companion application played by a peer on loopback: its 28
// controls, buttons and rotaries moved by their addresses, the names and value texts of what is
// assigned, the tempo, and the stored form.
#include <gtest/gtest.h>

#include "control/ControllerTestRig.h"
#include "control/FrontEndTestHelpers.h"
#include "control/OscPeer.h"

#include "control/CompanionController.h"
#include "control/ControllerIds.h"
#include "control/OSCcontrol.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "rig/MessagePump.h"

using namespace velunor::test;

namespace companion_tests
{
    /** A companion controller of a model on a free port, sending to the peer. */
    struct CompanionRig
    {
        // The model's manager owns the controller, so the rig keeps a plain pointer to it. Input
        // port 0 asks for a free port, and the output port is the one the peer listens on.
        CompanionRig()
        {
            companion = static_cast<CompanionController*> (model.manager().addController (
                std::make_unique<CompanionController> (&model.manager(), 0, peer.getPort())));
        }

        // Runs the message loop until at least count messages have come in for the address.
        // Messages received earlier count too, so clear the peer first when only new ones matter.
        bool waitFor (const juce::String& address, size_t count = 1)
        {
            return pumpUntil ([&] { return peer.getReceived (address).size() >= count; });
        }

        // Declared before the model, so it is destroyed after it and the controller never outlives
        // the peer it sends to.
        OscPeer peer;
        ControllerModel model;
        CompanionController* companion = nullptr;
    };
}

using namespace companion_tests;

TEST (CompanionController, ANewCompanionHasTwentyFourButtonsAndFourRotaries)
{
    // Works without a manager, so the defaults can be read with no model around it.
    CompanionController companion (nullptr, 0, 0);
    ASSERT_EQ (companion.getNumControls(), 28);
    EXPECT_EQ (companion.getName(), "Companion");
    EXPECT_EQ (companion.getHostIp(), "127.0.0.1");
    EXPECT_TRUE (companion.isReceiverConnected());

    struct Case
    {
        int index;
        const char* name;
        const char* address;
        const char* tag;
        int style;
    };

    // The first and last of each group. Button numbers are the index plus 1, rotary numbers the
    // index minus 23, so index 27 is Rotary 4.
    const Case cases[] = {
        { 0, "Generic Button 1", "/Companion/GenericButtons/Button1", "GenericButton1", VnControl::button },
        { 23, "Generic Button 24", "/Companion/GenericButtons/Button24", "GenericButton24", VnControl::button },
        { 24, "Rotary 1", "/Companion/Rotary1", "Rotary1", VnControl::knob },
        { 27, "Rotary 4", "/Companion/Rotary4", "Rotary4", VnControl::knob },
    };

    for (const auto& c : cases)
    {
        auto* control = static_cast<OSCcontrol*> (companion.getControl (c.index));
        EXPECT_EQ (control->getName(), c.name);
        EXPECT_EQ (control->getAddressPattern(), c.address);
        EXPECT_EQ (control->getTag(), c.tag);
        EXPECT_EQ (control->getControlStyle(), c.style);
        EXPECT_EQ (control->getTransform().isToggle(), c.style == VnControl::button);
    }
}

TEST (CompanionController, ButtonsAndRotariesMoveOnTheirAddresses)
{
    CompanionRig rig;
    FrontEndControlListener button5, rotary2;
    rig.companion->getControl (4)->addControlListener (&button5);
    rig.companion->getControl (25)->addControlListener (&rotary2);
    // The rig asked for port 0, so the real port has to be read back before the peer can send.
    const auto port = rig.companion->getBoundInputPort();

    ASSERT_TRUE (rig.peer.send (port, juce::OSCMessage ("/Companion/GenericButtons/Button5", 1.0f)));
    ASSERT_TRUE (rig.peer.send (port, juce::OSCMessage ("/Companion/Rotary2", 0.25f)));
    // The rotary's message is sent last, so waiting for it is taken to cover the button's as well.
    ASSERT_TRUE (pumpUntil ([&] { return ! rotary2.values.empty(); }));

    EXPECT_EQ (button5.values, std::vector<float> { 1.0f });
    EXPECT_EQ (rotary2.values, std::vector<float> { 0.25f });
}

TEST (CompanionController, TheNamesAndValueTextsOfAssignedControlsGoToTheApplicationByTag)
{
    CompanionRig rig;
    FrontEndControlListener cutoff ("Cutoff");
    auto* rotary2 = rig.companion->getControl (25);
    rotary2->addControlListener (&cutoff);

    // The listener was added directly and not by an assignment, so the test itself reports the
    // control as assigned. This call leads to the single name message checked below.
    rig.companion->controlAssigned (rotary2);
    rig.companion->sendFeedbackText (rotary2, "1.2 kHz");
    rotary2->sendFeedback (0.5f);
    // The feedback value goes out after the name and the value text, so once it is here both of
    // those are expected to be here too.
    ASSERT_TRUE (rig.waitFor ("/Companion/Rotary2"));

    const auto names = rig.peer.getReceived ("/Companion/ControllerNames");
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (names[0][0].getString(), "Rotary2");
    EXPECT_EQ (names[0][1].getString(), "Cutoff");

    const auto values = rig.peer.getReceived ("/Companion/ControllerValues");
    ASSERT_EQ (values.size(), 1u);
    EXPECT_EQ (values[0][0].getString(), "Rotary2");
    EXPECT_EQ (values[0][1].getString(), "1.2 kHz");

    // Without clearing, the name received above would count towards the 28. A refresh sends a name
    // for every control, although only one has a listener.
    rig.peer.clear();
    rig.companion->refreshControlNames();
    ASSERT_TRUE (rig.waitFor ("/Companion/ControllerNames", 28));
    EXPECT_EQ (rig.peer.getReceived ("/Companion/ControllerNames")[0][0].getString(), "GenericButton1");
}

TEST (CompanionController, ATempoChangeIsReported)
{
    CompanionRig rig;
    rig.model.model->getAudioCore()->getGraphProcessor().setTempo (128.0);

    ASSERT_TRUE (pumpUntil ([&]
    {
        // The newest report is compared, since others may have come before it. 128 is exact as a
        // float, so the plain comparison holds.
        const auto tempo = rig.peer.getReceived ("/Velunor/TempoChange");
        return ! tempo.empty() && tempo.back()[0].getFloat32() == 128.0f;
    }));
}

TEST (CompanionController, ALoadedCompanionHasExactlyItsStoredControls)
{
    CompanionController original (nullptr, 0, 0);

    // Removing from the end keeps the remaining indices valid. Indices 27 down to 3 go, which
    // leaves Buttons 1 to 3.
    for (int i = original.getNumControls(); --i >= 3;)
        original.removeControl (original.getControl (i));

    juce::ValueTree node (ControllerIds::hardwareController);
    original.writeState (node);
    EXPECT_EQ (node[ControllerIds::controllerType].toString(), "Companion");
    // With port 0 the loaded controller looks for a free port and does not compete with the
    // original, which still exists.
    node.setProperty (ControllerIds::oscInPort, 0, nullptr);

    CompanionController loaded (nullptr, 0, 0);
    loaded.readState (node, false);

    // The new controller started with 28 controls of its own. Reading the state replaces them, so
    // there are 3 and not 31.
    ASSERT_EQ (loaded.getNumControls(), 3);
    EXPECT_EQ (static_cast<OSCcontrol*> (loaded.getControl (2))->getAddressPattern(), "/Companion/GenericButtons/Button3");
    EXPECT_EQ (loaded.getControl (2)->getTag(), "GenericButton3");
}
