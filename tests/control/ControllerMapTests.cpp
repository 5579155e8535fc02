// Controller maps: adding and removing assignments with their change messages, select mode,
// only the active map driving parameters, copying a mapping to every controllable of a kind,
// and the stored map tree.
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerMap.h"
#include "control/ControllerTestRig.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"

using namespace velunor::test;
using P = VnProcessorBase;

namespace
{
    /** "control index: parameter id" of the controllable's assignments, in map order. */
    juce::String bindingsInMap (const ControllerMap& map, const juce::String& controllableId, const TestController& controller)
    {
        // Walks the assignments in the order the map returns them, so the text also pins their
        // order, and comparing one string checks count, control, parameter and select mode
        // together.
        juce::StringArray parts;

        for (auto* assignment : map.getAssignmentsForControllable (controllableId))
        {
            // Stays -1 when the assignment's control is not one of this controller's, so such a
            // binding shows up as "-1:..." in the text instead of dropping out.
            int index = -1;

            for (int i = 0; i < controller.getNumControls(); ++i)
                if (controller.getControl (i) == assignment->getControl())
                    index = i;

            // For example, control 2 bound to parameter 7 gives "2:7", or "2:7 select" when its
            // transform is in select mode.
            parts.add (juce::String (index) + ":" + juce::String (assignment->getParameterId())
                       + (assignment->getTransform().getSelectMode() ? " select" : ""));
        }

        return parts.joinIntoString (", ");
    }
}

TEST (ControllerMap, AddingTheSameBindingTwiceKeepsOneAndBroadcastsOnce)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 1);
    auto& map = *m.manager().getActiveMap();
    const auto plugin = m.addPlugin (1001);
    ChangeCounter changes (map);
    // Adding the controller and the plug-in may have caused messages already. Taking the count
    // also resets it, as the 1 and the later 0 below show, so this starts the test from zero.
    changes.takeDispatched();

    auto* first = map.addAssignment (&controller.control (0), plugin->getControllableId(), P::outputGainId);
    auto* second = map.addAssignment (&controller.control (0), plugin->getControllableId(), P::outputGainId);
    // Two null results would be equal too, so the comparison below means something only after this
    // check.
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    EXPECT_EQ (map.getNumAssignments(), 1);
    EXPECT_EQ (changes.takeDispatched(), 1);

    // Nothing answers to the id, or the control is gone: nothing is added.
    EXPECT_EQ (map.addAssignment (&controller.control (0), "Processor0", P::outputGainId), nullptr);
    // The id is valid and input gain is still unassigned, so only the null control can be the
    // reason for the refusal.
    EXPECT_EQ (map.addAssignment (nullptr, plugin->getControllableId(), P::inputGainId), nullptr);
    EXPECT_EQ (map.getNumAssignments(), 1);
    EXPECT_EQ (changes.takeDispatched(), 0);
}

TEST (ControllerMap, ANewAssignmentTakesTheMapsSelectModeAndTheControlsEchoFlag)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 2);
    auto& map = *m.manager().getActiveMap();
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();

    EXPECT_FALSE (map.getSelectMode (id)) << "never set";
    map.setSelectMode (id, true, false);
    // Has to come before the assignments are made, because they pick up the flag when they are
    // added. Control 0 is left untouched for contrast.
    controller.control (1).setValue (0.0f);   // sets the control's echo flag

    auto* plain = map.addAssignment (&controller.control (0), id, P::outputGainId);
    auto* echoing = map.addAssignment (&controller.control (1), id, P::inputGainId);
    EXPECT_TRUE (plain->getTransform().getSelectMode());
    EXPECT_FALSE (plain->getTransform().getEchoToSource());
    EXPECT_TRUE (echoing->getTransform().getEchoToSource());

    // Here both assignments already exist, and they follow the change. The call above ran while
    // the controllable had none and only affected what was added later.
    map.setSelectMode (id, false, true);
    EXPECT_FALSE (plain->getTransform().getSelectMode());
    EXPECT_FALSE (echoing->getTransform().getSelectMode());
}

