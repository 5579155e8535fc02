// The MIDI trigger editor of a global snapshot: learning through the test MIDI ports, removing
// the trigger, editing it in the Edit call-out, and the snapshot going while it is open.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/MidiHandler.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/panels/GlobalSnapshotTriggerEditor.h"

namespace
{
    // Joins a real model, its UI component and a MIDI handler on test ports, so a test can drive
    // the editor by clicks and incoming messages and then read the result from the list. The
    // constructor body runs after the members below are built, which is why it can already create
    // snapshots through list().
    struct TriggerEditorFixture
    {
        TriggerEditorFixture()
        {
            midi.createDefaultDevices();
            snapshot = list().createSnapshot ("Verse");
            other = list().createSnapshot ("Chorus");
        }

        GlobalSnapshotList& list() const   { return *model->getGlobalSnapshotList(); }

        // The caller owns the editor and must let it go before the fixture; declaring it after the
        // fixture in the test does that. It goes on the desktop and is made visible because a
        // component without a desktop window above it never counts as showing.
        std::unique_ptr<GlobalSnapshotTriggerEditor> makeEditor (GlobalSnapshot* s)
        {
            auto editor = std::make_unique<GlobalSnapshotTriggerEditor> (model.get(), s);
            editor->setLearnSource (&midi);
            editor->setTopLeftPosition (200, 200);
            editor->addToDesktop (0);
            editor->setVisible (true);
            return editor;
        }

        // The id must belong to a direct child that is a juce::Button, since findChildWithID
        // doesn't search deeper and the result is dereferenced unchecked.
        static juce::Button& button (juce::Component& editor, const char* id)
        {
            return *dynamic_cast<juce::Button*> (editor.findChildWithID (id));
        }

        static juce::String label (juce::Component& editor)
        {
            return dynamic_cast<juce::Label*> (editor.findChildWithID ("messageLabel"))->getText();
        }

        // Reads the visibility flags in the fixed order of this id list, so the expected strings
        // don't depend on the order in which the editor adds its children.
        static juce::String shown (juce::Component& editor)
        {
            juce::StringArray visible;
            for (auto* id : { "learnButton", "editButton", "clearButton", "messageLabel" })
                if (editor.findChildWithID (id)->isVisible())
                    visible.add (id);
            return visible.joinIntoString (",");
        }

        // Declaration order is construction order: ui needs the model, and midi needs the router
        // and the ports. Destruction runs the other way, so keep users below what they use.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> ui { std::make_unique<UiComponent> (model.get()) };
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" },
                                                                                                             juce::StringArray {});
        AudioEngine::Router router;
        MidiHandler midi { router, ports };
        GlobalSnapshot* snapshot = nullptr;
        GlobalSnapshot* other = nullptr;
    };
}

// Both snapshots start with a trigger, so the test can tell replacing from adding and can see that
// removal leaves the other snapshot's trigger alone.
TEST (GuiGlobalSnapshotTriggerEditor, ANoteOnLearnedFromAnInputBecomesTheTriggerAndRemoveTakesItAway)
{
    TriggerEditorFixture f;
    f.list().setMidiTrigger (juce::MidiMessage::controllerEvent (1, 20, 1), f.snapshot);
    f.list().setMidiTrigger (juce::MidiMessage::programChange (1, 9), f.other);
    auto editor = f.makeEditor (f.snapshot);
    // makeEditor sets no size, so this width is the one the editor gives itself.
    EXPECT_EQ (editor->getWidth(), 152);
    EXPECT_EQ (TriggerEditorFixture::label (*editor), "Controller 20 - 1");
    EXPECT_EQ (TriggerEditorFixture::shown (*editor), "learnButton,editButton,clearButton,messageLabel");

    TriggerEditorFixture::button (*editor, "learnButton").triggerClick();
    // triggerClick only posts the click. Without this wait the note could arrive before the editor
    // listens.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return editor->isLearning(); }));
    EXPECT_EQ (TriggerEditorFixture::button (*editor, "learnButton").getButtonText(), "Listening..");
    ASSERT_EQ (f.ports->send ("Keys", { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) }), 1);
    // The learned message takes effect while messages are pumped, so the label is awaited before
    // the list is read.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return TriggerEditorFixture::label (*editor) == "Note On 60 (C)"; }));

    auto* trigger = f.list().getMidiTrigger (f.snapshot);
    ASSERT_NE (trigger, nullptr);
    EXPECT_TRUE (trigger->getMessage().isNoteOn());
    // The trigger set at the start was on channel 1; channel 2 can only have come from the learned
    // note.
    EXPECT_EQ (trigger->getMessage().getChannel(), 2);
    EXPECT_EQ (f.list().getNumMidiTriggers(), 2) << "replaced, not added";
    EXPECT_EQ (TriggerEditorFixture::button (*editor, "learnButton").getButtonText(), "Learn");

    TriggerEditorFixture::button (*editor, "clearButton").triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.list().getMidiTrigger (f.snapshot), nullptr);
    EXPECT_NE (f.list().getMidiTrigger (f.other), nullptr);
    EXPECT_EQ (TriggerEditorFixture::label (*editor), "No Trigger Set");
    // With no trigger left there is nothing to edit or remove, so those two buttons are hidden.
    EXPECT_EQ (TriggerEditorFixture::shown (*editor), "learnButton,messageLabel");
}

