// The controller editor of the Controllers window on a real model under Xvfb: controls added
// from the toolbar, Learn on MIDI controls fed through the test MIDI ports, deleting a control
// after the question, the value bars of the rows, and mapping mode with the active map's name,
// the "Mapped" badge and "Clear Mapping".
#include <gtest/gtest.h>

#include "control/FrontEndTestHelpers.h"
#include "control/MidiControl.h"
#include "control/MidiController.h"
#include "control/OSCcontroller.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "ui/controllers/ControllersWindowRig.h"

using namespace velunor::test;

namespace
{
    /** Waits until row i of the editor's list stands for control i of the controller. */
    bool controllerEditorRowsShow (ControllersWindowRig& rig, VnController& controller)
    {
        // The rows are asked for again on each try, as the list may still lack one: a null row
        // counts as not ready and is tested before its control is read.
        return pumpUntil ([&]
        {
            for (int i = 0; i < controller.getNumControls(); ++i)
                if (rig.editor().getListItem (i) == nullptr || rig.editor().getListItem (i)->getControl() != controller.getControl (i))
                    return false;

            // Compared last, so that rows left over beyond the controller's last control fail as
            // well. A controller without controls passes once the list is empty.
            return rig.editor().getNumRows() == controller.getNumControls();
        });
    }

    /** Whether the row paints anything where its value bar goes. */
    bool controllerEditorRowHasBar (ControlListItem& row)
    {
        // The row is painted into an image of its own, so neither its place on the screen nor
        // anything over it plays a part.
        const auto image = row.createComponentSnapshot (row.getLocalBounds());
        const auto h = row.getHeight();
        // The probe lies just past a square as wide as the row is high and two pixels above the
        // bottom: in a row 30 high, at (33, 28). Any paint there counts as a bar, so the answer
        // holds only while the row leaves that spot transparent otherwise.
        return image.getPixelAt (h + 3, h - 2).getAlpha() > 0;
    }
}

//==============================================================================
TEST (GuiControllerEditor, TheToolbarAddsKnobFaderAndButtonWithTheirNamesButSelectsNone)
{
    ControllersWindowRig rig;
    // The controller is handed over to the rig; the test goes on with the reference it gets back.
    auto& controller = rig.addController (std::make_unique<OSCcontroller> (&rig.manager()), "Tablet");

    EXPECT_EQ (rig.editor().getNumRows(), 0);
    EXPECT_EQ (rig.editor().getControlEditor().getControl(), nullptr);
    EXPECT_FALSE (rig.editor().getControlEditor().isEnabled()) << "a controller without controls: nothing to edit";
    EXPECT_TRUE (rig.editor().getControlEditor().getNameEditor().isEmpty());

    // triggerClick posts the click to the message loop, so nothing has been added when this loop
    // ends. The order of the ids is the order in which the controls are expected below.
    for (auto* id : { "NewKnobButton", "NewFaderButton", "NewButtonButton" })
        rig.editor().findButton (id)->triggerClick();

    // An ASSERT, as the checks below index three controls and dereference three rows.
    ASSERT_TRUE (pumpUntil ([&] { return controller.getNumControls() == 3; }));
    ASSERT_TRUE (controllerEditorRowsShow (rig, controller));

    // In the order of the clicks above: entry i is compared with control i.
    const struct { const char* name; int style; } expected[] = {
        { "Knob", VnControl::knob }, { "Fader", VnControl::fader }, { "Button", VnControl::button }
    };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (controller.getControl (i)->getName(), expected[i].name);
        EXPECT_EQ (controller.getControl (i)->getControlStyle(), expected[i].style);
        EXPECT_TRUE (rig.editor().getListItem (i)->getLearnButton().isVisible());
    }

    EXPECT_EQ (rig.editor().getControlEditor().getControl(), nullptr) << "a new control is not selected";
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.editor(), "GuiControllerEditor-added-controls").existsAsFile());
}