TEST (ControllerMap, RemovingAssignmentsBroadcastsAsEachOperationSays)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 2);
    auto& map = *m.manager().getActiveMap();
    const auto a = m.addPlugin (1001, "A")->getControllableId();
    const auto b = m.addPlugin (1002, "B")->getControllableId();
    auto& c0 = controller.control (0);
    auto& c1 = controller.control (1);
    ChangeCounter changes (map);

    // Binds both controls to the output gain of both controllables, four assignments in all.
    // Bindings that still exist are not doubled, so a second call only puts back the missing ones.
    // The messages this causes are dropped, so that the next count belongs to the operation under
    // test.
    const auto fill = [&]
    {
        for (auto* control : { &c0, &c1 })
            for (auto& id : { a, b })
                map.addAssignment (control, id, P::outputGainId);

        changes.takeDispatched();
    };

    fill();
    // Control and controllable match but the parameter does not. All three have to match for a
    // removal, and a call that removes nothing sends no message.
    map.removeAssignment (&c0, a, P::inputGainId);
    EXPECT_EQ (changes.takeDispatched(), 0) << "no match";
    map.removeAssignment (&c0, a, P::outputGainId);
    EXPECT_EQ (map.getNumAssignments(), 3);
    EXPECT_EQ (changes.takeDispatched(), 1);

    // Three assignments are left here: c0 to b, c1 to a and c1 to b. Two of them go and c0 to b
    // stays, yet unlike the single removal above this operation sends no message.
    map.removeAssignmentsForControl (&c1);
    EXPECT_EQ (map.getNumAssignments(), 1);
    EXPECT_EQ (map.countAssignmentsForControl (&c1), 0);
    EXPECT_EQ (changes.takeDispatched(), 0);

    map.removeAssignmentsForControllable ("Processor0");
    EXPECT_EQ (changes.takeDispatched(), 1) << "also when nothing was deleted";

    // Only c0 to b is left at this point, so this adds three and the map holds four again.
    fill();
    map.controlRemoved (&c0);
    EXPECT_EQ (map.countAssignmentsForControl (&c0), 0);
    EXPECT_EQ (map.countAssignmentsForControl (&c1), 2);
    // Only a lower bound is checked: the map must report the lost control, but the number of
    // messages is left open.
    EXPECT_GE (changes.takeDispatched(), 1);

    EXPECT_TRUE (map.isParameterAssigned (b, P::outputGainId));
    // Both controls were bound to this parameter. With the assignment of c0 gone, the search by
    // target can only find that of c1.
    EXPECT_EQ (map.findAssignmentByTarget (b, P::outputGainId)->getControl(), &c1);
    EXPECT_FALSE (map.hasAssignment (&c0, b, P::outputGainId));
}

TEST (ControllerMap, OnlyTheActiveMapsAssignmentsDriveParameters)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 1, VnControl::knob);
    auto& knob = controller.control (0);
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();
    auto& manager = m.manager();
    auto& active = *manager.getActiveMap();
    auto& other = *manager.addNewMap();

    // A map that is not active still accepts and keeps the assignment, but does not attach it, so
    // the plug-in counts none.
    auto* inactive = other.addAssignment (&knob, id, P::outputGainId);
    ASSERT_NE (inactive, nullptr);
    EXPECT_FALSE (inactive->isAttached());
    EXPECT_EQ (plugin->getNumAssignments(), 0);
    EXPECT_TRUE (knob.feedback.empty()) << "a map that is not active sends no feedback";

    active.addAssignment (&knob, id, P::inputGainId);
    // Half of the knob's travel stands for a gain of 2.0. Both maps bind the same knob, so an
    // attached assignment in the other map would have moved the output gain as well.
    knob.setValue (0.5f);
    EXPECT_FLOAT_EQ (plugin->getInputGain(), 2.0f);
    EXPECT_FLOAT_EQ (plugin->getOutputGain(), 1.0f) << "the other map's assignment stays detached";

    // Switching the map attaches the assignments of the new one and detaches those of the old one.
    // No assignment is added or removed by it.
    manager.setActiveMap (&other);
    EXPECT_TRUE (inactive->isAttached());
    knob.setValue (0.25f);
    EXPECT_FLOAT_EQ (plugin->getOutputGain(), 1.0f);
    // The input gain keeps the value from before the switch although the knob moved, and the
    // plug-in counts one assignment, not two: the former map has let go.
    EXPECT_FLOAT_EQ (plugin->getInputGain(), 2.0f);
    EXPECT_EQ (plugin->getNumAssignments(), 1);
}

