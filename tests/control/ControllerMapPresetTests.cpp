// Controller map presets: storing the mapping of one plug-in and laying it onto another of the
// same type, presets of another type, the preset list's colours, and presets that follow their
// controller through a controller file.
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerMap.h"
#include "control/ControllerMapPreset.h"
#include "control/ControllerMapPresetList.h"
#include "control/ControllerTestRig.h"
#include "model/PluginContainer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

#include <set>

using namespace velunor::test;
using P = VnProcessorBase;

namespace
{
    /** "controller name/control index:parameter id[ select][ reversed]" of the controllable's
        assignments, in map order. */
    juce::String presetTestBindings (ControllerMap& map, const juce::String& controllableId)
    {
        juce::StringArray parts;

        for (auto* assignment : map.getAssignmentsForControllable (controllableId))
        {
            // An assignment without a control, or a control without a controller, is written as
            // "?/-1:id", so a broken binding shows up as a text mismatch instead of a null
            // dereference.
            auto* control = assignment->getControl();
            auto* controller = control != nullptr ? control->getController() : nullptr;
            int index = -1;

            // The index is found by comparing pointers. With a null controller the loop ends at
            // its first check and the index stays -1.
            for (int i = 0; controller != nullptr && i < controller->getNumControls(); ++i)
                if (controller->getControl (i) == control)
                    index = i;

            parts.add ((controller != nullptr ? controller->getName() : juce::String ("?")) + "/" + juce::String (index)
                       + ":" + juce::String (assignment->getParameterId())
                       + (assignment->getTransform().getSelectMode() ? " select" : "")
                       + (assignment->getTransform().isReversed() ? " reversed" : ""));
        }

        return parts.joinIntoString (", ");
    }

    /** Stores the active map's assignments of the controllable as a preset of the controller. */
    void storePresetOf (TestController& controller, ControllerMap& map, const juce::String& controllableId, const juce::String& name)
    {
        // The name has to be scripted before the call, because addMapPreset takes only the
        // controllable and the map and gets the name from a prompt.
        ScriptedPrompts::current().expectName (name);
        controller.addMapPreset (controllableId, &map);
    }

    /** Applies the list's preset at the row to the controllable, as a double click does. */
    void applyPresetRow (ControllerMapPresetList& list, int row, const juce::String& controllableId)
    {
        // The double click carries only a row, so the target must be made the list's current
        // controllable first.
        list.setCurrentControllable (controllableId);
        // The 2 near the end is the click count and the false means the mouse was not dragged.
        // Both component pointers are null, so the event can only serve a handler that doesn't
        // look at its component.
        const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            nullptr, nullptr, juce::Time(), {}, juce::Time(), 2, false);
        list.listBoxItemDoubleClicked (row, doubleClick);
    }
}