TEST (GuiControllerEditor, LearnOnTwoMidiControlsTakesTheNextControllerMessageForBothAndLearnTwiceStoresNothing)
{
    // Declared before the window's rig and so destroyed after it: the controller given to the rig
    // keeps a pointer to this handler.
    FakeMidiRig midi;
    ControllersWindowRig rig;
    auto made = std::make_unique<MidiController> (&rig.manager(), &midi.handler);
    made->setInputDevice (10);
    auto& controller = rig.addController (std::move (made), "Keys");

    // The first two learn from one message; the third is kept for the case of Learn pressed twice.
    for (auto style : { VnControl::knob, VnControl::fader, VnControl::knob })
        controller.createControl (style);

    ASSERT_TRUE (controllerEditorRowsShow (rig, controller));
    // The casts are not checked at run time: they rely on a MidiController making its controls as
    // MidiControl.
    auto& first = static_cast<MidiControl&> (*controller.getControl (0));
    auto& second = static_cast<MidiControl&> (*controller.getControl (1));
    auto& twice = static_cast<MidiControl&> (*controller.getControl (2));
    auto& firstLearn = rig.editor().getListItem (0)->getLearnButton();
    auto& secondLearn = rig.editor().getListItem (1)->getLearnButton();

    firstLearn.triggerClick();
    secondLearn.triggerClick();
    // Both clicks are still on their way until the loop has run. A message sent before both
    // buttons are on could miss a control that is not learning yet.
    ASSERT_TRUE (pumpUntil ([&] { return firstLearn.getToggleState() && secondLearn.getToggleState(); }));
    EXPECT_TRUE (first.isLearning() && second.isLearning());

    // Channel 2, controller 21, value 90: the bytes B1 15 5A. Both controls must end up with
    // exactly these, the value included.
    const auto cc = juce::MidiMessage::controllerEvent (2, 21, 90);
    ASSERT_EQ (midi.ports->send ("Keys", { cc }), 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! firstLearn.getToggleState() && ! secondLearn.getToggleState(); }));
    EXPECT_FALSE (first.isLearning() || second.isLearning());
    EXPECT_EQ (midiBytesOf (first.getMidiMessage()), midiBytesOf (cc));
    EXPECT_EQ (midiBytesOf (second.getMidiMessage()), midiBytesOf (cc));

    // Learn twice: learning ends without a message.
    auto& twiceLearn = rig.editor().getListItem (2)->getLearnButton();
    twiceLearn.triggerClick();
    // The second click must find the button already on, or it would not be the one that ends
    // learning.
    ASSERT_TRUE (pumpUntil ([&] { return twiceLearn.getToggleState(); }));
    twiceLearn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! twiceLearn.getToggleState(); }));
    // Sent after learning has ended, and unlike the first message (B0 07 0A), so a control that
    // still listened would give itself away by storing it.
    ASSERT_EQ (midi.ports->send ("Keys", { juce::MidiMessage::controllerEvent (1, 7, 10) }), 1);
    // Nothing is expected to change, so there is no condition to wait for; the controller's tick
    // is run by hand before the checks.
    controller.tick();
    EXPECT_FALSE (twice.isLearning());
    EXPECT_EQ (midiBytesOf (twice.getMidiMessage()), midiBytesOf (MidiControl::defaultMessage()));
}

