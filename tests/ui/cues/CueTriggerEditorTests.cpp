// The "Triggers" page of a group: MIDI learned through the test MIDI ports (a clock byte passed
// over, a duplicate warned about and stored, the note learned not firing the group), Edit in its call-out (nothing while the trigger is
// off, nothing written once the cue is gone or when the list fires), the list's trigger device,
// the OSC address committed by focus loss, and the typed trigger time.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "cues/CueTestHelpers.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueMidiTriggerEditor.h"
#include "ui/cues/CueOSCTriggerEditor.h"
#include "ui/cues/CueTcTriggerEditor.h"
#include "ui/cues/CueTriggerEditor.h"
#include "ui/cues/MidiMessageEditor.h"

#include <algorithm>

using velunor::test::pumpPostedMessages;
using velunor::test::pumpUntil;
using velunor::test::ShownComponent;

namespace
{
    /** A list with two groups ("1" and "2") in the model, and test MIDI ports with one input
        ("Keys") behind a MIDI handler of their own that Learn listens through. */
    struct TriggerPageRig
    {
        TriggerPageRig()
        {
            // The handler's devices must exist before a page can learn through it; the messages a
            // test sends on "Keys" arrive by way of them.
            midi.createDefaultDevices();
            list = model->getCueListManager()->addCueList();
            group = velunor::test::addGroup (*list, "1");
            other = velunor::test::addGroup (*list, "2");
        }

        // Runs while all members are still alive, so the cues are removed before the model and the
        // MIDI handler go.
        ~TriggerPageRig()
        {
            model->getCueListManager()->clear();
        }

        // Builds the page for a cue and points its Learn at the rig's own handler, so that
        // messages sent through the test ports reach it. The rest of the page works on the model.
        std::unique_ptr<CueTriggerEditor> makePage (Cue* cue)
        {
            auto page = std::make_unique<CueTriggerEditor> (cue, *model);
            page->getMidiTriggerEditor().setLearnSource (&midi);
            page->setSize (900, 300);
            return page;
        }

        // Finds a direct child by its component ID and checks its type; a child of another type
        // fails the expectation just as a missing one does.
        template <typename Type>
        static Type& child (juce::Component& parent, const char* id)
        {
            auto* found = dynamic_cast<Type*> (parent.findChildWithID (id));
            EXPECT_NE (found, nullptr) << id;
            return *found;
        }

        static juce::String messageText (CueMidiTriggerEditor& editor)
        {
            return child<juce::Label> (editor, "messageLabel").getText();
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        // Shared with the handler below: the test sends into the same ports object that the
        // handler listens to. It has one input and no outputs.
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" },
                                                                                                             juce::StringArray {});
        AudioEngine::Router router;
        // Built from the router and the ports, so it has to stay declared after both.
        MidiHandler midi { router, ports };
        // Plain pointers to what the model's list holds. A test that removes a cue must also clear
        // its pointer here.
        CueList* list = nullptr;
        CueGroup* group = nullptr;
        CueGroup* other = nullptr;
    };
}

