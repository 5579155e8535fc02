// The controller manager: maps added, removed, duplicated, renamed and made active; quick assign
// and Touch'n Turn through the controllables' real feedback path; the project's
// "HardwareControllers" block; controller files, damaged ones included; what happens to
// assignments when controls, controllers and controllables go; and the catalogue of targets.
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerMap.h"
#include "control/ControllerIds.h"
#include "control/ControllerTestRig.h"
#include "control/ProgramActionControl.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

using namespace velunor::test;
using P = VnProcessorBase;

namespace
{
    /** "parameter id" of every assignment of the control in the map, in map order. */
    juce::String managerTestTargetsOf (const ControllerMap& map, const VnControl& control)
    {
        // Lists assignments whether or not they are attached, so maps that are not active can be
        // compared too. A control without assignments gives an empty string.
        juce::StringArray parts;

        for (int i = 0; i < map.getNumAssignments(); ++i)
            if (auto* assignment = map.getAssignment (i); assignment->getControl() == &control)
                parts.add (assignment->getControllableId() + "/" + juce::String (assignment->getParameterId()));

        return parts.joinIntoString (", ");
    }

    /** A parameter change that reaches the manager as the controllers' drain delivers it. */
    void touchGain (PluginContainer& plugin, float gain)
    {
        // Setting the gain with notification queues feedback on the plug-in. The queue is pumped
        // until it is empty, and a little longer so that what the drain set off can arrive as
        // well. A failed ASSERT leaves only this helper, and the calling test goes on.
        plugin.setOutputGain (gain, true);
        ASSERT_TRUE (pumpUntil ([&] { return plugin.getNumPendingFeedback() == 0; }));
        pumpFor (20);
    }
}

TEST (ControllerManager, MapsAreAddedRemovedAndMadeActive)
{
    ControllerModel m;
    auto& manager = m.manager();
    ChangeCounter changes (manager);
    // Drops the broadcasts of the set-up, so that the counts below belong to the calls just before
    // them.
    changes.takeDispatched();

    ASSERT_EQ (manager.getNumMaps(), 1);
    auto* defaultMap = manager.getActiveMap();
    EXPECT_EQ (manager.getActiveMapName(), "Default Controller Map");
    EXPECT_EQ (manager.getActiveMapId(), defaultMap->getId());
    EXPECT_TRUE (defaultMap->isActive());

    manager.removeMap (0);
    EXPECT_EQ (manager.getNumMaps(), 1) << "the last map is never removed";

    auto* second = manager.addNewMap();
    EXPECT_EQ (second->getName(), "Controller Map 2");
    // Adding a map does not switch to it.
    EXPECT_EQ (manager.getActiveMap(), defaultMap);
    EXPECT_FALSE (second->isActive());
    EXPECT_EQ (changes.takeDispatched(), 1);

    // Removing a map that is not active keeps the active one and broadcasts.
    manager.removeMap (1);
    EXPECT_EQ (manager.getNumMaps(), 1);
    EXPECT_EQ (manager.getActiveMap(), defaultMap);
    EXPECT_EQ (changes.takeDispatched(), 1);

    // An active map other than the first stays active when another map goes.
    auto* kept = manager.addNewMap();
    manager.addNewMap();
    // The maps are now the default at 0, kept at 1 and a third at 2. Removing index 2 must leave
    // the active map alone, even though it is not the first.
    manager.setActiveMap (kept);
    manager.removeMap (2);
    EXPECT_EQ (manager.getActiveMap(), kept);
    EXPECT_TRUE (kept->isActive());
    EXPECT_FALSE (defaultMap->isActive());
    // Index 1 is kept itself, so its pointer must not be used after this call.
    manager.removeMap (1);
    EXPECT_EQ (manager.getActiveMap(), defaultMap) << "the active map went: the first one takes over";
    EXPECT_TRUE (defaultMap->isActive());
    changes.takeDispatched();

    // Removing the active map makes the remaining one active.
    second = manager.addNewMap();
    manager.setActiveMap (second);
    manager.removeMap (1);
    EXPECT_EQ (manager.getActiveMap(), defaultMap);

    manager.addNewMap();
    manager.removeMap (7);
    EXPECT_EQ (manager.getNumMaps(), 2) << "out of range: nothing deleted";
    EXPECT_EQ (changes.takeDispatched(), 1);

    // Lookups by id: 0 means the active map; an id no map has changes nothing.
    EXPECT_EQ (manager.getMapById (0), defaultMap);
    EXPECT_EQ (manager.getMapById (manager.getMap (1)->getId()), manager.getMap (1));
    // This value could equal one of the two ids only if the other were exactly the constant, so it
    // stands for an id that no map has.
    const auto unknownId = defaultMap->getId() ^ manager.getMap (1)->getId() ^ 0x5a5a5a5au;
    EXPECT_EQ (manager.getMapById (unknownId), nullptr);
    manager.setActiveMapById (unknownId);
    // Null is ignored and does not mean that no map is active.
    manager.setActiveMap (nullptr);
    EXPECT_EQ (manager.getActiveMap(), defaultMap);

    // Made with the same manager but never added to its list, so it must be refused and has no
    // index.
    ControllerMap foreign (&manager);
    manager.setActiveMap (&foreign);
    EXPECT_EQ (manager.getActiveMap(), defaultMap) << "a map of the manager's only";

    // Making a map active lets every controller show its control texts again.
    auto& controller = m.addController ("Box", 1);
    manager.setActiveMapById (manager.getMap (1)->getId());
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (1));
    EXPECT_FALSE (defaultMap->isActive());
    // The controller was added after the earlier switches, so this one refresh comes from the
    // switch just made.
    EXPECT_EQ (controller.numNameRefreshes, 1);
    EXPECT_EQ (manager.indexOfMap (&foreign), -1);
}

