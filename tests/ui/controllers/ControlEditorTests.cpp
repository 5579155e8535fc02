// The control editor in the Controllers window (name per keystroke, MIDI mode by the kind of
// controller, a control deleted elsewhere) and the transformation editor on its own: flags by
// style and relative mode, typed range ends, what showing a transform leaves alone, and a
// transform that goes while shown.
#include <gtest/gtest.h>

#include "control/CompanionController.h"
#include "control/MackieMCU.h"
#include "control/MidiController.h"
#include "control/OSCcontroller.h"
#include "ui/controllers/ControlTransformationEditor.h"
#include "ui/controllers/ControllersWindowRig.h"

using namespace velunor::test;

namespace
{
    /** Types the text into a value label as a user does: open its editor, type, Return. */
    void controlEditorTypeInto (juce::Label& label, const juce::String& text)
    {
        // showEditor creates the text editor that getCurrentTextEditor returns, so it has to come
        // first. The text is set without a notification, and it is hideEditor (false), meaning "do
        // not discard", that commits it to the label as Return would. The ASSERT leaves only this
        // helper, so the calling test carries on after a failure here.
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        label.hideEditor (false);
    }

    // The state of the four flag buttons, read either as visible or as enabled. The tests fill it
    // with braces, so the member order is part of its use: { true, false, true, true } means
    // reverse, relative and curve but no toggle.
    struct ControlEditorFlags
    {
        bool reverse, toggle, relative, curve;

        static ControlEditorFlags visibleIn (ControlTransformationEditor& e)
        {
            return { e.getReverseButton().isVisible(), e.getToggleButton().isVisible(),
                     e.getRelativeButton().isVisible(), e.getCurveButton().isVisible() };
        }

        static ControlEditorFlags enabledIn (ControlTransformationEditor& e)
        {
            return { e.getReverseButton().isEnabled(), e.getToggleButton().isEnabled(),
                     e.getRelativeButton().isEnabled(), e.getCurveButton().isEnabled() };
        }

        // The result is a single bool, so a failed check names the style or mode from its message
        // but not which of the four flags differed.
        bool operator== (const ControlEditorFlags& o) const
        {
            return reverse == o.reverse && toggle == o.toggle && relative == o.relative && curve == o.curve;
        }
    };
}

