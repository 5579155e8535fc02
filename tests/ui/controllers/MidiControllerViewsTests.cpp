// The MIDI controller's views in the Controllers window: the input page learning from the test
// MIDI ports and editing the control's message and transform, and the settings panel for new and
// existing controllers, Mackie Control surfaces among them.
#include <gtest/gtest.h>

#include "control/MackieMCU.h"
#include "control/MidiControl.h"
#include "control/MidiController.h"
#include "control/MidiHandler.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"
#include "rig/RealPointer.h"
#include "ui/controllers/ControllersWindowRig.h"
#include "ui/controllers/MidiControllerInputEditor.h"
#include "ui/controllers/MidiControllerSettingsComp.h"

#include <optional>

using namespace velunor::test;

namespace
{
    // Walks the tree depth first: each child is tested before its own descendants, and the first
    // match wins. A component with the right ID but another type does not end the search; it goes
    // on inside that component and then among its siblings. The parent itself is not tested, and
    // null means nothing below it matched.
    template <typename Type>
    Type* midiViewsChild (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

            if (auto* found = midiViewsChild<Type> (*child, id))
                return found;
        }

        return nullptr;
    }

    /** The test MIDI port "Keys" behind a MIDI handler of its own, and the Controllers window
        showing the controller "Pads" (a knob, then a button) that listens to every input. The
        handler outlives the window and its controllers. */
    struct MidiViewsRig
    {
        MidiViewsRig()
        {
            // The handler's devices are created before a controller exists that could listen to
            // them.
            midi.createDefaultDevices();
            auto made = std::make_unique<MidiController> (&window.manager(), &midi);
            // The knob is made first, so it takes row 0 of the control list and the button row 1;
            // the test that clicks a row relies on this. Moving the unique_ptr below hands over
            // ownership without moving the controller, so the raw pointers kept here stay good.
            knob = made->createControl (VnControl::knob);
            button = made->createControl (VnControl::button);
            pads = &window.addController (std::move (made), "Pads");
            // Set once the window already shows the controller, and the change makes the editor
            // build a new input page. A page pointer taken before that change was handled would
            // point at the old page.
            pads->setInputDevice (MidiHandler::allDevicesId);
        }

        /** The input page the control editor shows now, once it is bound to that control. */
        MidiControllerInputEditor* page (VnControl* control) const
        {
            // Looks the page up again at each poll, because the editor can replace it while
            // messages are pumped. If the wait runs out, the result is whatever is shown then,
            // possibly null, so callers check it first.
            const auto current = [this] { return dynamic_cast<MidiControllerInputEditor*> (window.editor().getControlEditor().getInputEditor()); };
            pumpUntil ([&] { return current() != nullptr && current()->getControl() == control; });
            return current();
        }

        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray {});
        AudioEngine::Router router;
        // Built from the router and the ports, so both are declared above it. Members are
        // destroyed in reverse order, so the window below goes first, while the handler its
        // controllers were given still exists.
        MidiHandler midi { router, ports };
        ControllersWindowRig window;
        // Plain observers: the controller was moved into the manager, which the window's model
        // holds.
        MidiController* pads = nullptr;
        VnControl* knob = nullptr;
        VnControl* button = nullptr;
    };
}

//==============================================================================
TEST (GuiMidiControllerInputEditor, LearnsFromTheInputAndEditsTheControlsMessage)
{
    MidiViewsRig rig;
    ASSERT_TRUE (pumpPostedMessages());   // the controller's change made a new page; this one stays
    auto* page = rig.page (rig.knob);
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->isEnabled());

    // triggerClick posts a message rather than calling the button's handler, so the effect shows
    // after the queue has been pumped. Sending the MIDI before learning is on would leave nothing
    // to learn from.
    page->getLearnButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.knob->isLearning(); }));

    // The clock passes by; the controller after it is learned.
    ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::midiClock(), juce::MidiMessage::controllerEvent (3, 21, 64) }), 2);
    // Both messages went out in one call, the clock first. Had the clock ended the learning, the
    // checks for controller 21 and channel 3 below would fail.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.knob->isLearning(); }));
    const auto& learned = static_cast<MidiControl*> (rig.knob)->getMidiMessage();
    EXPECT_TRUE (learned.isControllerOfType (21));
    EXPECT_EQ (learned.getChannel(), 3);

    // Fetched again, since learning changes the control and the page from before may have been
    // replaced.
    page = rig.page (rig.knob);
    // The message pointer is tested for null before its type is read, because the editor may not
    // hold a message yet when the first poll runs.
    EXPECT_TRUE (pumpUntil ([&] { return ! page->getLearnButton().getToggleState()
                                         && page->getMessageEditor().getMessage() != nullptr
                                         && page->getMessageEditor().getMessage()->isControllerOfType (21); }));
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.window.editor(), "GuiMidiControllerInputEditor-learned").existsAsFile());

    // An edit in the message editor reaches the control.
    midiViewsChild<juce::Button> (page->getMessageEditor(), "msgTypeProgramChange")->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return static_cast<MidiControl*> (rig.knob)->getMidiMessage().isProgramChange(); }));
    // Channel 3 came from the learned controller event, so changing the message type must carry
    // the channel over into the program change.
    EXPECT_EQ (static_cast<MidiControl*> (rig.knob)->getMidiMessage().getChannel(), 3);

    // "Don't send while receiving" is the control's.
    rig.page (rig.knob)->getFeedbackButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return rig.knob->getNoFeedbackOnInput(); }));
}