// Two plug-ins share type 1001. A's mapping is stored from the live map, checked in its stored
// form, then applied to B, whose earlier mapping has to give way to it.
TEST (ControllerMapPreset, APresetOfOnePluginAppliesToAnotherOfTheSameType)
{
    ControllerModel m;
    auto& faders = m.addController ("Faders", 3);
    auto& map = *m.manager().getActiveMap();
    const auto a = m.addPlugin (1001, "Synth")->getControllableId();
    const auto b = m.addPlugin (1001, "Synth")->getControllableId();

    // Select mode is set for A only. B's expected text below also says "select", so the mode has
    // to travel with the preset.
    map.setSelectMode (a, true, false);
    map.addAssignment (&faders.control (0), a, P::outputGainId);
    map.addAssignment (&faders.control (1), a, P::audioMuteId)->getTransform().setReverse (true);
    map.addAssignment (&faders.control (2), b, P::inputGainId);   // B's earlier mapping

    storePresetOf (faders, map, a, "Synth Faders");
    auto& list = faders.getMapPresetList();
    // An assertion rather than an expectation, since preset 0 is read right after it.
    ASSERT_EQ (list.getNumPresets(), 1);

    // The preset hands out only its assignments subtree; the type, controller, name and select
    // mode are properties of that tree's parent.
    const auto stored = list.getPreset (0)->getAssignmentsTree().getParent();
    EXPECT_EQ (stored.getType().toString(), "ControllerMapPreset");
    EXPECT_EQ (stored["TypeId"].toString(), "plugin-UID1001");
    EXPECT_EQ ((juce::int64) stored["ControllerId"], (juce::int64) faders.getId());
    EXPECT_EQ (stored["Name"].toString(), "Synth Faders");
    EXPECT_TRUE ((bool) stored["SelectMode"]);

    applyPresetRow (list, 0, b);

    // The text is compared whole, so it also proves that B's old binding to Faders/2 is gone and
    // that the reversed flag of the second control was kept.
    EXPECT_EQ (presetTestBindings (map, b), "Faders/0:" + juce::String (P::outputGainId) + " select, Faders/1:"
                                             + juce::String (P::audioMuteId) + " select reversed");
    // A must still have its own two bindings: applying the preset copies the mapping to B and does
    // not move it.
    EXPECT_EQ (presetTestBindings (map, b), presetTestBindings (map, a));

    // The new assignments drive B.
    auto plugin = m.processors().getPlugin (1);
    // Plug-in index 1 is B, the second one added. Its new assignments are in select mode, so it is
    // selected before the fader moves.
    plugin->setSelected (true);
    faders.control (0).setValue (0.5f);
    // The control value 0.5 is expected to arrive as an output gain of 2.0, so the parameter's own
    // conversion is part of the check.
    EXPECT_FLOAT_EQ (plugin->getOutputGain(), 2.0f);

    // A row out of range, or no active map: nothing.
    const auto before = presetTestBindings (map, b);
    // The list holds one preset, so row 0 is the only valid row and 3 lies past the end.
    applyPresetRow (list, 3, b);
    EXPECT_EQ (presetTestBindings (map, b), before);
}

// A preset whose type differs from the target's must be refused before the target's mapping is
// cleared, otherwise the user would lose it and get nothing in return.
TEST (ControllerMapPreset, APresetOfAnotherTypeLeavesTheTargetsAssignmentsAlone)
{
    ControllerModel m;
    auto& faders = m.addController ("Faders", 2);
    auto& map = *m.manager().getActiveMap();
    const auto synth = m.addPlugin (1001, "Synth")->getControllableId();
    const auto delay = m.addPlugin (2002, "Delay")->getControllableId();
    const auto otherDelay = m.addPlugin (2002, "Delay")->getControllableId();

    map.addAssignment (&faders.control (0), synth, P::outputGainId);
    storePresetOf (faders, map, synth, "Synth");
    map.addAssignment (&faders.control (1), delay, P::inputGainId);
    const auto delayMapping = presetTestBindings (map, delay);

    applyPresetRow (faders.getMapPresetList(), 0, delay);
    EXPECT_EQ (presetTestBindings (map, delay), delayMapping) << "the types differ: nothing is deleted";

    // Once a preset of the delay's type exists, it replaces the mapping.
    map.addAssignment (&faders.control (0), otherDelay, P::audioMuteId);
    // The second preset comes from another delay, so the target keeps its input gain binding until
    // the preset is applied. It lands in row 1, after the synth's.
    storePresetOf (faders, map, otherDelay, "Delay");
    applyPresetRow (faders.getMapPresetList(), 1, delay);
    EXPECT_EQ (presetTestBindings (map, delay), "Faders/0:" + juce::String (P::audioMuteId));
}