TEST (ControllerManager, ADuplicateIsACopyThatWaitsUntilItIsActive)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& controller = m.addController ("Box", 1, VnControl::knob);
    const auto plugin = m.addPlugin (1001);
    auto& original = *manager.getActiveMap();
    // Set on the original first, to show that a duplicate takes over the select modes along with
    // the assignments.
    original.setSelectMode (plugin->getControllableId(), true, false);
    original.addAssignment (&controller.control (0), plugin->getControllableId(), P::outputGainId);

    auto* copy = manager.duplicateMap (0);
    ASSERT_NE (copy, nullptr);
    // An index without a map gives null and no new map.
    EXPECT_EQ (manager.duplicateMap (5), nullptr);
    EXPECT_EQ (copy->getName(), "Default Controller Map Copy");
    EXPECT_NE (copy->getId(), original.getId());
    EXPECT_EQ (managerTestTargetsOf (*copy, controller.control (0)), managerTestTargetsOf (original, controller.control (0)));
    EXPECT_TRUE (copy->getSelectMode (plugin->getControllableId()));
    // If the copy were attached at once, one move of the control would reach the plug-in through
    // both maps.
    EXPECT_FALSE (copy->getAssignment (0)->isAttached());
    EXPECT_EQ (plugin->getNumAssignments(), 1) << "only the original's assignment listens";

    manager.setActiveMap (copy);
    // Switching attaches the new map's assignments and detaches the old one's, so one map at a
    // time listens to the control.
    EXPECT_TRUE (copy->getAssignment (0)->isAttached());
    EXPECT_FALSE (original.getAssignment (0)->isAttached());
}

TEST (ControllerManager, RenamingAMapAsksForTheName)
{
    ControllerModel m;
    auto& manager = m.manager();

    ScriptedPrompts::current().expectName ("Act 2");
    manager.renameMap (0);
    EXPECT_EQ (manager.getActiveMapName(), "Act 2");

    const auto& request = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (request.title, "Rename Controller Map");
    EXPECT_EQ (request.message, "New Name");
    // The prompt starts with the present name as its text.
    EXPECT_EQ (request.text, "Default Controller Map");

    // A result of 0 means cancelled, so the text that comes with it must not become the name.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::nameBox, { 0, "ignored", {} });
    manager.renameMap (0);
    // There is no map at index 4, and no answer is scripted for it, so the call has to return
    // without asking.
    manager.renameMap (4);
    EXPECT_EQ (manager.getActiveMapName(), "Act 2");
}

TEST (ControllerManager, QuickAssignBindsTheMovedControlToTheTouchedParameter)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& map = *manager.getActiveMap();
    auto& controller = m.addController ("Box", 2, VnControl::knob);
    auto& a = controller.control (0);
    auto& b = controller.control (1);
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();
    const auto other = m.addPlugin (1002)->getControllableId();
    map.addAssignment (&a, other, P::inputGainId);   // A's earlier assignment

    pumpFor (30);   // whatever creating the plug-ins reported reaches the manager first
    ChangeCounter changes (manager);
    manager.setQuickAssign (true);
    EXPECT_TRUE (manager.isQuickAssignActive());
    EXPECT_EQ (changes.takeDispatched(), 1);

    // A, then P: A is bound to P alone.
    a.setValue (0.5f);
    touchGain (*plugin, 1.0f);
    // The whole list is compared, so this also shows that the earlier assignment to the other
    // plug-in's input gain was replaced and not kept beside the new one.
    EXPECT_EQ (managerTestTargetsOf (map, a), id + "/" + juce::String (P::outputGainId));

    // P again and A again: nothing new.
    touchGain (*plugin, 1.5f);
    // The pair is already bound. Repeating it must neither add a second assignment nor give one to
    // control B.
    a.setValue (0.4f);
    EXPECT_EQ (managerTestTargetsOf (map, a), id + "/" + juce::String (P::outputGainId));
    EXPECT_EQ (managerTestTargetsOf (map, b), "");

    // Q first, then B: B is bound to Q.
    plugin->setInputGain (0.5f, true);
    // The same wait as in touchGain, written out because that helper changes only the output gain.
    ASSERT_TRUE (pumpUntil ([&] { return plugin->getNumPendingFeedback() == 0; }));
    pumpFor (20);
    // Here the parameter was touched before the control moved. Either order completes the pair.
    b.setValue (0.2f);
    EXPECT_EQ (managerTestTargetsOf (map, b), id + "/" + juce::String (P::inputGainId));

    // Off: moving and touching bind nothing.
    manager.setQuickAssign (false);
    EXPECT_FALSE (manager.isQuickAssignActive());
    b.setValue (0.3f);
    touchGain (*plugin, 0.5f);
    // With quick assign still on, moving B and then touching the output gain would have bound B to
    // that gain.
    EXPECT_EQ (managerTestTargetsOf (map, b), id + "/" + juce::String (P::inputGainId));

    // The command toggles it.
    juce::ApplicationCommandTarget::InvocationInfo command (0x101400);
    EXPECT_TRUE (m.content->perform (command));
    EXPECT_TRUE (manager.isQuickAssignActive());
    manager.toggleQuickAssign();
    EXPECT_FALSE (manager.isQuickAssignActive());
}