TEST (GuiMidiControllerInputEditor, RelativeModesClearReverseAndAButtonLearningANoteBecomesAToggle)
{
    MidiViewsRig rig;
    auto* page = rig.page (rig.knob);
    ASSERT_NE (page, nullptr);

    {
        SCOPED_TRACE ("\"Mode 3 (1/65)\"");
        // Reverse is switched on first, so that finding it off afterwards shows the mode change
        // cleared it.
        rig.knob->getTransform().setReverse (true);
        // Item IDs are one above the mode, as a ComboBox keeps 0 for no selection: ID 4 gives mode
        // 3 and ID 1 gives mode 0. The synchronous notification runs the handler before the call
        // returns, so the checks need no wait.
        page->getRelativeModeBox().setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (page->getRelativeModeBox().getText(), "Mode 3 (1/65)");
        EXPECT_EQ (rig.knob->getTransform().getRelativeInputMode(), 3);
        EXPECT_FALSE (rig.knob->getTransform().isReversed());
        page->getRelativeModeBox().setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (rig.knob->getTransform().getRelativeInputMode(), 0);
    }

    {
        SCOPED_TRACE ("the button row, clicked, learns a note-on");
        auto& list = rig.window.editor().getListBox();
        // Passing true gives the row's position relative to the list box itself, scrolling
        // included, which is what localPointToGlobal on the list expects. Row 1 is the button, the
        // second control the rig made.
        const auto row = list.getRowPosition (1, true);
        ASSERT_TRUE (clickPointerAt (list.localPointToGlobal (row.getCentre())));
        // Selecting the row rebinds the editor; page() waits until the page belongs to the button
        // and not still to the knob.
        page = rig.page (rig.button);
        ASSERT_NE (page, nullptr);
        // The starting state, so that the toggle seen later can be put down to learning the note.
        EXPECT_FALSE (rig.button->getTransform().isToggle());

        page->getLearnButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return rig.button->isLearning(); }));
        ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64) }), 1);
        ASSERT_TRUE (pumpUntil ([&] { return ! rig.button->isLearning(); }));
        EXPECT_TRUE (rig.button->getTransform().isToggle());
        // The note's velocity becomes the top of the input range: 64 of 127 is about 0.504. A
        // harder or softer note would give another maximum.
        EXPECT_FLOAT_EQ (rig.button->getTransform().getMaxInputValue(), 64.0f / 127.0f);
        EXPECT_TRUE (static_cast<MidiControl*> (rig.button)->getMidiMessage().isNoteOn());
    }
}

TEST (GuiMidiControllerInputEditor, MackieControlsAreEditedAsMidi)
{
    ControllersWindowRig rig;
    // Added straight through the manager, without the rig's addController, so the test does the
    // waiting itself: first for the editor to show the controller, then for the control editor to
    // have a control.
    auto* mackie = rig.manager().addMackieController();
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getController() == mackie; }));
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getControlEditor().getControl() != nullptr; }));

    // The cast is the check: a Mackie control must get the same page class as a control of a plain
    // MIDI controller.
    auto* page = dynamic_cast<MidiControllerInputEditor*> (rig.editor().getControlEditor().getInputEditor());
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return page->getControl() == rig.editor().getControlEditor().getControl(); }));
    EXPECT_TRUE (rig.editor().getControlEditor().getTransformationEditor().isMidiMode());
    EXPECT_NE (page->getMessageEditor().getMessage(), nullptr);
}