TEST (GuiCueTriggerEditor, LearnPassesOverAClockByteAndStoresTheNoteADuplicateWarnedAbout)
{
    TriggerPageRig rig;
    // The other group already holds note 63 with velocity 90. The note learned below has velocity
    // 100 and is still reported as a duplicate, so velocity does not count in that comparison.
    rig.other->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 90));
    rig.other->setTriggerActive (CueTrigger::midiKind, true);

    auto page = rig.makePage (rig.group);
    ShownComponent shown (*page, { 40, 40 }, "Triggers", juce::Colour (0xff3b3b3b));   // the editor's tab colour
    auto& midiEditor = page->getMidiTriggerEditor();
    EXPECT_EQ (TriggerPageRig::messageText (midiEditor), "No Message Set") << "a new cue's message is an empty one";

    auto& enable = TriggerPageRig::child<juce::Button> (midiEditor, "midiTriggerEnable");
    enable.triggerClick();
    // triggerClick only posts the click, so each effect of a button in these tests is waited for
    // and not read straight away.
    ASSERT_TRUE (pumpUntil ([&] { return rig.group->getMidiTrigger().isActive(); }));
    EXPECT_TRUE (rig.list->isTriggerRegistered (&rig.group->getMidiTrigger()));
    EXPECT_TRUE (enable.getToggleState());

    auto& learn = TriggerPageRig::child<juce::Button> (midiEditor, "learnButton");
    learn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return midiEditor.isLearning(); }));
    EXPECT_EQ (learn.getButtonText(), "Listening..");

    // The clock byte goes first on purpose: if Learn took whatever came first, it would end here
    // with the clock as its message. Both messages are delivered, hence the 2.
    ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::midiClock(), juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100) }), 2);
    // Note 63 is 5 * 12 + 3, the fourth semitone of its octave, hence D#.
    ASSERT_TRUE (pumpUntil ([&] { return TriggerPageRig::messageText (midiEditor) == "Note On 63 (D#)"; }));

    EXPECT_TRUE (rig.group->getMidiTrigger().getMessage().isNoteOn());
    EXPECT_EQ (rig.group->getMidiTrigger().getMessage().getNoteNumber(), 63);
    // One accepted message ends learning, and the button goes back to its resting text and state
    // without a click.
    EXPECT_FALSE (midiEditor.isLearning());
    EXPECT_EQ (learn.getButtonText(), "Learn");
    EXPECT_FALSE (learn.getToggleState());

    const auto& requests = velunor::test::ScriptedPrompts::current().getRequests();
    // Exactly one prompt: the clock byte raised none, and the duplicate was stored in spite of the
    // warning.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Duplicate Midi Trigger");

    velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiCueTriggerEditor-page");

    // A second click on Learn ends learning without a result.
    learn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return midiEditor.isLearning(); }));
    learn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! midiEditor.isLearning(); }));
    EXPECT_EQ (learn.getButtonText(), "Learn");
    // Note 70 differs from the stored 63, so a message still being learned would show up in the
    // check below.
    rig.ports->send ("Keys", { juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100) });
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (rig.group->getMidiTrigger().getMessage().getNoteNumber(), 63);
}

TEST (GuiCueTriggerEditor, TheNoteLearnedDoesNotFireTheGroupItWasLearnedFor)
{
    TriggerPageRig rig;
    auto& manager = *rig.model->getCueListManager();
    manager.stopTimer();   // the tick runs when the test says
    // Records the events of the cue lists, from which the lambda below counts the firings of this
    // one group.
    velunor::test::CueListEvents events (manager);
    const auto fired = [&]
    {
        return std::count_if (events.events.begin(), events.events.end(),
                              [&] (auto& e) { return e.first == CueListListener::cueFired && e.second == rig.group->getUid(); });
    };

    auto page = rig.makePage (rig.group);
    ShownComponent shown (*page, { 40, 40 });
    auto& midiEditor = page->getMidiTriggerEditor();
    TriggerPageRig::child<juce::Button> (midiEditor, "midiTriggerEnable").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.group->getMidiTrigger().isActive(); }));
    TriggerPageRig::child<juce::Button> (midiEditor, "learnButton").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return midiEditor.isLearning(); }));

    // The list hears the note on its trigger device as Learn does, and its tick has not run since.
    const auto note = juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100);
    // The order matters. The note waits in the list's queue while Learn stores the same note in an
    // active trigger, so by the next tick the queued note equals the trigger and would fire it if
    // nothing held it back.
    rig.list->queueTriggerMessage (note);
    ASSERT_EQ (rig.ports->send ("Keys", { note }), 1);
    // The tick must not run before the trigger holds the note; otherwise there would be nothing to
    // match and the check would prove nothing.
    ASSERT_TRUE (pumpUntil ([&] { return rig.group->getMidiTrigger().getMessage().isNoteOn(); }));

    // One tick by hand: the pass over the lists, the delivery of the work it queued, and then the
    // messages posted by that. Leaving out a step could hide a firing from the count.
    const auto tick = [&]
    {
        manager.runTickPass (juce::Time::getMillisecondCounterHiRes());
        manager.deliverQueuedWork();
        return pumpPostedMessages();
    };

    ASSERT_TRUE (tick());
    EXPECT_EQ (fired(), 0) << "the note that was learned fired the group";

    // Played again, it is the group's trigger.
    rig.list->queueTriggerMessage (note);
    // The counterpart to the check above: only the note heard while learning is held back, and the
    // trigger works normally for the next one. The count is a total, so 1 means this firing alone.
    ASSERT_TRUE (tick());
    EXPECT_EQ (fired(), 1);
}