TEST (ControllerManager, QuickAssignForgetsControlsAndControllablesThatGo)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& map = *manager.getActiveMap();
    auto& controller = m.addController ("Box", 2, VnControl::knob);
    auto plugin = m.addPlugin (1001);
    // Tells when the plug-in is really deleted, which can happen later than the release of the
    // last pointer held here.
    juce::WeakReference<VnControllable> pluginWatch (plugin.get());
    pumpFor (30);

    manager.setQuickAssign (true);

    // The moved control is removed before a parameter is touched.
    controller.control (1).setValue (0.5f);
    // The manager remembers this control as the moved one. It has to forget it here, or the next
    // touch would bind a deleted control.
    controller.removeControl (&controller.control (1));
    touchGain (*plugin, 1.0f);
    EXPECT_EQ (map.getNumAssignments(), 0);

    // The touched plug-in is removed before a control moves.
    touchGain (*plugin, 1.2f);
    m.processors().removePlugin (plugin);
    plugin.reset();
    // The move below only tests the right thing once the object is gone, so the test pumps until
    // the weak reference is null.
    ASSERT_TRUE (pumpUntil ([&] { return pluginWatch.get() == nullptr; }));
    controller.control (0).setValue (0.5f);
    EXPECT_EQ (map.getNumAssignments(), 0);
    EXPECT_EQ (manager.getTouchedControllable(), nullptr);
    // With no touched controllable left, the value falls back to 0 and is not read from the old
    // one.
    EXPECT_EQ (manager.getTouchedParameterValue(), 0.0f);
    manager.setQuickAssign (false);
}

TEST (ControllerManager, QuickAssignSwitchesItselfOffOnTheFifthTickAfterTheLastAssignment)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& controller = m.addController ("Box", 2, VnControl::knob);
    const auto plugin = m.addPlugin (1001);
    pumpFor (30);
    ChangeCounter changes (manager);

    EXPECT_EQ (manager.getQuickAssignTimerInterval(), 0) << "the timer runs only while quick assign is on";
    manager.setQuickAssign (true);
    // The interval is in milliseconds, so the five ticks amount to about five seconds.
    EXPECT_EQ (manager.getQuickAssignTimerInterval(), 1000);
    changes.takeDispatched();

    // Ticks stand in for the timer's seconds.
    for (int i = 0; i < 3; ++i)
        manager.quickAssignTick();

    controller.control (0).setValue (0.5f);
    touchGain (*plugin, 1.0f);
    ASSERT_EQ (manager.getActiveMap()->getNumAssignments(), 1);

    // The assignment starts the count again; moving a control or touching a parameter without
    // an assignment does not.
    for (int i = 0; i < 4; ++i)
        manager.quickAssignTick();

    // Control 0 is already bound to this gain, so the pair creates nothing and the count stays at
    // four.
    controller.control (0).setValue (0.6f);
    touchGain (*plugin, 1.2f);
    EXPECT_EQ (manager.getActiveMap()->getNumAssignments(), 1);
    EXPECT_TRUE (manager.isQuickAssignActive());
    EXPECT_EQ (changes.takeDispatched(), 0);

    // The fifth tick since the assignment: quick assign ends, the timer stops and one change is
    // broadcast.
    manager.quickAssignTick();
    EXPECT_FALSE (manager.isQuickAssignActive());
    EXPECT_EQ (manager.getQuickAssignTimerInterval(), 0);
    EXPECT_EQ (changes.takeDispatched(), 1) << "the listeners (OSC controllers among them) hear it";

    // Without any assignment it ends on the fifth tick after it was switched on.
    manager.setQuickAssign (true);
    changes.takeDispatched();

    // Four ticks are not enough. The count began anew when quick assign was switched on, with
    // nothing carried over from the first run.
    for (int i = 0; i < 4; ++i)
        manager.quickAssignTick();

    EXPECT_TRUE (manager.isQuickAssignActive());
    manager.quickAssignTick();
    EXPECT_FALSE (manager.isQuickAssignActive());
    EXPECT_EQ (changes.takeDispatched(), 1);

    manager.quickAssignTick();
    EXPECT_EQ (changes.takeDispatched(), 0) << "a late tick while off changes nothing";
}