//==============================================================================
TEST (GuiControlEditor, TheTypedNameIsTheControlsOnEveryKeystrokeAndMidiModeFollowsTheKindOfController)
{
    ControllersWindowRig rig;
    auto& manager = rig.manager();
    auto& controller = rig.addController (std::make_unique<OSCcontroller> (&manager), "Tablet");
    auto* knob = controller.createControl (VnControl::knob);
    rig.editor().setController (&controller);
    ASSERT_TRUE (pumpPostedMessages());   // the change messages of the new control
    auto& controlEditor = rig.editor().getControlEditor();
    ASSERT_EQ (controlEditor.getControl(), knob);
    EXPECT_TRUE (controlEditor.isEnabled());
    EXPECT_EQ (controlEditor.getNameEditor().getText(), "Knob");

    auto& name = controlEditor.getNameEditor();
    // With "Knob" selected, the first letter typed replaces it. Without this the name would grow
    // from the old text instead of starting at "L".
    name.selectAll();
    juce::String typed;

    // The control has to pass through "L", "Le", "Lea" and "Lead" in turn. Each step waits for its
    // own prefix before the next key, so a name written only at the end would fail on the first
    // letter.
    for (auto c : juce::String ("Lead"))
    {
        typed << juce::String::charToString (c);
        name.insertTextAtCaret (juce::String::charToString (c));
        EXPECT_TRUE (pumpUntil ([&] { return knob->getName() == typed; })) << "without Return or a loss of focus";
    }

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.editor(), "GuiControlEditor-typed-name").existsAsFile()) << "the row shows \"Lead\"";

    // The change message of a keystroke comes after the next keystroke: the field keeps it.
    name.insertTextAtCaret ("s");
    // A TextEditor reports typed text through a posted message, so the "s" has not reached the
    // knob yet and its name is still "Lead". Sending the change synchronously makes the editor
    // react in exactly that gap, where copying the control's name back into the field would
    // swallow the "s".
    knob->sendSynchronousChangeMessage();
    EXPECT_EQ (name.getText(), "Leads");
    EXPECT_TRUE (pumpUntil ([&] { return knob->getName() == "Leads"; }));

    // A rename from elsewhere (an OSC control learning its name) shows.
    knob->setName ("Bass");
    EXPECT_TRUE (pumpUntil ([&] { return name.getText() == "Bass"; }));

    // Inserting an empty string over a full selection deletes it, which is how the field is
    // cleared here.
    name.selectAll();
    name.insertTextAtCaret ({});
    EXPECT_TRUE (pumpUntil ([&] { return knob->getName().isEmpty(); })) << "an empty name is taken as it is";

    // MIDI mode: Mackie Control counts as MIDI, the companion surface as OSC.
    MidiController midi (&manager, nullptr);
    // These controllers are declared after the rig, so they are destroyed before it and its
    // manager is still there when they go.
    MackieMCU mackie (&manager, nullptr);
    CompanionController companion (&manager, 0, 0);

    // The OSC knob is on show when the loop starts, so the first row switches the mode on and the
    // companion row switches it off again.
    const struct { const char* what; VnControl* control; bool midiMode; } kinds[] = {
        { "MIDI", midi.createControl (VnControl::knob), true },
        { "Mackie Control", mackie.getControl (0), true },
        { "companion", companion.getControl (0), false },
        { "OSC", knob, false },
    };

    for (const auto& kind : kinds)
    {
        // Only the control is handed over. The control editor has to work out the mode from the
        // controller behind it and pass it on, which also changes the input slider's top from 1 to
        // 127 or back.
        controlEditor.setControl (kind.control);
        EXPECT_EQ (controlEditor.getTransformationEditor().isMidiMode(), kind.midiMode) << kind.what;
        EXPECT_EQ (controlEditor.getTransformationEditor().getInputSlider().getMaximum(), kind.midiMode ? 127.0 : 1.0) << kind.what;
    }

    // Letting go of the control must disable the editor and clear the name, not leave the last one
    // standing.
    controlEditor.setControl (nullptr);
    EXPECT_FALSE (controlEditor.isEnabled());
    EXPECT_TRUE (controlEditor.getNameEditor().isEmpty());
}