TEST (GuiCueTriggerEditor, EditWorksOnACopyAndWritesNothingOnceTheCueIsGone)
{
    TriggerPageRig rig;
    // The trigger has a message but is not active yet, which is the state the first click on Edit
    // is tried in.
    rig.group->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));

    auto page = rig.makePage (rig.group);
    ShownComponent shown (*page, { 40, 40 });
    auto& midiEditor = page->getMidiTriggerEditor();
    auto& edit = TriggerPageRig::child<juce::Button> (midiEditor, "editButton");

    // Off: Edit does nothing.
    edit.triggerClick();
    // Lets the posted click run; without it the call-out would be missing simply because the click
    // had not been handled.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (midiEditor.getMessageEditor(), nullptr);
    EXPECT_TRUE (ShownComponent::openCallOuts().isEmpty());

    rig.group->setTriggerActive (CueTrigger::midiKind, true);
    edit.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return midiEditor.getMessageEditor() != nullptr && midiEditor.getMessageEditor()->isShowing(); }));
    auto* messageEditor = midiEditor.getMessageEditor();
    EXPECT_NE (messageEditor->getMessage(), &rig.group->getMidiTrigger().getMessage()) << "a copy, not the trigger's own";

    auto& number = TriggerPageRig::child<juce::Slider> (*messageEditor, "msgNumberSlider");
    // The slider notifies synchronously, and the edit travels from the editor's copy into the
    // trigger and on to the page's label. Note 64 is 5 * 12 + 4, an E.
    number.setValue (64.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return TriggerPageRig::messageText (midiEditor) == "Note On 64 (E)"; }));
    EXPECT_EQ (rig.group->getMidiTrigger().getMessage().getNoteNumber(), 64);

    velunor::test::VirtualDisplay::saveSnapshot (*ShownComponent::openCallOuts().getFirst(), "GuiCueTriggerEditor-edit");

    // The list firing (and broadcasting) writes nothing into the trigger.
    rig.group->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (2, 7, 1));
    // The open call-out still holds a copy with note 64, while the trigger now has a controller
    // message. If a broadcast caused the copy to be written back, the trigger would turn into a
    // note again.
    rig.list->fireCue (rig.group, true);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (rig.group->getMidiTrigger().getMessage().isController());

    // The cue deleted with the call-out open: the next edit has nowhere to go.
    rig.list->removeCue (rig.group, true);
    // The group is deleted by now, so the rig's pointer must not be used again.
    rig.group = nullptr;
    // The slider lives in the call-out, which is still open. The value has to differ from 64, as a
    // slider does not notify when its value stays the same.
    number.setValue (66.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (messageEditor->getMessage(), nullptr) << "the message editor let go of the copy";

    // The page going dismisses the call-out and leaves nothing dangling.
    page.reset();
    EXPECT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().isEmpty(); }));
}

TEST (GuiCueTriggerEditor, TheDeviceBelongsToTheListAndNoDeviceIsStoredAsZero)
{
    TriggerPageRig rig;
    // The device is added to the model's handler, not to the rig's: the chooser offers the model's
    // devices, whereas the rig's handler serves Learn only.
    auto device = rig.model->getMidiHandler()->addNewInputDevice();
    ASSERT_NE (device, nullptr);

    auto page = rig.makePage (rig.group);
    auto& chooser = TriggerPageRig::child<juce::ComboBox> (page->getMidiTriggerEditor(), "cmbDevice");
    // The entry for no device and the one device just added.
    ASSERT_EQ (chooser.getNumItems(), 2);
    EXPECT_EQ (chooser.getItemText (0), "No Device Selected");
    EXPECT_EQ (chooser.getItemText (1), "New Input Device");

    chooser.setSelectedId (device->getDeviceId(), juce::sendNotificationSync);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), device->getDeviceId());

    // The other group's page shows the list's device.
    auto otherPage = rig.makePage (rig.other);
    EXPECT_EQ (TriggerPageRig::child<juce::ComboBox> (otherPage->getMidiTriggerEditor(), "cmbDevice").getSelectedId(), device->getDeviceId());

    // The chooser uses -1 for no device because a ComboBox reserves the id 0 for nothing selected.
    // The list stores 0, so the editor has to translate between the two.
    chooser.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 0);

    // Reading the stored 0 back must select the entry for no device and not leave the chooser
    // blank. The earlier chooser reference belongs to the page replaced here and is not used
    // again.
    page = rig.makePage (rig.group);
    EXPECT_EQ (TriggerPageRig::child<juce::ComboBox> (page->getMidiTriggerEditor(), "cmbDevice").getText(), "No Device Selected");

    // A cue outside any list: the enable toggle and the device do nothing.
    auto loose = std::make_unique<CueGroup>();
    // Declared after the cue, so the page is destroyed before the cue it edits.
    auto loosePage = rig.makePage (loose.get());
    TriggerPageRig::child<juce::Button> (loosePage->getMidiTriggerEditor(), "midiTriggerEnable").triggerClick();
    TriggerPageRig::child<juce::Button> (loosePage->getOscTriggerEditor(), "oscTriggerEnable").triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_FALSE (loose->getMidiTrigger().isActive());
    EXPECT_FALSE (loose->getOscTrigger().isActive());
}