TEST (ControllerManager, TouchAndTurnDrivesTheParameterTouchedLast)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& map = *manager.getActiveMap();
    auto& controller = m.addController ("Box", 1, VnControl::knob);
    auto& knob = controller.control (0);
    const auto plugin = m.addPlugin (1001, "Strings");

    // Nothing touched yet.
    EXPECT_EQ (manager.getTouchedParameterValue(), 0.0f);
    EXPECT_EQ (manager.getTouchedParameterName(), "");
    // With nothing touched there is no parameter to set, so the call has to do nothing.
    manager.setTouchedParameterValue (0.5f, nullptr);

    // The knob is bound to a program action and not to the plug-in, so the parameter it drives is
    // looked up at each move.
    ASSERT_NE (map.addAssignment (&knob, ProgramActionControl::controllableIdText, ControllerManager::touchAndTurnParameterId), nullptr);
    knob.setValue (0.75f);
    // The gain keeps its starting value of 1.0, because the knob moved before any parameter was
    // touched.
    EXPECT_FLOAT_EQ (plugin->getOutputGain(), 1.0f);
    // Clears the records, so that the feedback checked below comes from the touch alone.
    knob.clearRecords();

    // Touching a parameter shows its value and name on the control.
    touchGain (*plugin, 2.0f);
    ASSERT_FALSE (knob.feedback.empty());
    // The control gets the normalised value, which is the gain divided by 4: 2.0 gives 0.5.
    EXPECT_FLOAT_EQ (knob.feedback.back(), 0.5f);
    ASSERT_FALSE (controller.controllerTexts.isEmpty());
    EXPECT_EQ (controller.controllerTexts[controller.controllerTexts.size() - 1], plugin->getParameterName (P::outputGainId));
    EXPECT_EQ (manager.getTouchedParameterName(), plugin->getParameterName (P::outputGainId));

    // Moving the control now sets the touched parameter.
    knob.setValue (0.25f);
    // The other way round, a knob value of 0.25 times 4 sets the gain to 1.0.
    EXPECT_FLOAT_EQ (plugin->getOutputGain(), 1.0f);
    EXPECT_FLOAT_EQ (manager.getTouchedParameterValue(), 0.25f);
}

TEST (ControllerManager, TheProjectBlockRoundTripsControllersMapsAndTheActiveMap)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& faders = m.addController ("Faders", 2);
    auto& keys = m.addController ("Keys", 1);
    const auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();

    // Each map gets an assignment on a different controller, so mixing up maps or controllers
    // while loading would show.
    manager.getActiveMap()->addAssignment (&faders.control (1), id, P::outputGainId);
    auto* second = manager.addNewMap();
    second->setName ("Act 2");
    second->addAssignment (&keys.control (0), id, P::audioMuteId);
    manager.setActiveMap (second);

    juce::ValueTree block ("HardwareControllers");
    manager.saveState (block);

    // The block has two lists: the controllers first, in a child with the same type name as the
    // block itself, then the maps. The id of the active map is a property of the block.
    ASSERT_EQ (block.getNumChildren(), 2);
    EXPECT_TRUE (block.getChild (0).hasType ("HardwareControllers"));
    EXPECT_TRUE (block.getChild (1).hasType ("HardwareCtrlMaps"));
    EXPECT_EQ (block.getChild (0).getNumChildren(), 2);
    EXPECT_TRUE (block.getChild (0).getChild (0).hasType ("HardwareController"));
    EXPECT_TRUE (block.getChild (1).getChild (1).hasType ("HardwareCtrlMap"));
    // The id is written as a 64-bit value, and the type is checked because it is part of the
    // stored form.
    EXPECT_TRUE (block["ActiveMap"].isInt64());
    EXPECT_EQ ((juce::int64) block["ActiveMap"], (juce::int64) second->getId());

    // The ids are copied now, because the reset deletes the controllers and maps these references
    // point to.
    const auto fadersId = faders.getId();
    const auto secondId = second->getId();
    manager.resetToDefaultMap();
    EXPECT_EQ (manager.getNumControllers(), 0);

    manager.loadState (block);
    ASSERT_EQ (manager.getNumControllers(), 2);
    EXPECT_EQ (manager.getController (0)->getName(), "Faders");
    // Loading a project keeps the stored ids, since the stored assignments find their controls
    // through them. Loading a single controller file gives new ones instead.
    EXPECT_EQ (manager.getController (0)->getId(), fadersId);
    ASSERT_EQ (manager.getNumMaps(), 2);
    EXPECT_EQ (manager.getActiveMapId(), secondId);
    EXPECT_EQ (manager.getActiveMapName(), "Act 2");
    // Both maps get their assignments back, but only those of the active map are attached.
    EXPECT_FALSE (manager.getMap (0)->getAssignment (0)->isAttached());
    EXPECT_TRUE (manager.getMap (1)->getAssignment (0)->isAttached());

    // The loaded assignment drives the plug-in.
    auto& loadedKeys = *static_cast<TestController*> (manager.getController (1));
    loadedKeys.control (0).setValue (1.0f);
    EXPECT_TRUE (plugin->isAudioMuted());

    // An active map id that no map has leaves none active; an invalid block leaves nothing.
    block.setProperty ("ActiveMap", (juce::int64) (secondId ^ 0x1234567u), nullptr);
    manager.loadState (block);
    EXPECT_EQ (manager.getNumMaps(), 2);
    // Loading does not fall back to the first map when the stored id is unknown. Callers must
    // expect a null active map here.
    EXPECT_EQ (manager.getActiveMap(), nullptr);
    EXPECT_EQ (manager.getActiveMapName(), "No Map Selected");

    // An invalid tree still clears everything, the default map included, unlike resetToDefaultMap.
    manager.loadState ({});
    EXPECT_EQ (manager.getNumMaps(), 0);
    EXPECT_EQ (manager.getNumControllers(), 0);
    EXPECT_EQ (manager.getActiveMapName(), "No Map Selected");
}