TEST (GuiControlEditor, AControlDeletedElsewhereLeavesTheEditorEmptyAndNothingIsWritten)
{
    const struct { const char* what; bool byLoad; } cases[] = {
        { "removed by its controller", false },
        { "gone with a project load", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllersWindowRig rig;
        auto& manager = rig.manager();
        auto& controller = rig.addController (std::make_unique<OSCcontroller> (&manager), "Tablet");
        controller.createControl (VnControl::knob)->setName ("Cutoff");
        rig.editor().setController (&controller);
        auto& controlEditor = rig.editor().getControlEditor();
        auto& transformation = controlEditor.getTransformationEditor();
        // Makes sure a control was on show before the deletion. Otherwise the wait for nullptr
        // below could pass without anything having happened.
        ASSERT_NE (controlEditor.getControl(), nullptr);

        juce::ValueTree project ("HardwareControllers");
        // The state is taken while "Cutoff" still exists, so the load case brings back a control
        // with the same name at the same index as the one that was shown.
        manager.saveState (project);

        if (c.byLoad)
        {
            // Loading replaces the controllers, so the controller reference from above must not be
            // used after this. The checks at the end fetch the control again through the manager.
            manager.loadState (project);
            manager.sendChangeMessage();
        }
        else
        {
            controller.removeControl (controller.getControl (0));
        }

        // Both conditions are needed: a null control alone does not show that the editor has also
        // refreshed its own state.
        ASSERT_TRUE (pumpUntil ([&] { return controlEditor.getControl() == nullptr && ! controlEditor.isEnabled(); }));
        EXPECT_TRUE (controlEditor.getNameEditor().isEmpty());
        EXPECT_EQ (transformation.getTransform(), nullptr);

        // What a late edit would reach: nothing, and the loaded control keeps its stored state.
        controlEditor.getNameEditor().setText ("Late", true);
        // The synchronous notifications run the slider and button handlers before the call
        // returns, with no transform behind them. A write that still got through would show up
        // below as a minimum of 0.3 and a set reverse flag.
        transformation.getInputSlider().setMinValue (0.3, juce::sendNotificationSync);
        transformation.getReverseButton().setToggleState (true, juce::sendNotificationSync);
        // The change from the name field arrives as a posted message, so the queue has to run
        // before the stored state is checked.
        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_FALSE (transformation.getReverseButton().getToggleState()) << "a flag that wrote nothing is shown off";

        // Only the load leaves a control to look at. After removeControl the controller has none,
        // and there the checks on the editor are the whole test.
        if (c.byLoad)
        {
            auto* loaded = manager.getController (0)->getControl (0);
            EXPECT_EQ (loaded->getName(), "Cutoff");
            EXPECT_EQ (loaded->getTransform().getMinInputValue(), 0.0f);
            EXPECT_FALSE (loaded->getTransform().isReversed());
        }
    }
}

//==============================================================================
TEST (GuiControlTransformationEditor, FlagsAreShownByStyleAndDisabledInRelativeModes)
{
    MidiController controller (nullptr, nullptr);
    ControlTransformationEditor editor;

    // The flags are in the order reverse, toggle, relative, curve. Toggle is for buttons only,
    // while relative and curve are for knobs and faders.
    const struct { int style; ControlEditorFlags shown; } styles[] = {
        { VnControl::knob,   { true, false, true,  true  } },
        { VnControl::fader,  { true, false, true,  true  } },
        { VnControl::button, { true, true,  false, false } },
    };

    for (const auto& s : styles)
    {
        // Each pass adds a control to the same controller, and the knob comes first in the table,
        // so it is the one found at index 0 afterwards.
        editor.setControl (controller.createControl (s.style));
        EXPECT_TRUE (ControlEditorFlags::visibleIn (editor) == s.shown) << "style " << s.style;
    }

    auto& knob = *controller.getControl (0);

    for (int mode = 1; mode <= 3; ++mode)
    {
        knob.getTransform().setRelativeInputMode (mode);
        // The mode was changed on the transform directly, so the same control is set again to have
        // it read anew. This relies on setControl refreshing even when the pointer has not
        // changed.
        editor.setControl (&knob);
        // The parentheses around the braced value keep its commas from being taken as separators
        // between macro arguments.
        EXPECT_TRUE (ControlEditorFlags::enabledIn (editor) == (ControlEditorFlags { false, false, false, false })) << "mode " << mode;
    }

    knob.getTransform().setRelativeInputMode (0);
    editor.setControl (&knob);
    // Toggle counts as enabled here although it is hidden for a knob: visibility follows the
    // style, enablement the relative mode.
    EXPECT_TRUE (ControlEditorFlags::enabledIn (editor) == (ControlEditorFlags { true, true, true, true }));

    // A click writes the flag, nothing else.
    editor.getRelativeButton().triggerClick();
    // triggerClick only posts the click, so the flag changes once messages have been pumped.
    ASSERT_TRUE (pumpUntil ([&] { return knob.getTransform().isRelative(); }));
    EXPECT_FALSE (knob.getTransform().isReversed());
}

TEST (GuiControlTransformationEditor, TypedEndsMoveTheirThumbAndAreStoredNormalised)
{
    // One row picks a label and the matching getter through member pointers, so the typed end and
    // the stored value it is checked against must belong together.
    struct Case
    {
        const char* what;
        bool midi;
        juce::Label& (ControlTransformationEditor::*label)();
        const char* typed;
        float (ControllerTransformOptions::*stored)() const;
        float expected;
        const char* shown;
    };

    // Stored values run from 0 to 1 in both modes. In MIDI mode the text is divided by 127, so
    // "64" is stored as about 0.504 and shown without decimals, while the other mode shows two.
    // Text with no number in it keeps the old value, and "0.3x" is read up to the "x".
    const Case cases[] = {
        { "0.25 as the input minimum",              false, &ControlTransformationEditor::getInputLowLabel,   "0.25", &ControllerTransformOptions::getMinInputValue,  0.25f,          "0.25" },
        { "64 in MIDI mode is 64/127",              true,  &ControlTransformationEditor::getInputLowLabel,   "64",   &ControllerTransformOptions::getMinInputValue,  64.0f / 127.0f, "64" },
        { "100 in MIDI mode is 100/127",            true,  &ControlTransformationEditor::getInputHighLabel,  "100",  &ControllerTransformOptions::getMaxInputValue,  100.0f / 127.0f, "100" },
        { "5 as the output maximum stops at 1",     false, &ControlTransformationEditor::getOutputHighLabel, "5",    &ControllerTransformOptions::getMaxOutputValue, 1.0f,           "1.00" },
        { "a minimum above the maximum meets it",   false, &ControlTransformationEditor::getOutputLowLabel,  "0.8",  &ControllerTransformOptions::getMinOutputValue, 0.5f,           "0.50" },
        { "no number leaves the maximum",           false, &ControlTransformationEditor::getInputHighLabel,  "abc",  &ControllerTransformOptions::getMaxInputValue,  1.0f,           "1.00" },
        { "nothing typed leaves the minimum",       true,  &ControlTransformationEditor::getInputLowLabel,   "",     &ControllerTransformOptions::getMinInputValue,  0.0f,           "0" },
        { "a lone sign leaves the output maximum",  false, &ControlTransformationEditor::getOutputHighLabel, "-",    &ControllerTransformOptions::getMaxOutputValue, 0.5f,           "0.50" },
        { "a stray key after a number keeps it",    false, &ControlTransformationEditor::getInputLowLabel,   "0.3x", &ControllerTransformOptions::getMinInputValue,  0.3f,           "0.30" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh controller and editor for each row, so no row starts from values typed in an
        // earlier one.
        OSCcontroller controller (nullptr);
        auto& control = *controller.createControl (VnControl::knob);
        // The maximum starts at 0.5 to give the output rows something to show: "0.8" as the
        // minimum stops at it, "5" visibly raises it to 1, and a lone "-" must leave it alone.
        control.getTransform().setMaxOutputValue (0.5f);
        ControlTransformationEditor editor;
        editor.setMidiMode (c.midi);
        editor.setControl (&control);

        // The inner parentheses are required, because a call binds more tightly than .* does.
        auto& label = (editor.*c.label)();
        controlEditorTypeInto (label, c.typed);
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_FLOAT_EQ ((control.getTransform().*c.stored)(), c.expected);
        EXPECT_EQ (label.getText(), c.shown);
    }

    {
        SCOPED_TRACE ("the output maximum stays where it was when the minimum meets it");
        OSCcontroller controller (nullptr);
        auto& control = *controller.createControl (VnControl::knob);
        control.getTransform().setMaxOutputValue (0.5f);
        ControlTransformationEditor editor;
        editor.setControl (&control);
        controlEditorTypeInto (editor.getOutputLowLabel(), "0.8");
        // The typed 0.8 must stop at the maximum and not push it up to 0.8.
        EXPECT_FLOAT_EQ (control.getTransform().getMaxOutputValue(), 0.5f);
        EXPECT_EQ (editor.getOutputHighLabel().getText(), "0.50");
    }
}

TEST (GuiControlTransformationEditor, ShowingATransformNeverWritesToIt)
{
    OSCcontroller controller (nullptr);
    auto& control = *controller.createControl (VnControl::fader);
    auto& transform = control.getTransform();
    // In MIDI mode 0.5 is 63.5, which falls between two steps and is shown as "64". Writing the
    // shown value back would store 64/127, about 0.504.
    transform.setMinInputValue (0.5f);
    transform.setMaxOutputValue (3.0f);   // stored unclamped, beyond the slider's range
    // The toggle button is hidden for a fader, so this checks that a flag without a visible button
    // is not cleared.
    transform.setToggle (true);

    ControlTransformationEditor editor;

    // MIDI mode comes first and again last, so the transform is shown after a switch in each
    // direction, and any small change would carry over into the next pass.
    for (auto midi : { true, false, true })
    {
        SCOPED_TRACE (midi ? "MIDI mode" : "0 to 1");
        editor.setMidiMode (midi);
        editor.setControl (&control);
        editor.setTransform (&transform);
        ASSERT_TRUE (pumpPostedMessages());

        // The comparisons are exact on purpose. 0.5 and 3.0 have exact float values, so even a
        // tiny rewrite is caught, where a tolerant check might hide it.
        EXPECT_EQ (transform.getMinInputValue(), 0.5f) << "a stored 0.5 is not snapped to 64/127";
        EXPECT_EQ (transform.getMaxOutputValue(), 3.0f);
        EXPECT_TRUE (transform.isToggle());
        EXPECT_EQ (editor.getInputLowLabel().getText(), midi ? "64" : "0.50");
        EXPECT_EQ (editor.getOutputHighLabel().getText(), "1.00");
    }
}

TEST (GuiControlTransformationEditor, WithoutATransformOrOnceItIsGoneItShowsNeutralValuesAndWritesNothing)
{
    ControlTransformationEditor editor;
    EXPECT_EQ (editor.getTransform(), nullptr);
    EXPECT_EQ (editor.getInputSlider().getMinValue(), 0.0);
    EXPECT_EQ (editor.getInputSlider().getMaxValue(), 1.0);
    EXPECT_EQ (editor.getOutputSlider().getMaxValue(), 1.0);

    // With no transform set, the handler still has to update the label from the slider and must
    // not reach for a transform.
    editor.getOutputSlider().setMaxValue (0.4, juce::sendNotificationSync);
    EXPECT_EQ (editor.getOutputHighLabel().getText(), "0.40") << "a move changes the labels only";

    // A transform given on its own (an assignment's in the map editor), held weakly.
    auto transform = std::make_unique<ControllerTransformOptions>();
    transform->setReverse (true);
    editor.setTransform (transform.get());
    EXPECT_TRUE (editor.getReverseButton().getToggleState());
    // The 0.40 from the move above must not survive: showing a transform replaces what the sliders
    // held, here with its default maximum of 1.
    EXPECT_EQ (editor.getOutputHighLabel().getText(), "1.00");

    controlEditorTypeInto (editor.getInputLowLabel(), "0.25");
    EXPECT_FLOAT_EQ (transform->getMinInputValue(), 0.25f);

    transform.reset();
    // The pointer reads null straight after the reset, before any message has been pumped, so the
    // editor does not depend on being told.
    EXPECT_EQ (editor.getTransform(), nullptr);
    controlEditorTypeInto (editor.getInputLowLabel(), "0.6");
    editor.getReverseButton().triggerClick();
    // The click is posted and runs here, after the transform has gone. Both the typed 0.6 and the
    // clicked flag must then fall back to the neutral values.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_FALSE (editor.getReverseButton().getToggleState()) << "the next showing is neutral";
    EXPECT_EQ (editor.getInputLowLabel().getText(), "0.00");
}