TEST (ControllerMap, SelectModeFeedbackFollowsTheSelectedProcessor)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 1, VnControl::knob);
    auto& knob = controller.control (0);
    const auto plugin = m.addPlugin (1001);
    auto& map = *m.manager().getActiveMap();

    map.setSelectMode (plugin->getControllableId(), true, false);
    map.addAssignment (&knob, plugin->getControllableId(), P::outputGainId);
    // The plug-in is not selected yet, so its select mode assignment holds back both the feedback
    // and the display text.
    plugin->setOutputGain (2.0f, false);
    EXPECT_TRUE (knob.feedback.empty());
    EXPECT_EQ (knob.getDisplayText(), "");

    // Nothing but the selection changes here. The gain of 2.0 set earlier now arrives at the knob
    // as 0.5.
    plugin->setSelected (true);
    EXPECT_EQ (knob.feedback, (std::vector<float> { 0.5f })) << "selecting refreshes the assignments";
    EXPECT_EQ (knob.getDisplayText(), plugin->getParameterName (P::outputGainId));

    // Without this the value recorded on selecting would still be there, and the check below could
    // not tell what sendAllFeedback sent.
    knob.clearRecords();
    map.sendAllFeedback();
    EXPECT_EQ (knob.feedback, (std::vector<float> { 0.5f }));
}

TEST (ControllerMap, CopyingToTheSameTypeGivesEveryPluginOfTheTypeTheSourcesControls)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 3);
    auto& map = *m.manager().getActiveMap();
    const auto source = m.addPlugin (1001, "Synth");
    const auto twin = m.addPlugin (1001, "Synth");
    const auto triplet = m.addPlugin (1001, "Synth");
    const auto otherType = m.addPlugin (2002, "Delay");
    auto* chain = m.addChains (2);

    // The source has two bindings, the twin a different one of its own, the triplet none. The
    // delay shares control 2 with the twin, which shows whether the copy touches other types.
    map.addAssignment (&controller.control (0), source->getControllableId(), P::outputGainId);
    map.addAssignment (&controller.control (1), source->getControllableId(), P::audioMuteId);
    map.addAssignment (&controller.control (2), twin->getControllableId(), P::inputGainId);
    map.addAssignment (&controller.control (2), otherType->getControllableId(), P::inputGainId);

    map.copyAssignmentsToSameType (source->getControllableId());

    // The twin's own binding 2 to input gain is not in the list, because the copy replaces what a
    // target had. Select mode is on for the source too, though its assignments were added without
    // it.
    const juce::String expected = "0:" + juce::String (P::outputGainId) + " select, 1:" + juce::String (P::audioMuteId) + " select";

    for (auto* plugin : { source.get(), twin.get(), triplet.get() })
    {
        EXPECT_EQ (bindingsInMap (map, plugin->getControllableId(), controller), expected) << plugin->getControllableId();
        EXPECT_TRUE (map.getSelectMode (plugin->getControllableId()));
    }

    // No " select" here: the delay keeps its binding and its mode.
    EXPECT_EQ (bindingsInMap (map, otherType->getControllableId(), controller), "2:" + juce::String (P::inputGainId));
    EXPECT_EQ (bindingsInMap (map, chain->getControllableId(), controller), "");

    // Chains copy to chains only.
    map.addAssignment (&controller.control (2), chain->getControllableId(), P::audioMuteId);
    map.copyAssignmentsToSameType (chain->getControllableId());
    auto* secondChain = m.processors().getChainManager()->getChain (1);
    EXPECT_EQ (bindingsInMap (map, secondChain->getControllableId(), controller), "2:" + juce::String (P::audioMuteId) + " select");
    EXPECT_EQ (bindingsInMap (map, otherType->getControllableId(), controller), "2:" + juce::String (P::inputGainId));

    // A source nothing answers to: nothing.
    const auto before = map.getNumAssignments();
    map.copyAssignmentsToSameType ("Processor0");
    EXPECT_EQ (map.getNumAssignments(), before);
}