TEST (ControllerManager, AControllerFileLoadedTwiceGivesTwoControllers)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& faders = m.addController ("Faders", 2);
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Faders.ctrl2");
    ASSERT_TRUE (faders.writeToFile (file));

    ScriptedPrompts::current().expectFile (ModalPrompts::Kind::openFile, file);
    // The first load takes the file from the scripted chooser, the second gets it directly. Both
    // must add a controller.
    manager.loadControllerFromFile();
    ASSERT_TRUE (manager.loadControllerFromFile (file));

    ASSERT_EQ (manager.getNumControllers(), 3);
    auto* first = manager.getController (1);
    auto* second = manager.getController (2);
    EXPECT_EQ (first->getName(), "Faders");
    EXPECT_EQ (first->getNumControls(), 2);
    // The stored id is not taken over: the controller it came from is still there, and the same
    // file can be loaded more than once.
    EXPECT_NE (first->getId(), faders.getId());
    EXPECT_NE (first->getId(), second->getId());

    // The chooser was the first prompt, and loading a whole file shows no other before it.
    const auto& chooser = ScriptedPrompts::current().getRequests().front();
    EXPECT_EQ (chooser.title, "Load Controller From File");
    EXPECT_EQ (chooser.filePatterns, "*.ctrl2");

    // Cancelled: nothing.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::openFile, {});
    manager.loadControllerFromFile();
    EXPECT_EQ (manager.getNumControllers(), 3);
}

TEST (ControllerManager, ADamagedControllerFileIsReportedAndChangesNothing)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& faders = m.addController ("Faders", 2);
    const auto folder = TestEnvironment::getScratchFolder();
    const auto good = folder.getChildFile ("Faders.ctrl2");
    ASSERT_TRUE (faders.writeToFile (good));

    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);

    // Writes one damaged file into the scratch folder and returns it, so that the table below can
    // build its files in place.
    const auto withBytes = [&folder] (const juce::String& name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    };

    // A tree with a child count far beyond the file: the reader would reserve gigabytes for it.
    juce::MemoryOutputStream hugeCount;
    // Follows the stream form of a ValueTree: the type name, the number of properties, then the
    // number of children. The stream ends after a count of 2147483632, with no child behind it.
    hugeCount.writeString ("VNController");
    hugeCount.writeCompressedInt (0);
    hugeCount.writeCompressedInt (0x7ffffff0);

    juce::MemoryOutputStream otherRoot;
    // A tree that reads without error, so the refusal has to come from its root type.
    juce::ValueTree ("VelunorProjectFile").writeToStream (otherRoot);

    juce::ValueTree unknownKind ("VNController");
    // This tree has the same root name as the huge one and reads completely, but it names a kind
    // of controller that is expected to be refused.
    unknownKind.setProperty ("ControllerType", "Midi Controller", nullptr);
    juce::MemoryOutputStream unknownKindBytes;
    unknownKind.writeToStream (unknownKindBytes);

    // An array and not a pointer, so sizeof gives the whole text including its closing zero byte.
    const char garbage[] = "\x01\xff\xfe not a controller at all";
    const auto emptyFile = folder.getChildFile ("empty.ctrl2");
    // The file has to exist with no bytes in it, otherwise this case would be the same as the
    // missing file.
    ASSERT_TRUE (emptyFile.create());

    struct Case { const char* what; juce::File file; };

    // The folder, the missing file and the device are passed as they are. The device never reaches
    // an end, so reading it until it is finished would hang.
    const Case cases[] =
    {
        { "cut in half",          withBytes ("half.ctrl2", bytes.getData(), bytes.getSize() / 2) },
        { "garbage",              withBytes ("garbage.ctrl2", garbage, sizeof (garbage)) },
        { "a huge child count",   withBytes ("huge.ctrl2", hugeCount.getData(), hugeCount.getDataSize()) },
        { "another root",         withBytes ("project.ctrl2", otherRoot.getData(), otherRoot.getDataSize()) },
        { "an unknown kind",      withBytes ("midi.ctrl2", unknownKindBytes.getData(), unknownKindBytes.getDataSize()) },
        { "empty",                emptyFile },
        { "a folder",             folder },
        { "missing",              folder.getChildFile ("missing.ctrl2") },
        { "not a regular file",   juce::File ("/dev/zero") },
    };

    ChangeCounter changes (manager);
    changes.takeDispatched();
    // Counts the prompts over all cases. Each refused file must add exactly one message, neither
    // none nor two.
    int messages = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (manager.loadControllerFromFile (c.file));
        EXPECT_EQ (manager.getNumControllers(), 1);
        EXPECT_EQ (changes.takeDispatched(), 0);

        const auto& prompts = ScriptedPrompts::current().getRequests();
        ASSERT_EQ (prompts.size(), (size_t) ++messages);
        EXPECT_EQ (prompts.back().kind, ModalPrompts::Kind::message);
        EXPECT_EQ (prompts.back().title, "Load Controller From File");
        EXPECT_TRUE (prompts.back().message.contains (c.file.getFullPathName()));
    }

    // The same bytes, uncut, still load after all the refusals, so the checks do not reject too
    // much.
    EXPECT_TRUE (manager.loadControllerFromFile (good)) << "the reader still takes a whole file";
}

