// The "OSC" page on an OSC send cue of a real model and its destination editor, shown on the
// test display, sending over loopback to a real receiver: the message text as typed and shown
// back, "Test", the destination chooser, and destinations added, edited and removed.
#include <gtest/gtest.h>

#include "control/OscPeer.h"
#include "cues/OSCCueSender.h"
#include "cues/OSCsendCue.h"
#include "rig/ChangeCounter.h"
#include "rig/ScriptedPrompts.h"
#include "ui/cues/SendPagesTestRig.h"
#include "ui/cues/OSCsendCueEditor.h"
#include "ui/cues/OscDestinationEditor.h"

using namespace velunor::test;

namespace
{
    /** The arguments of a received message as text: i1 f2.500 shello. */
    juce::String oscPageArguments (const juce::OSCMessage& message)
    {
        juce::StringArray parts;

        for (const auto& a : message)
        {
            if (a.isFloat32())      parts.add ("f" + juce::String (a.getFloat32(), 3));
            else if (a.isInt32())   parts.add ("i" + juce::String (a.getInt32()));
            else if (a.isString())  parts.add ("s" + a.getString());
            else                    parts.add ("?");
        }

        return parts.joinIntoString (" ");
    }

    /** An OSC send cue on its page, the destination "Lights" at a loopback receiver. */
    struct OscSendPageRig : SendPagesRig
    {
        OscSendPageRig()
        {
            sender().addDestination ("Lights", "127.0.0.1", receiver.getPort());
            lights = sender().getDestination (0)->uid;
        }

        ~OscSendPageRig()
        {
            shown.reset();
            page.reset();
            destinations.reset();
        }

        OSCCueSender& sender() const   { return lists().getOscSender(); }

        OSCsendCueEditor& open()
        {
            page.emplace (cue, *model);
            show (*page);
            return *page;
        }

        /** Waits until the receiver holds count messages, then a little longer for any that
            should not come. */
        size_t receivedAfter (size_t count)
        {
            pumpUntil ([&] { return receiver.getReceived().size() >= count; }, 2000);
            pumpFor (100);
            return receiver.getReceived().size();
        }

        OscPeer receiver;
        int lights = 0;
        OSCsendCue* cue = add<OSCsendCue>();
        std::optional<OSCsendCueEditor> page;
        std::optional<OscDestinationEditor> destinations;
    };
}

TEST (GuiOSCsendCueEditor, TypedTextIsShownBackAsTheCueHoldsItAndTestSendsItOncePerClick)
{
    OscSendPageRig rig;
    auto& page = rig.open();
    auto& field = sendPagesChild<juce::TextEditor> (page, "addressEditor");
    auto& chooser = sendPagesChild<juce::ComboBox> (page, "cmbDestination");
    auto& test = sendPagesChild<juce::Button> (page, "testButton");

    EXPECT_EQ (field.getText(), "/");
    EXPECT_EQ (sendPagesItems (chooser), "Lights");
    EXPECT_EQ (chooser.getSelectedId(), 0);
    chooser.setSelectedId (rig.lights, juce::sendNotificationSync);
    EXPECT_EQ (rig.cue->getDestination(), rig.lights);

    struct Case { const char* typed; const char* shown; const char* sent; };
    const Case cases[] {
        { "Light/Fade 1 2.5 hello",     "/Light/Fade 1 2.50 hello",      "i1 f2.500 shello" },
        { "/a \"two words\" '5'",       "/a \"two words\" \"5\"",        "stwo words s5" },
        { "/a \"5\"",                   "/a \"5\"",                      "s5" },
        { "/a 5",                       "/a 5",                          "i5" },
        { "/a 0.125",                   "/a 0.125",                      "f0.125" },
        { "/a -3",                      "/a -3",                         "i-3" },
        { "/a  7",                      "/a 0 7",                        "i0 i7" },
        { "/go* 1",                     "/go 1",                         "i1" },
    };

    size_t sent = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        sendPagesType (field, c.typed);
        sendPagesSettle();
        EXPECT_EQ (field.getText(), c.shown);

        // Shown back, the text is the same message: taking it again changes nothing.
        ChangeCounter changes (*rig.cue);
        sendPagesType (field, field.getText());
        sendPagesSettle();
        EXPECT_EQ (changes.takeDispatched(), 0);
        EXPECT_EQ (field.getText(), c.shown);

        test.triggerClick();
        ASSERT_EQ (rig.receivedAfter (++sent), sent) << "one datagram per click";
        const auto received = rig.receiver.getReceived().back();
        EXPECT_EQ (received.getAddressPattern().toString(), juce::String (c.shown).upToFirstOccurrenceOf (" ", false, false));
        EXPECT_EQ (oscPageArguments (received), c.sent);
    }

    EXPECT_FALSE (rig.list->isRunning()) << "Test runs outside the list";
    test.triggerClick();
    test.triggerClick();
    EXPECT_EQ (rig.receivedAfter (sent + 2), sent + 2);

    // A refused address keeps the message and the typed text.
    sendPagesType (field, "/with#hash 1");
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getMessageText(), "/go 1");
    EXPECT_EQ (field.getText(), "/with#hash 1");

    sendPagesType (field, "/Light/Fade 0.125 \"main mix\"");
    sendPagesSettle();
    rig.shoot ("GuiOSCsendCueEditor-page");
}