TEST (GuiControllerEditor, DeleteAsksFirstCancelKeepsTheControlAndOkRemovesItWithItsAssignments)
{
    ControllersWindowRig rig;
    auto& prompts = ScriptedPrompts::current();
    auto& controller = rig.addController (std::make_unique<OSCcontroller> (&rig.manager()), "Tablet");
    auto* knob = controller.createControl (VnControl::knob);
    knob->setName ("Cutoff");
    // Gives the map one assignment, so that the counts below can tell a kept control (1) from a
    // removed one (0).
    ASSERT_NE (rig.manager().getActiveMap()->addAssignment (knob, ProgramActionControl::controllableIdText,
                                                            ProgramActionControl::firstViewSetParameterId), nullptr);
    // Set again now that the controller has a control, which makes the editor show the knob. A
    // control merely added from the toolbar is not selected, and the delete button acts on the one
    // shown.
    rig.editor().setController (&controller);
    ASSERT_EQ (rig.editor().getControlEditor().getControl(), knob);
    auto& deleteButton = rig.editor().getControlEditor().getDeleteButton();

    // The answer has to be scripted before the click that raises the question.
    prompts.expectCancel();
    deleteButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
    // The answer has been taken, but what follows from it may still be posted. The loop runs once
    // more, so that a wrong removal would show in the counts below.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (controller.getNumControls(), 1);
    EXPECT_EQ (rig.manager().getActiveMap()->getNumAssignments(), 1);
    EXPECT_EQ (rig.editor().getControlEditor().getControl(), knob);

    // Read before the second click, after which the last request would be another one.
    const auto& question = prompts.getRequests().back();
    EXPECT_EQ (question.title, "Remove Control");
    EXPECT_EQ (question.message, "Do you want to remove the control Cutoff?");

    prompts.expectOk();
    deleteButton.triggerClick();
    // The knob pointer is not used again once the controller has let the control go.
    ASSERT_TRUE (pumpUntil ([&] { return controller.getNumControls() == 0; }));
    EXPECT_EQ (rig.manager().getActiveMap()->getNumAssignments(), 0);
    EXPECT_EQ (rig.editor().getControlEditor().getControl(), nullptr);
    EXPECT_FALSE (rig.editor().getControlEditor().isEnabled());
    EXPECT_TRUE (rig.editor().getControlEditor().getNameEditor().isEmpty());
}

TEST (GuiControllerEditor, ValueBarsShowAFadersValueAndARelativeKnobsStepsAndNothingAtZero)
{
    ControllersWindowRig rig;
    auto& controller = rig.addController (std::make_unique<OSCcontroller> (&rig.manager()), "Tablet");
    auto& fader = *controller.createControl (VnControl::fader);
    auto& knob = *controller.createControl (VnControl::knob);
    knob.getTransform().setRelativeInputMode (1);
    ASSERT_TRUE (controllerEditorRowsShow (rig, controller));
    auto& faderRow = *rig.editor().getListItem (0);
    auto& knobRow = *rig.editor().getListItem (1);

    EXPECT_FALSE (controllerEditorRowHasBar (faderRow)) << "no value yet";

    // No messages are pumped between setting a value and reading it from the row, so the row has
    // to report the new value at once.
    fader.setValue (0.5f);
    EXPECT_FLOAT_EQ (faderRow.getShownValue(), fader.getTransform().transformInput (0.5f)) << "the value after the control's own transform";
    EXPECT_TRUE (controllerEditorRowHasBar (faderRow));

    // Mode 1: code 7 is one step up, code 127 a seventh of a step down.
    const struct { float input; float expected; } steps[] = {
        { 7.0f / 127.0f, 0.04f }, { 7.0f / 127.0f, 0.08f }, { 14.0f / 127.0f, 0.16f }, { 1.0f, 0.16f - 0.04f / 7.0f }
    };

    // The steps add up in the row, each starting from the last: 0 + 0.04, + 0.04 = 0.08, two steps
    // more for code 14 = 0.16, then 0.04 / 7 less = about 0.1543. Their order therefore matters.
    for (const auto& step : steps)
    {
        knob.setValue (step.input);
        EXPECT_NEAR (knobRow.getShownValue(), step.expected, 1.0e-5f);
    }

    EXPECT_TRUE (controllerEditorRowHasBar (knobRow));

    // Back from 0.5, so the bar drawn earlier has to vanish.
    fader.setValue (0.0f);
    EXPECT_EQ (faderRow.getShownValue(), 0.0f);
    EXPECT_FALSE (controllerEditorRowHasBar (faderRow)) << "a value of 0 draws no bar, not an empty track";
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.editor(), "GuiControllerEditor-value-bars").existsAsFile());
}