TEST (ControllerMapPreset, TheListShowsPresetsOfTheCurrentKindInTheNormalColour)
{
    ControllerModel m;
    auto& faders = m.addController ("Faders", 1);
    auto& map = *m.manager().getActiveMap();
    const auto synth = m.addPlugin (1001, "Synth")->getControllableId();
    const auto delay = m.addPlugin (2002, "Delay")->getControllableId();

    map.addAssignment (&faders.control (0), synth, P::outputGainId);
    storePresetOf (faders, map, synth, "Synth");
    // The delay has no assignments at this point; its preset is still expected to be added, as the
    // count of two rows requires.
    storePresetOf (faders, map, delay, "Delay");
    auto& list = faders.getMapPresetList();
    ASSERT_EQ (list.getNumRows(), 2);

    const juce::Colour grey (0xff555555);
    // Transparent black stands for "no colour of its own": a row reporting it is painted in the
    // list's text colour, as the painted check further down shows.
    const auto normal = juce::Colours::transparentBlack;

    // Nothing selected: an empty kind, every preset grey.
    EXPECT_EQ (list.getRowTextColour (0), grey);
    EXPECT_EQ (list.getRowTextColour (1), grey);

    list.setCurrentControllable (synth);
    EXPECT_EQ (list.getCurrentType(), "plugin-UID1001");
    EXPECT_EQ (list.getRowTextColour (0), normal);
    EXPECT_EQ (list.getRowTextColour (1), grey);

    // An id that yields an empty type turns row 0 grey again, although it matched a moment ago.
    list.setCurrentControllable ("Processor0");
    EXPECT_EQ (list.getCurrentType(), "");
    EXPECT_EQ (list.getRowTextColour (0), grey);

    // Painted: the grey row has grey text, the row of the current kind the list's text colour.
    list.setCurrentControllable (synth);
    const auto listText = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId);

    // Paints one row into a cleared image and returns the distinct pixel colours. Text edges are
    // blended, so the checks ask only whether an exact colour occurs: count gives 1 or 0.
    const auto paintedColours = [&list] (int row)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        list.paintListBoxItem (row, g, 200, 40, false);

        std::set<juce::uint32> colours;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return colours;
    };

    EXPECT_EQ (paintedColours (1).count (grey.getARGB()), 1u);
    EXPECT_EQ (paintedColours (0).count (grey.getARGB()), 0u);
    EXPECT_EQ (paintedColours (0).count (listText.getARGB()), 1u);
    // An untouched image has a single colour, the transparent one it was cleared to.
    EXPECT_EQ (paintedColours (5).size(), 1u) << "a row out of range paints nothing";
}

// Controller ids change when a file is loaded next to the original, so the ids inside the stored
// presets have to be changed with them.
TEST (ControllerMapPreset, PresetsFollowTheirControllerThroughAControllerFile)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& map = *manager.getActiveMap();
    auto& faders = m.addController ("Faders", 1);
    auto& keys = m.addController ("Keys", 1);
    const auto a = m.addPlugin (1001, "Synth")->getControllableId();
    const auto b = m.addPlugin (1001, "Synth")->getControllableId();

    // A preset of Faders that also holds one of Keys' controls.
    map.addAssignment (&faders.control (0), a, P::outputGainId);
    map.addAssignment (&keys.control (0), a, P::audioMuteId);
    storePresetOf (faders, map, a, "Synth");

    applyPresetRow (faders.getMapPresetList(), 0, b);
    EXPECT_EQ (presetTestBindings (map, b), "Faders/0:" + juce::String (P::outputGainId) + ", Keys/0:" + juce::String (P::audioMuteId))
        << "while the program runs, both controllers' controls are applied";

    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Faders.ctrl2");
    ASSERT_TRUE (faders.writeToFile (file));

    // Loaded twice while Faders is still present, so the copies must differ from each other.
    // Faders and Keys hold indices 0 and 1, which puts the copies at 2 and 3.
    ASSERT_TRUE (manager.loadControllerFromFile (file));
    ASSERT_TRUE (manager.loadControllerFromFile (file));
    // static_cast checks nothing at run time, so this relies on the rig's manager creating a
    // TestController for a loaded file too.
    auto& first = *static_cast<TestController*> (manager.getController (2));
    auto& second = *static_cast<TestController*> (manager.getController (3));
    // Both copies come from the same file; separate names let the binding text tell which one was
    // bound.
    first.setName ("First");
    second.setName ("Second");
    EXPECT_NE (first.getId(), second.getId());

    // No entry may still refer to Faders, to Keys or to the other copy.
    for (auto* copy : { &first, &second })
        for (const auto& entry : copy->getMapPresetList().getPreset (0)->getAssignmentsTree())
            EXPECT_EQ ((juce::int64) entry["ParentControllerId"], (juce::int64) copy->getId());

    // The second copy's preset binds the second copy's control; Keys' entry is skipped now.
    applyPresetRow (second.getMapPresetList(), 0, b);
    // B's earlier bindings to Faders/0 and Keys/0 are replaced, leaving one.
    EXPECT_EQ (presetTestBindings (map, b), "Second/0:" + juce::String (P::outputGainId));
}