TEST (ControllerManager, AssignmentsGoWithTheirControlsControllersAndControllables)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& faders = m.addController ("Faders", 2);
    auto& keys = m.addController ("Keys", 1);
    auto plugin = m.addPlugin (1001);
    const auto id = plugin->getControllableId();
    auto& first = *manager.getActiveMap();
    auto& second = *manager.addNewMap();

    // Both maps get the same three assignments, since only the first is attached and the clean-up
    // has to reach the other one as well.
    for (auto* map : { &first, &second })
    {
        map->addAssignment (&faders.control (0), id, P::outputGainId);
        map->addAssignment (&faders.control (1), id, P::inputGainId);
        map->addAssignment (&keys.control (0), id, P::audioMuteId);
    }

    // A removed control leaves no assignment in any map.
    faders.removeControl (&faders.control (0));
    // Each removal takes one assignment from each map: three become two here and one after the
    // controller goes.
    EXPECT_EQ (first.getNumAssignments(), 2);
    EXPECT_EQ (second.getNumAssignments(), 2);

    // A removed controller takes its controls' assignments along.
    keys.removeFromManager();
    EXPECT_EQ (manager.getNumControllers(), 1);
    EXPECT_EQ (first.getNumAssignments(), 1);
    EXPECT_EQ (second.getNumAssignments(), 1);

    // A plug-in that has taken over the id of one that goes (as a real instance takes over from
    // its placeholder) gets the assignments, and they drive it.
    juce::WeakReference<VnControllable> watch (plugin.get());
    // The test still holds a pointer, so the plug-in leaves the project here but is not deleted
    // yet.
    m.processors().removePlugin (plugin);
    auto heir = m.addPlugin (1001);
    // The heir must have the id before the old plug-in is deleted. When that happens, the maps
    // look for a controllable with the same id, and they delete the assignments if they find none.
    heir->setProcessorId (plugin->getProcessorId());
    plugin.reset();
    ASSERT_TRUE (pumpUntil ([&] { return watch.get() == nullptr; }));
    ASSERT_EQ (first.getNumAssignments(), 1);
    EXPECT_EQ (first.getAssignment (0)->getControllable(), heir.get());
    // Both maps now point to the heir, but only the active map's assignment is attached, so it
    // counts one.
    EXPECT_EQ (heir->getNumAssignments(), 1);
    faders.control (0).setValue (0.5f);   // the remaining fader, on the input gain
    // The gain is four times the control value, so 0.5 gives 2.0.
    EXPECT_FLOAT_EQ (heir->getInputGain(), 2.0f);

    // A removed controllable that nothing replaces: every map deletes its assignments.
    auto lonely = m.addPlugin (1002);

    // The fader now has two assignments in each map. Only the one to this plug-in may go when the
    // plug-in does.
    for (auto* map : { &first, &second })
        map->addAssignment (&faders.control (0), lonely->getControllableId(), P::outputGainId);

    juce::WeakReference<VnControllable> lonelyWatch (lonely.get());
    m.processors().removePlugin (lonely);
    lonely.reset();
    ASSERT_TRUE (pumpUntil ([&] { return lonelyWatch.get() == nullptr; }));
    EXPECT_EQ (first.getNumAssignments(), 1);
    EXPECT_EQ (second.getNumAssignments(), 1);
    // The heir's assignment survives the clean-up for another controllable.
    EXPECT_EQ (first.getAssignment (0)->getControllable(), heir.get());
}