TEST (GuiCueTriggerEditor, TheOscAddressIsCommittedOnFocusLossAndAnInvalidOneKeepsTheOld)
{
    TriggerPageRig rig;
    auto page = rig.makePage (rig.group);
    ShownComponent shown (*page, { 40, 40 });
    auto& oscEditor = page->getOscTriggerEditor();
    auto& field = TriggerPageRig::child<juce::TextEditor> (oscEditor, "addressEditor");
    // Any other field that can take the keyboard will do; it is needed only to make the address
    // field lose focus.
    auto& elsewhere = page->getTcTriggerEditor().getTimeField();

    // The field must really have focus first, or leaving it would cause no focus loss. The text is
    // set without a change message, so the commit can come only from the loss.
    const auto typeThenLeave = [&] (const juce::String& text)
    {
        field.grabKeyboardFocus();
        EXPECT_TRUE (pumpUntil ([&] { return field.hasKeyboardFocus (false); }));
        field.setText (text, false);
        elsewhere.grabKeyboardFocus();
        return pumpUntil ([&] { return elsewhere.hasKeyboardFocus (false); }) && pumpPostedMessages();
    };

    // The wildcard and the trailing slash are dropped, leaving "/show/go" as the stored address.
    ASSERT_TRUE (typeThenLeave ("/show/go*/"));
    EXPECT_EQ (rig.group->getOscTrigger().getAddressPattern().toString(), "/show/go");
    EXPECT_EQ (field.getText(), "/show/go") << "the field shows the address as stored";

    // A space is not allowed in an OSC address, so nothing is stored and the field goes back to
    // the last valid text.
    ASSERT_TRUE (typeThenLeave ("/show/two words"));
    EXPECT_EQ (rig.group->getOscTrigger().getAddressPattern().toString(), "/show/go");
    EXPECT_EQ (field.getText(), "/show/go");

    TriggerPageRig::child<juce::Button> (oscEditor, "oscTriggerEnable").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return rig.group->getOscTrigger().isActive(); }));
}

TEST (GuiCueTriggerEditor, ATypedTriggerTimeIsStoredAndShownNormalised)
{
    TriggerPageRig rig;
    auto page = rig.makePage (rig.group);
    auto& tc = page->getTcTriggerEditor();
    EXPECT_EQ (tc.getTimeField().getText(), "00:00:00:00");
    EXPECT_EQ (tc.getCurrentTimeText(), "Current: no input signal");

    // Digits without separators are read in pairs from the right: 04 frames, 03 seconds, 02
    // minutes, and the remaining 1 as hours.
    tc.getTimeField().setText ("1020304", false);
    // The key is handed to the field directly, since this page is not on the display and cannot
    // have keyboard focus.
    tc.getTimeField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return tc.getTimeField().getText() == "01:02:03:04"; }));
    const auto stored = rig.group->getTcTrigger().getTimecode();
    // Puts the four parts back into one number, 1000000 + 20000 + 300 + 4 = 1020304, so a single
    // comparison covers them all.
    EXPECT_EQ (stored.hours * 1000000 + stored.minutes * 10000 + stored.seconds * 100 + stored.frames, 1020304);

    tc.getEnableToggle().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.group->getTcTrigger().isActive(); }));
    EXPECT_TRUE (tc.getEnableToggle().getToggleState());
}