TEST (GuiGlobalSnapshotTriggerEditor, AnEditInTheCallOutUpdatesTheTriggerAndTheLabel)
{
    TriggerEditorFixture f;
    f.list().setMidiTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), f.snapshot);
    auto editor = f.makeEditor (f.snapshot);

    TriggerEditorFixture::button (*editor, "editButton").triggerClick();
    // Waits for both steps: the message editor has to exist, and its call-out has to be on screen
    // for the pictures below.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return editor->getMessageEditor() != nullptr && editor->getMessageEditor()->isShowing(); }));
    auto* messageEditor = editor->getMessageEditor();
    auto* number = dynamic_cast<juce::Slider*> (messageEditor->findChildWithID ("msgNumberSlider"));
    ASSERT_NE (number, nullptr);
    EXPECT_EQ ((int) number->getValue(), 60);

    // A synchronous notification makes this count as an edit, with the listeners called before
    // setValue returns. Three semitones up from 60 (C) gives 63 (D#).
    number->setValue (63.0, juce::sendNotificationSync);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return TriggerEditorFixture::label (*editor) == "Note On 63 (D#)"; }));
    EXPECT_EQ (f.list().getMidiTrigger (f.snapshot)->getMessage().getNoteNumber(), 63);

    velunor::test::pumpFor (200);
    velunor::test::VirtualDisplay::saveSnapshot (*editor, "GuiGlobalSnapshotTriggerEditor-callout");
    if (auto* box = messageEditor->findParentComponentOfClass<juce::CallOutBox>())
        velunor::test::VirtualDisplay::saveSnapshot (*box, "GuiGlobalSnapshotTriggerEditor-edit");

    // Program change from the type buttons.
    dynamic_cast<juce::Button*> (messageEditor->findChildWithID ("msgTypeProgramChange"))->triggerClick();
    // The number survives the change of type: 63 was the note and is now the program.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return TriggerEditorFixture::label (*editor) == "Program Change 63"; }));

    EXPECT_TRUE (velunor::test::ShownComponent::dismissCallOuts());
}

// Runs through the two ways a trigger could still be stored after its snapshot is gone: an edit in
// the open call-out and a newly learned message.
TEST (GuiGlobalSnapshotTriggerEditor, TheSnapshotDeletedWhileTheCallOutIsOpenStoresNothing)
{
    TriggerEditorFixture f;
    f.list().setMidiTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), f.snapshot);
    auto editor = f.makeEditor (f.snapshot);
    TriggerEditorFixture::button (*editor, "editButton").triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return editor->getMessageEditor() != nullptr; }));
    // This pointer is used even after editor.reset(), so it relies on the message editor living on
    // in its call-out until the call-outs are dismissed at the end.
    auto* messageEditor = editor->getMessageEditor();

    f.list().deleteSnapshot (f.snapshot);
    // Counted after the deletion, so the later checks compare against what the deletion itself
    // left. From here on f.snapshot must not be used.
    const auto triggersLeft = f.list().getNumMidiTriggers();

    auto* number = dynamic_cast<juce::Slider*> (messageEditor->findChildWithID ("msgNumberSlider"));
    number->setValue (70.0, juce::sendNotificationSync);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.list().getNumMidiTriggers(), triggersLeft) << "no trigger for no snapshot";
    EXPECT_EQ (messageEditor->getMessage(), nullptr) << "the message editor let go of the message";
    EXPECT_EQ (TriggerEditorFixture::label (*editor), "No Trigger Set");

    // Learning with no live snapshot stores nothing either.
    TriggerEditorFixture::button (*editor, "learnButton").triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return editor->isLearning(); }));
    f.ports->send ("Keys", { juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100) });
    // Nothing is stored and the label has nothing new to show, so the end of learning is the sign
    // that the note was handled.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! editor->isLearning(); }));
    EXPECT_EQ (f.list().getNumMidiTriggers(), triggersLeft);

    // The trigger editor closing first leaves the message editor detached, not dangling.
    editor.reset();
    EXPECT_EQ (messageEditor->getMessage(), nullptr);
    EXPECT_TRUE (velunor::test::ShownComponent::dismissCallOuts());
}