TEST (ControllerManager, TheCatalogueListsCommandsChainsAndStandalonePlugins)
{
    ControllerModel m;
    auto* chain = m.addChains (1);
    const auto standalone = m.addPlugin (1001, "Synth");

    const auto tree = m.manager().createControllableTree();
    EXPECT_TRUE (tree.hasType ("ControlParameterList"));
    ASSERT_EQ (tree.getNumChildren(), 2);

    const auto commands = tree.getChild (0);
    EXPECT_TRUE (commands.hasType ("ProgramActionsTree"));
    EXPECT_EQ (commands["ctrl_ParameterName"].toString(), "Velunor Commands");
    EXPECT_EQ (commands["ctrl_ControllableId"].toString(), "ProgramActions");
    EXPECT_GT (commands.getNumChildren(), 0);

    const auto plugins = tree.getChild (1);
    EXPECT_TRUE (plugins.hasType ("PluginTree"));
    EXPECT_EQ (plugins["ctrl_ParameterName"].toString(), "Plugins");
    // One node for the chain and one for the plug-in outside the chains, with chains listed first.
    ASSERT_EQ (plugins.getNumChildren(), 2);

    const auto chainNode = plugins.getChild (0);
    EXPECT_EQ (chainNode["ctrl_ControllableId"].toString(), chain->getControllableId());
    // The node stands for the chain and not for a parameter, so it has -1 as its parameter id and
    // the processor flag. The parameters are its children.
    EXPECT_EQ ((int) chainNode["ctrl_ParameterId"], -1);
    EXPECT_TRUE ((bool) chainNode["ctrl_isProcessor"]);
    EXPECT_EQ (chainNode.getChild (0)["ctrl_ParameterName"].toString(), "Processing State");

    const auto pluginNode = plugins.getChild (1);
    EXPECT_EQ (pluginNode["ctrl_ControllableId"].toString(), standalone->getControllableId());
    EXPECT_EQ (pluginNode["ctrl_ParameterName"].toString(), standalone->getName());
    EXPECT_TRUE ((bool) pluginNode["ctrl_isProcessor"]);
}

TEST (ControllerManager, TheFrontEndsAreCreatedByTheirStoredType)
{
    ControllerManager manager (nullptr);

    // These strings are stored in projects, so each must keep creating the matching controller and
    // be given back by getTypeName.
    for (auto* type : { "Midi Controller", "MackieMCU", "OSC Controller" })
    {
        juce::ValueTree tree (ControllerIds::hardwareController);
        tree.setProperty (ControllerIds::controllerType, type, nullptr);

        auto* controller = manager.createControllerFromTree (tree, false);
        ASSERT_NE (controller, nullptr) << type;
        EXPECT_EQ (controller->getTypeName(), type);
    }

    // The manager keeps each controller it creates from a tree, so the returned pointers are not
    // for the caller to delete.
    EXPECT_EQ (manager.getNumControllers(), 3);
}

namespace
{
    /** A project block of one stored controller (with its controls) copied numControllers times
        and one stored map (with its assignments, one per parameter id) copied numMaps times. */
    juce::ValueTree managerTestCraftedBlock (ControllerModel& m, int numControllers, int controlsPerController,
                                             int numMaps, int assignmentsPerMap)
    {
        // Saves one real controller and one real map and uses their nodes as patterns, so the
        // block keeps the form that saveState writes. The model keeps its own controller and map
        // until the block is loaded.
        auto& manager = m.manager();
        auto& controller = m.addController ("Surface", 1);
        const auto plugin = m.addPlugin (2001);
        manager.getActiveMap()->addAssignment (&controller.control (0), plugin->getControllableId(), P::outputGainId);

        juce::ValueTree saved ("HardwareControllers");
        manager.saveState (saved);

        // Copied before it is changed, so that the saved tree stays as it was.
        auto controllerNode = saved.getChild (0).getChild (0).createCopy();
        auto controls = controllerNode.getChildWithName ("Controls");
        const auto control = controls.getChild (0).createCopy();
        controls.removeAllChildren (nullptr);

        // A node can have only one parent, so each entry needs a copy of its own. The copies share
        // the stored id of the pattern.
        for (int i = 0; i < controlsPerController; ++i)
            controls.appendChild (control.createCopy(), nullptr);

        auto mapNode = saved.getChild (1).getChild (0).createCopy();
        auto assignments = mapNode.getChildWithName ("Assignments");
        const auto assignment = assignments.getChild (0).createCopy();
        assignments.removeAllChildren (nullptr);

        for (int i = 0; i < assignmentsPerMap; ++i)
        {
            auto entry = assignment.createCopy();
            // The ids start at 1000 and differ, so no two assignments of a map are duplicates that
            // could be merged. The number loaded then depends on the limit alone.
            entry.setProperty ("ParameterId", 1000 + i, nullptr);
            assignments.appendChild (entry, nullptr);
        }

        juce::ValueTree block ("HardwareControllers"), controllerList ("HardwareControllers"), mapList ("HardwareCtrlMaps");

        for (int i = 0; i < numControllers; ++i)
            controllerList.appendChild (controllerNode.createCopy(), nullptr);

        for (int i = 0; i < numMaps; ++i)
            mapList.appendChild (mapNode.createCopy(), nullptr);

        block.appendChild (controllerList, nullptr);
        block.appendChild (mapList, nullptr);
        return block;
    }

    // Adds up over the whole project, because the limits for controls and assignments apply to the
    // project and not to each controller or map.
    int managerTestTotal (const ControllerManager& manager, bool countAssignments)
    {
        int total = 0;

        if (countAssignments)
            for (int i = 0; i < manager.getNumMaps(); ++i)
                total += manager.getMap (i)->getNumAssignments();
        else
            for (int i = 0; i < manager.getNumControllers(); ++i)
                total += manager.getController (i)->getNumControls();

        return total;
    }
}