//==============================================================================
TEST (GuiMidiControllerSettings, TheNewDialogHandsTheChosenDevicesAndNoneUntouched)
{
    ControllersWindowRig rig;
    // This is the model's own handler, which the dialog's boxes read through the model, so the
    // devices are added to it by hand. The second argument is the ID used from here on: 10 for the
    // input and 64 for the output.
    auto& midi = *rig.model->getMidiHandler();
    midi.addInputDevice (-1, 10, "Keys", true);
    midi.addOutputDevice (-1, 64, "Surface", true);

    // In the first case -1 does double duty: it tells the loop to leave both boxes alone, and it
    // is the value the dialog must hand over when nothing was chosen.
    const struct { const char* what; int input; int output; } cases[] = {
        { "untouched",         -1,                        -1 },
        { "all input devices", MidiHandler::allDevicesId, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop, so each pass starts empty and cannot succeed on the settings
        // of the pass before. The callback holds a reference to it, so the dialog has to finish
        // within the same pass.
        std::optional<MidiControllerSettingsComp::MidiControllerSettings> handed;
        MidiControllerSettingsComp::launchNewControllerDialog (rig.model.get(), [&handed] (auto settings) { handed = settings; });
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>() != nullptr; }));
        auto& dialog = *ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>();
        EXPECT_EQ (midiViewsChild<juce::TextEditor> (dialog, "controllerName")->getText(), "New Midi Controller");

        if (c.input != -1)
        {
            midiViewsChild<juce::ComboBox> (dialog, "cmbMidiInput")->setSelectedId (c.input, juce::sendNotificationSync);
            midiViewsChild<juce::ComboBox> (dialog, "cmbMidiOutput")->setSelectedId (c.output, juce::sendNotificationSync);
        }
        else
        {
            // Taken in the untouched case, so the picture shows the dialog as it first opens and
            // is written once.
            EXPECT_TRUE (VirtualDisplay::saveSnapshot (*dialog.getTopLevelComponent(), "GuiMidiControllerSettings-new").existsAsFile());
        }

        midiViewsChild<juce::Button> (dialog, "ok-button")->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return handed.has_value(); }));
        EXPECT_EQ (handed->name, "New Midi Controller");
        EXPECT_EQ (handed->input, c.input);
        EXPECT_EQ (handed->output, c.output);
        // The dialog must be gone before the next pass, whose search takes the first dialog of
        // this type on the desktop and could otherwise find the old one.
        EXPECT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>() == nullptr; }));
    }
}

TEST (GuiMidiControllerSettings, EditWritesNameAndDevicesAndClosesOnceTheControllerIsGone)
{
    ControllersWindowRig rig;
    auto& midi = *rig.model->getMidiHandler();
    midi.addInputDevice (-1, 10, "Keys", true);
    midi.addOutputDevice (-1, 64, "Surface", true);
    auto& pads = rig.addController (std::make_unique<MidiController> (&rig.manager(), &midi), "Pads");

    // Opens the settings as a user does and waits until the panel is on screen, not merely
    // created. The content is looked up again after the wait, so a time-out gives null, which both
    // callers assert against.
    const auto openSettings = [&rig]
    {
        rig.editor().findButton ("settingsButton")->triggerClick();
        pumpUntil ([] { auto* s = ControllersWindowRig::openCallOutContent<MidiControllerSettingsComp>(); return s != nullptr && s->isShowing(); });
        return ControllersWindowRig::openCallOutContent<MidiControllerSettingsComp>();
    };

    {
        SCOPED_TRACE ("OK writes name and devices");
        auto* settings = openSettings();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (midiViewsChild<juce::TextEditor> (*settings, "controllerName")->getText(), "Pads");
        EXPECT_TRUE (midiViewsChild<juce::Button> (*settings, "saveButton")->isVisible());
        // With false, no change message is sent: the new name stays in the field until OK reads
        // it.
        midiViewsChild<juce::TextEditor> (*settings, "controllerName")->setText ("Keys Pads", false);
        midiViewsChild<juce::ComboBox> (*settings, "cmbMidiInput")->setSelectedId (10, juce::sendNotificationSync);
        midiViewsChild<juce::ComboBox> (*settings, "cmbMidiOutput")->setSelectedId (64, juce::sendNotificationSync);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (*settings->getParentComponent(), "GuiMidiControllerSettings-edit").existsAsFile());

        // The parent is the call-out box. The safe pointer is taken before the click, because box
        // and panel may be deleted while the click is handled; it then turns null, and a box that
        // is merely hidden counts as closed too.
        juce::Component::SafePointer<juce::Component> box (settings->getParentComponent());
        midiViewsChild<juce::Button> (*settings, "ok-button")->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return box == nullptr || ! box->isVisible(); }));
        EXPECT_EQ (pads.getName(), "Keys Pads");
        EXPECT_EQ (pads.getInputDeviceId(), 10);
        EXPECT_EQ (pads.getOutputDeviceId(), 64);
    }

    {
        SCOPED_TRACE ("the controller removed: the call-out closes, OK writes nothing");
        auto* settings = openSettings();
        ASSERT_NE (settings, nullptr);
        juce::Component::SafePointer<juce::Component> box (settings->getParentComponent());
        // A second panel for the same controller, owned by the test and never shown. It outlives
        // the call-out, so its buttons can still be clicked after the removal. It has to be made
        // while the controller exists.
        auto loose = pads.createSettingsComponent();
        pads.removeFromManager();
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr || ! box->isVisible(); }));
        midiViewsChild<juce::Button> (*loose, "ok-button")->triggerClick();
        midiViewsChild<juce::Button> (*loose, "saveButton")->triggerClick();
        // The clicks are only queued until now. Pumping runs their handlers while the loose panel
        // is still alive; without it the block would end before anything was tested.
        EXPECT_TRUE (pumpPostedMessages());
        EXPECT_EQ (rig.manager().getNumControllers(), 0);
    }
}