TEST (GuiOSCsendCueEditor, ARemovedDestinationLeavesNothingChosenAndTestSendsNothing)
{
    OscSendPageRig rig;
    rig.sender().addDestination ("", "127.0.0.1", 9);   // no name: not offered
    rig.cue->setDestination (rig.lights);
    auto& page = rig.open();
    auto& chooser = sendPagesChild<juce::ComboBox> (page, "cmbDestination");
    EXPECT_EQ (sendPagesItems (chooser), "Lights");
    EXPECT_EQ (chooser.getSelectedId(), rig.lights);

    // Through the page's own button: the editor opens in a call-out box at it.
    sendPagesChild<juce::Button> (page, "btnDestination").triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().size() == 1; }));
    auto* box = ShownComponent::openCallOuts().getFirst();
    auto& editor = sendPagesChildOfType<OscDestinationEditor> (*box);
    ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing(); }));
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*box, "GuiOSCsendCueEditor-destinations");

    auto& list = sendPagesChild<juce::ListBox> (editor, "listBox");
    list.selectRow (0);
    sendPagesChild<juce::Button> (editor, "btnRemove").triggerClick();
    sendPagesSettle();

    EXPECT_EQ (rig.sender().getNumDestinations(), 1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (editor.getSelectedDestination(), nullptr);
    EXPECT_EQ (sendPagesItems (chooser), "");
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (rig.cue->getDestination(), rig.lights) << "the cue keeps the uid until another is chosen";

    sendPagesChild<juce::Button> (page, "testButton").triggerClick();
    pumpFor (200);
    EXPECT_TRUE (rig.receiver.getReceived().empty());
}

TEST (GuiOscDestinationEditor, TypingEditsOnlyTheSelectedDestinationAndAPortOnlyAsAWholeNumber)
{
    OscSendPageRig rig;
    auto& editor = rig.destinations.emplace (rig.cue);
    rig.show (editor);

    auto& name = sendPagesChild<juce::TextEditor> (editor, "nameEditor");
    auto& ip = sendPagesChild<juce::TextEditor> (editor, "ipEditor");
    auto& port = sendPagesChild<juce::TextEditor> (editor, "portEditor");
    auto& list = sendPagesChild<juce::ListBox> (editor, "listBox");
    auto& sender = rig.sender();
    const auto lightsText = sender.getDestinationText (0);

    // Nothing selected: typing edits nothing; "Add" takes the typed values.
    sendPagesType (name, "Video");
    sendPagesType (ip, "127.0.0.9");
    sendPagesType (port, "9000");
    sendPagesSettle();
    EXPECT_EQ (sender.getDestinationText (0), lightsText);

    sendPagesChild<juce::Button> (editor, "btnAddNew").triggerClick();
    sendPagesSettle();
    ASSERT_EQ (sender.getNumDestinations(), 2);
    EXPECT_EQ (sender.getDestinationText (1), "Video - 127.0.0.9:9000");
    EXPECT_NE (sender.getDestination (1)->uid, 0);
    EXPECT_NE (sender.getDestination (1)->uid, rig.lights);
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_EQ (editor.getSelectedDestination(), sender.getDestination (1));

    // Typing now edits the new one.
    sendPagesType (name, "Video Wall");
    sendPagesSettle();
    EXPECT_EQ (sender.getDestinationText (1), "Video Wall - 127.0.0.9:9000");

    for (const auto* refused : { "8000x", "x8000", "0", "65536", "" })
    {
        SCOPED_TRACE (refused);
        sendPagesType (port, refused);
        sendPagesSettle();
        EXPECT_EQ (sender.getDestination (1)->port, 9000);
        EXPECT_EQ (port.getText(), "9000") << "the field shows the port again";
    }

    sendPagesType (port, "65535");
    sendPagesSettle();
    EXPECT_EQ (sender.getDestination (1)->port, 65535);
    rig.shoot ("GuiOscDestinationEditor-edited");

    // Sent to where address and port now point.
    OscPeer moved;
    sendPagesType (port, juce::String (moved.getPort()));
    sendPagesType (ip, "127.0.0.1");
    sendPagesSettle();
    EXPECT_TRUE (sender.send (juce::OSCMessage ("/moved"), sender.getDestination (1)->uid));
    EXPECT_TRUE (pumpUntil ([&] { return ! moved.getReceived().empty(); }, 2000));

    // A text that is no port adds nothing, and says so.
    auto& prompts = ScriptedPrompts::current();
    const auto warnings = prompts.countOf (ModalPrompts::Kind::message);
    list.deselectAllRows();
    sendPagesType (port, "80a");
    sendPagesChild<juce::Button> (editor, "btnAddNew").triggerClick();
    sendPagesSettle();
    EXPECT_EQ (sender.getNumDestinations(), 2);
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), warnings + 1);

    // Remove without a selected row does nothing; with one it leaves nothing selected, the
    // fields keep their text, and typing edits nothing.
    sendPagesChild<juce::Button> (editor, "btnRemove").triggerClick();
    EXPECT_EQ (sender.getNumDestinations(), 2);
    list.selectRow (0);
    EXPECT_EQ (name.getText(), "Lights");
    sendPagesChild<juce::Button> (editor, "btnRemove").triggerClick();
    sendPagesSettle();
    ASSERT_EQ (sender.getNumDestinations(), 1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (name.getText(), "Lights");
    sendPagesType (name, "Nobody");
    sendPagesSettle();
    EXPECT_EQ (sender.getDestination (0)->name, "Video Wall");
}