TEST (ControllerManager, AProjectBlockLoadsWithinTheLimitsAndNamesWhatWasLeftOut)
{
    using CM = ControllerManager;

    struct Case
    {
        int controllers, controlsEach, maps, assignmentsEach;
        int expectedControllers, expectedControls, expectedMaps, expectedAssignments;
        std::vector<const char*> cuts;
    };

    // The left-out numbers are the difference to the limit: 10000 controllers less 256 are 9744,
    // and 10000 assignments less 8192 are 1808. In the third row the first controller takes 5000
    // of the 8192 controls, which leaves 3192 for the second. The last row cuts 76 maps and does
    // not name their assignments separately.
    const Case cases[] {
        { 3, 2, 2, 5,   3, 6, 2, 10,   {} },
        { 10000, 1, 1, 10000,
          CM::maxControllersPerProject, CM::maxControllersPerProject, 1, CM::maxAssignmentsPerProject,
          { "9744 controllers beyond the limit of 256", "1808 controller assignments beyond the limit of 8192" } },
        { 2, 5000, 1, 1,   2, CM::maxControlsPerProject, 1, 1,   { "1808 controls beyond the limit of 8192" } },
        { 1, 1, 1100, 1,   1, 1, CM::maxMapsPerProject, CM::maxMapsPerProject,   { "76 controller maps beyond the limit of 1024" } },
    };

    for (const auto& c : cases)
    {
        // A new model for each case, so that nothing of the previous load is left.
        ControllerModel m;
        const auto block = managerTestCraftedBlock (m, c.controllers, c.controlsEach, c.maps, c.assignmentsEach);
        const auto what = juce::String (c.controllers) + " controllers, " + juce::String (c.maps) + " maps";

        m.manager().loadState (block);

        EXPECT_EQ (m.manager().getNumControllers(), c.expectedControllers) << what;
        EXPECT_EQ (managerTestTotal (m.manager(), false), c.expectedControls) << what;
        EXPECT_EQ (m.manager().getNumMaps(), c.expectedMaps) << what;
        EXPECT_EQ (managerTestTotal (m.manager(), true), c.expectedAssignments) << what;

        const auto& cuts = m.manager().getLastLoadCuts();
        // The number of cuts must match as well, so a load within the limits has to report none.
        ASSERT_EQ (cuts.size(), (int) c.cuts.size()) << what << ": " << cuts.joinIntoString ("; ");

        // Only the start is compared, since the text may go on after the number and the limit.
        for (size_t i = 0; i < c.cuts.size(); ++i)
            EXPECT_TRUE (cuts[(int) i].startsWith (c.cuts[i])) << cuts[(int) i];
    }
}

TEST (ControllerManager, AnAssignmentFollowsAChainWhoseStoredIdWasTakenAndOneWithoutTargetIsNamed)
{
    ControllerModel m;
    auto& manager = m.manager();
    auto& chains = *m.processors().getChainManager();
    auto* chain = m.addChains (1);
    auto& faders = m.addController ("Faders", 2);
    manager.getActiveMap()->addAssignment (&faders.control (0), chain->getControllableId(), P::outputGainId);
    // The fixed id belongs to no processor here, and addAssignment refuses it. The same id is used
    // below inside the stored block.
    manager.getActiveMap()->addAssignment (&faders.control (1), "Processor999999", P::outputGainId);
    EXPECT_EQ (manager.getActiveMap()->getNumAssignments(), 1) << "no target, no assignment";

    // The stored map names a target that is not there, as a damaged project would.
    juce::ValueTree block ("HardwareControllers");
    manager.saveState (block);
    // addAssignment does not accept a missing target, so the entry is made by copying the good one
    // and changing its target.
    auto missing = block.getChild (1).getChild (0).getChildWithName ("Assignments").getChild (0).createCopy();
    missing.setProperty ("ControllableId", "Processor999999", nullptr);
    block.getChild (1).getChild (0).getChildWithName ("Assignments").appendChild (missing, nullptr);

    // The chain comes back while its stored id is taken (by the chain itself): it gets a new one.
    juce::ValueTree storedChains ("Chains");
    chains.storeChains (storedChains);
    // The original chain is not removed first, so its id is in use and there are two chains
    // afterwards.
    chains.restoreChains (storedChains, nullptr);
    ASSERT_EQ (chains.getNumChains(), 2);
    // Maps the stored id to the new one. Loading the controllers relies on it, so the chains have
    // to be restored before loadState is called.
    const auto newId = chains.getRestoredIdChanges()[chain->getProcessorId()];
    auto* restored = chains.getChainForNodeId (newId).get();
    ASSERT_NE (restored, nullptr);

    manager.loadState (block);

    ASSERT_EQ (manager.getActiveMap()->getNumAssignments(), 1);
    auto* assignment = manager.getActiveMap()->getAssignment (0);
    // The original chain still has the stored id, so a plain lookup would have found that one. The
    // assignment must go to the restored chain.
    EXPECT_EQ (assignment->getControllableId(), restored->getControllableId());
    EXPECT_EQ (assignment->getControllable(), restored);

    // The entry without a target is left out but reported, so one cut is expected although no
    // limit was reached.
    ASSERT_EQ (manager.getLastLoadCuts().size(), 1);
    EXPECT_TRUE (manager.getLastLoadCuts()[0].startsWith ("1 controller assignments name a control or a plug-in that is not in the project"))
        << manager.getLastLoadCuts()[0];
}