TEST (GuiControllerEditor, MappingModeShowsTheActiveMapAndMappedControlsAndClearMappingTakesTheBadgeAtOnce)
{
    ControllersWindowRig rig;
    auto& prompts = ScriptedPrompts::current();
    auto& manager = rig.manager();

    // A project without an active map.
    manager.loadState (juce::ValueTree ("HardwareControllers"));
    // Delivered later, on the message loop; the wait for the rows below gives it the chance to
    // arrive.
    manager.sendChangeMessage();

    auto& controller = rig.addController (std::make_unique<OSCcontroller> (&manager), "Tablet");
    auto* mapped = controller.createControl (VnControl::fader);
    auto* other = controller.createControl (VnControl::button);
    ASSERT_TRUE (controllerEditorRowsShow (rig, controller));

    {
        SCOPED_TRACE ("set-up mode: a right click only selects");
        auto& row = *rig.editor().getListItem (1);
        // Button 3, one click, no key held, 40 pixels from the row's left edge at half its height.
        ASSERT_TRUE (clickPointerAt (row.getScreenBounds().getCentre().withX (row.getScreenX() + 40), { 3, 1, {} }));
        EXPECT_EQ (rig.editor().getControlEditor().getControl(), other);
        EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), 0);
    }

    auto& mode = *rig.editor().findButton ("modeButton");
    auto& mapsButton = *rig.editor().findButton ("ControllerMapsButton");
    mode.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().isMappingMode(); }));
    // The button names the mode it leads to, not the one that is on.
    EXPECT_EQ (mode.getButtonText(), "Edit Hardware");
    EXPECT_TRUE (mapsButton.isVisible());
    EXPECT_EQ (mapsButton.getButtonText(), "No Map Selected");

    for (auto* id : { "NewKnobButton", "NewFaderButton", "NewButtonButton" })
        EXPECT_FALSE (rig.editor().findButton (id)->isVisible()) << id;

    EXPECT_FALSE (rig.editor().getControlEditor().isVisible());

    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE (rig.editor().getListItem (i)->getLearnButton().isVisible()) << "row " << i;

    auto* map = manager.addNewMap();
    manager.setActiveMap (map);
    // The name is expected on the button without the mode being switched again.
    ASSERT_TRUE (pumpUntil ([&] { return mapsButton.getButtonText() == map->getName(); }));

    ASSERT_NE (map->addAssignment (mapped, ProgramActionControl::controllableIdText, ProgramActionControl::firstViewSetParameterId), nullptr);
    auto& mappedRow = *rig.editor().getListItem (0);
    // A mapping made directly on the map reaches the row by way of the message loop, hence the
    // wait.
    ASSERT_TRUE (pumpUntil ([&] { return mappedRow.getNumAssignments() == 1; }));
    EXPECT_EQ (rig.editor().getListItem (1)->getNumAssignments(), 0);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.window(), "GuiControllerEditor-mapping-mapped").existsAsFile());

    // Scripted before the right click, since the menu takes its answer as it opens.
    prompts.expectMenuItem (1);
    ASSERT_TRUE (clickPointerAt (mappedRow.getScreenBounds().getCentre().withX (mappedRow.getScreenX() + 40), { 3, 1, {} }));
    EXPECT_EQ (prompts.numUnanswered(), 0);
    // Read without pumping in between, unlike the wait when the mapping was added: a badge that
    // went away only with a later message would fail here.
    EXPECT_EQ (mappedRow.getNumAssignments(), 0) << "at once";
    EXPECT_EQ (map->countAssignmentsForControl (mapped), 0);
    EXPECT_EQ (rig.editor().getControlEditor().getControl(), mapped) << "the click selected the row too";

    mode.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.editor().isMappingMode(); }));
    EXPECT_EQ (mode.getButtonText(), "Map Controls");
    EXPECT_FALSE (mapsButton.isVisible());
    EXPECT_TRUE (rig.editor().getListItem (0)->getLearnButton().isVisible());
}