TEST (ControllerMap, StoredTreeRoundTripsAndSkipsWhatItCannotFind)
{
    ControllerModel m;
    auto& controller = m.addController ("Box", 2);
    auto& manager = m.manager();
    auto& map = *manager.getActiveMap();
    map.setName ("Show");
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();

    map.setSelectMode (id, true, false);
    // Each assignment gets a different change to its transform, so a mix-up of the two entries on
    // reading would show.
    map.addAssignment (&controller.control (0), id, P::outputGainId)->getTransform().setMaxOutputValue (0.5f);
    map.addAssignment (&controller.control (1), id, P::audioMuteId)->getTransform().setReverse (true);

    juce::ValueTree tree ("HardwareCtrlMap");
    map.writeState (tree);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "Name");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "mapId");
    // The id has to be stored as a 64-bit integer, not as an int or as text.
    EXPECT_TRUE (tree["mapId"].isInt64());
    auto entries = tree.getChildWithName ("Assignments");
    // The entry copied below is taken from this list, so the test cannot go on without it.
    ASSERT_EQ (entries.getNumChildren(), 2);

    // An entry of a controller that is not in the project, and an empty entry.
    auto foreign = entries.getChild (0).createCopy();
    // Works on a deep copy, since a juce::ValueTree is a handle to shared data and the change
    // would otherwise hit the stored entry. One more than the id of the only controller matches
    // none.
    foreign.setProperty ("ParentControllerId", (juce::int64) controller.getId() + 1, nullptr);
    // The list is a handle to the node inside the tree, so the appended entries are part of what
    // readState gets.
    entries.appendChild (foreign, nullptr);
    entries.appendChild (juce::ValueTree ("Assignment"), nullptr);

    auto* copy = manager.addNewMap();
    // With true the map also takes over the stored name and id, here even though the map they came
    // from is still in the same manager.
    copy->readState (tree, true);
    EXPECT_EQ (copy->getName(), "Show");
    EXPECT_EQ (copy->getId(), map.getId());
    // Four entries went in and two come out: the foreign and the empty one are skipped without
    // stopping the rest. The accesses by index below need exactly these two.
    ASSERT_EQ (copy->getNumAssignments(), 2);
    EXPECT_EQ (bindingsInMap (*copy, id, controller), "0:" + juce::String (P::outputGainId) + " select, 1:" + juce::String (P::audioMuteId) + " select");
    EXPECT_FLOAT_EQ (copy->getAssignment (0)->getTransform().getMaxOutputValue(), 0.5f);
    EXPECT_TRUE (copy->getAssignment (1)->getTransform().isReversed());
    EXPECT_TRUE (copy->getSelectMode (id));

    // Without name and id the map keeps its own; an invalid tree changes nothing.
    auto* unnamed = manager.addNewMap();
    const auto ownId = unnamed->getId();
    unnamed->readState (tree, false);
    EXPECT_EQ (unnamed->getName(), "Controller Map 3");
    EXPECT_EQ (unnamed->getId(), ownId);
    // Even with true an invalid tree leaves the name alone, and the two assignments read before
    // are not cleared.
    unnamed->readState ({}, true);
    EXPECT_EQ (unnamed->getName(), "Controller Map 3");
    EXPECT_EQ (unnamed->getNumAssignments(), 2);
}
