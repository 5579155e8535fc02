// The controller base: its stored form (controls, map presets, pinger), the older layout, the
// keep-alive pinger, removing controls, map presets stored under a name, and the "*.ctrl2"
// controller file written through a temporary file.
#include <gtest/gtest.h>

#include "control/ControllerMap.h"
#include "control/ControllerMapPreset.h"
#include "control/ControllerMapPresetList.h"
#include "control/ControllerTestRig.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/TestProcessor.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
#endif

using namespace velunor::test;
using P = VnProcessorBase;

namespace
{
    // Lists the child types in tree order, so a single comparison checks how many children there
    // are, their kinds and their sequence.
    juce::StringArray childTypesOfControllerTree (const juce::ValueTree& tree)
    {
        juce::StringArray types;

        for (const auto& child : tree)
            types.add (child.getType().toString());

        return types;
    }
}

TEST (VnController, ANewControllerHasNoControlsAndAStoppedPinger)
{
    // With no manager passed in, the controller must still come up complete, with an id that is
    // not negative and a pinger that is ready but stopped.
    TestController controller (nullptr);
    EXPECT_EQ (controller.getNumControls(), 0);
    EXPECT_EQ (controller.getName(), "");
    EXPECT_GE (controller.getId(), 0);
    EXPECT_EQ (controller.getMapPresetList().getNumPresets(), 0);

    auto& pinger = controller.getPingSender();
    EXPECT_FALSE (pinger.isEnabled());
    EXPECT_EQ (pinger.getInterval(), 500);
    EXPECT_EQ (pinger.getMessageType(), 0);
    EXPECT_EQ (pinger.getStartValue(), 0.0f);
    EXPECT_FALSE (pinger.getCount());

    // A position past the end and an unknown id both give a null pointer, so callers can look up a
    // control without checking the count first.
    EXPECT_EQ (controller.getControl (0), nullptr);
    EXPECT_EQ (controller.getControlById (1), nullptr);
}

// Writes one controller to a tree and reads that tree into two others: the first takes over the
// stored id, the second keeps its own and must have its presets adapted.
TEST (VnController, StoredFormRestoresNameIdControlsPresetsAndPinger)
{
    ControllerModel m;
    auto& controller = m.addController ("Faders", 0);
    auto& knob = *controller.createControl (VnControl::knob);
    knob.setName ("Pan");
    knob.getTransform().setReverse (true);
    auto& fader = *controller.createControl (VnControl::fader);
    fader.setName ("Level");

    const auto plugin = m.addPlugin (1001);
    const auto pluginId = plugin->getControllableId();
    auto& map = *m.manager().getActiveMap();
    // The assignment has to be in the map before the preset is stored, because its entry is read
    // back from the preset at the end of this test.
    ASSERT_NE (map.addAssignment (&fader, pluginId, P::outputGainId), nullptr);
    // addMapPreset asks for the name while it runs, so the answer must be queued before the call.
    ScriptedPrompts::current().expectName ("Strings");
    controller.addMapPreset (pluginId, &map);
    ASSERT_EQ (controller.getMapPresetList().getNumPresets(), 1);

    auto& pinger = controller.getPingSender();
    // All five pinger values differ from those of a new controller (500, off, 0, 0 and no count),
    // so a value lost on the way would show up as its default.
    pinger.setInterval (250);
    pinger.setEnabled (true);
    pinger.setMessageType (2);
    pinger.setStartValue (0.5f);
    pinger.setCount (true);

    juce::ValueTree node ("HardwareController");
    controller.writeState (node);

    // Checked by index, so the order of the properties counts and not only their presence.
    EXPECT_EQ (node.getPropertyName (0).toString(), "ControllerName");
    EXPECT_EQ (node.getPropertyName (1).toString(), "ControllerType");
    EXPECT_EQ (node.getPropertyName (2).toString(), "uID");
    EXPECT_EQ (node["ControllerType"].toString(), TestController::typeName);
    // A var holding a plain int would fail here; the id has to be stored as a 64-bit value.
    EXPECT_TRUE (node["uID"].isInt64());
    EXPECT_EQ (childTypesOfControllerTree (node), (juce::StringArray { "Controls", "MapPresets", "Pinger" }));
    EXPECT_EQ (childTypesOfControllerTree (node.getChildWithName ("Controls")), (juce::StringArray { "HardwareControl", "HardwareControl" }));

    const auto stored = node.getChildWithName ("Pinger");
    EXPECT_TRUE ((bool) stored["PingEnabled"]);
    EXPECT_EQ ((int) stored["PingInterval"], 250);
    EXPECT_EQ ((int) stored["MessageType"], 2);
    // 0.5 has an exact binary form, so it survives the step from float to double and can be
    // compared without a tolerance.
    EXPECT_EQ ((double) stored["StartValue"], 0.5);
    EXPECT_TRUE ((bool) stored["Count"]);

    // Read back with the stored id.
    TestController copy (&m.manager());
    copy.readState (node, false);
    EXPECT_EQ (copy.getName(), "Faders");
    EXPECT_EQ (copy.getId(), controller.getId());
    ASSERT_EQ (copy.getNumControls(), 2);
    EXPECT_EQ (copy.getControl (0)->getName(), "Pan");
    EXPECT_EQ (copy.getControl (0)->getId(), knob.getId());
    EXPECT_TRUE (copy.getControl (0)->getTransform().isReversed());
    EXPECT_EQ (copy.getControl (1)->getControlStyle(), VnControl::fader);
    // Nothing above sets a curve: a fader has the exponential one without being told, unlike the
    // knob's reversal, which was set by hand.
    EXPECT_TRUE (copy.getControl (1)->getTransform().isExpCurve());
    ASSERT_EQ (copy.getMapPresetList().getNumPresets(), 1);
    EXPECT_EQ (copy.getMapPresetList().getPreset (0)->getName(), "Strings");
    EXPECT_EQ (copy.getMapPresetList().getPreset (0)->getTypeId(), plugin->getControllableType());
    EXPECT_TRUE (copy.getPingSender().isEnabled());
    EXPECT_EQ (copy.getPingSender().getInterval(), 250);
    EXPECT_EQ (copy.getPingSender().getMessageType(), 2);
    EXPECT_EQ (copy.getPingSender().getStartValue(), 0.5f);
    EXPECT_TRUE (copy.getPingSender().getCount());

    // Read back keeping the own id: the presets point at it.
    TestController renewed (&m.manager());
    // Taken before reading, since afterwards there would be nothing left to compare the id with.
    const auto ownId = renewed.getId();
    renewed.readState (node, true);
    EXPECT_EQ (renewed.getId(), ownId);
    // The entry was stored with the first controller's id. When the id is not taken over, this
    // reference must be rewritten, or the preset would still point at the original controller.
    const auto entry = renewed.getMapPresetList().getPreset (0)->getAssignmentsTree().getChild (0);
    EXPECT_EQ ((juce::int64) entry["ParentControllerId"], (juce::int64) ownId);
}

TEST (VnController, TheOlderLayoutReadsControlsFromTheNodeItselfAndNoPresets)
{
    // This layout has no "Controls" child, no id and no pinger: the controls hang directly under
    // the controller node.
    juce::ValueTree node ("HardwareController");
    node.setProperty ("ControllerName", "Old Box", nullptr);

    for (auto name : { "A", "B" })
    {
        juce::ValueTree control ("HardwareControl");
        control.setProperty ("Name", name, nullptr);
        node.appendChild (control, nullptr);
    }

    TestController controller (nullptr);
    controller.readState (node, false);
    EXPECT_EQ (controller.getName(), "Old Box");
    ASSERT_EQ (controller.getNumControls(), 2);
    EXPECT_EQ (controller.getControl (1)->getName(), "B");
    EXPECT_EQ (controller.getMapPresetList().getNumPresets(), 0);

    // Invalid: nothing changes.
    controller.readState ({}, false);
    // The two controls of the earlier read remain, so the tree has to be checked before existing
    // controls are cleared.
    EXPECT_EQ (controller.getNumControls(), 2);
}

TEST (VnController, ThePingerRestartsWithANewIntervalAndPingsTheController)
{
    TestController controller (nullptr);
    auto& pinger = controller.getPingSender();

    pinger.setInterval (1000);
    EXPECT_FALSE (pinger.isEnabled()) << "stopped: the interval is only stored";
    EXPECT_EQ (pinger.getInterval(), 1000);

    pinger.setEnabled (true);
    // This is the interval of the running timer, not the stored setting, so it shows that enabling
    // uses the value set while stopped.
    EXPECT_EQ (pinger.getTimerInterval(), 1000);
    // Changed while running: the timer must take the new interval at once, without being switched
    // off and on. It also keeps the wait below short, about 40 ms for two pings instead of 2 s.
    pinger.setInterval (20);
    EXPECT_EQ (pinger.getTimerInterval(), 20);
    pinger.setInterval (0);
    EXPECT_EQ (pinger.getInterval(), 20) << "an interval below 1 ms is ignored";

    // Timer callbacks arrive on the message thread, so the loop has to be pumped. Waiting for the
    // second ping shows that the timer repeats.
    EXPECT_TRUE (pumpUntil ([&] { return controller.numPings >= 2; }));
    pinger.setEnabled (false);
    EXPECT_FALSE (pinger.isEnabled());
}

TEST (VnController, RemovingAControlDeletesItAndItsAssignmentGoesQuiet)
{
    TestController controller (nullptr);
    controller.removeControl (nullptr);
    auto* control = controller.createControl (VnControl::knob);
    // The weak reference turns null when the control is deleted. The raw pointer dangles from then
    // on and is not used after the removal.
    juce::WeakReference<VnControl> watch (control);

    TestProcessor processor;
    ControlAssignment assignment (control, &processor, P::outputGainId);
    assignment.attach();

    controller.removeControl (control);
    EXPECT_EQ (watch.get(), nullptr);
    EXPECT_EQ (controller.getNumControls(), 0);

    // The assignment outlives its control, so feedback and saving must both cope with a control
    // that is gone; saving then writes no properties at all.
    assignment.sendFeedback (P::outputGainId, 0.5f, nullptr, "text");
    juce::ValueTree node ("Assignment");
    assignment.writeState (node);
    EXPECT_EQ (node.getNumProperties(), 0);

    // A control of another controller is left alone.
    TestController other (nullptr);
    auto* foreign = other.createControl (VnControl::knob);
    // Without a check of ownership this would delete a control that the other controller still
    // holds.
    controller.removeControl (foreign);
    EXPECT_EQ (other.getNumControls(), 1);
}

TEST (VnController, StoringAPresetUnderAnExistingNameReplacesIt)
{
    ControllerModel m;
    auto& controller = m.addController ("Faders", 2);
    auto& map = *m.manager().getActiveMap();
    const auto plugin = m.addPlugin (1001);
    auto* chain = m.addChains (1);

    // Two controls drive two targets of different types, so the content of the stored preset tells
    // which of the two calls wrote it.
    map.addAssignment (&controller.control (0), plugin->getControllableId(), P::outputGainId);
    map.addAssignment (&controller.control (1), chain->getControllableId(), P::audioMuteId);

    auto& presets = controller.getMapPresetList();
    ScriptedPrompts::current().expectName ("Main");
    controller.addMapPreset (plugin->getControllableId(), &map);
    ScriptedPrompts::current().expectName ("Main");
    controller.addMapPreset (chain->getControllableId(), &map);

    // The name alone decides the match: the second preset belongs to another type of controllable,
    // yet it takes the place of the first.
    ASSERT_EQ (presets.getNumPresets(), 1);
    EXPECT_EQ (presets.getPreset (0)->getTypeId(), "ProcessorChain");
    EXPECT_EQ ((int) presets.getPreset (0)->getAssignmentsTree().getChild (0)["ParameterId"], P::audioMuteId);

    const auto& request = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (request.title, "New Preset Name");
    EXPECT_EQ (request.message, "Preset Name");
    EXPECT_EQ (request.text, "New Preset");

    // Cancelled, no map, or no such controllable: nothing.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::nameBox, { 0, {}, {} });
    // One answer is queued for three calls, so the two calls after this one are expected to return
    // before they ask for a name.
    controller.addMapPreset (plugin->getControllableId(), &map);
    controller.addMapPreset (plugin->getControllableId(), nullptr);
    controller.addMapPreset ("Processor0", &map);
    EXPECT_EQ (presets.getNumPresets(), 1);
}

TEST (VnController, TheControllerFileIsWrittenThroughATemporaryFileAndReplacesTheOldOne)
{
    TestController controller (nullptr);
    controller.setName ("Faders");
    controller.createControl (VnControl::fader)->setName ("Level");

    const auto folder = TestEnvironment::getScratchFolder().getChildFile ("controllers");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Faders.ctrl2");
    file.replaceWithText ("an older file");

    ASSERT_TRUE (controller.writeToFile (file));

    juce::FileInputStream in (file);
    const auto tree = juce::ValueTree::readFromStream (in);
    EXPECT_TRUE (tree.hasType ("VNController"));
    EXPECT_EQ (tree["ControllerName"].toString(), "Faders");
    EXPECT_EQ (tree.getChildWithName ("Controls").getChild (0)["Name"].toString(), "Level");
    // The folder is used for this file only, so a count of one, folders included, means that just
    // the finished file is there.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left";

    // Through the save dialog; a folder that does not exist fails and is reported.
    ScriptedPrompts::current().expectFile (ModalPrompts::Kind::saveFile, folder.getChildFile ("missing").getChildFile ("x.ctrl2"));
    controller.saveToFile();
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), 1);
    // A failed save must not create the missing folder as a side effect.
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    // The file chooser comes first in the list of requests, as the error message is shown only
    // after the write has failed.
    const auto& chooser = ScriptedPrompts::current().getRequests().front();
    EXPECT_EQ (chooser.title, "Save Controller");
    EXPECT_EQ (chooser.filePatterns, "*.ctrl2");
}

#if JUCE_LINUX
TEST (VnController, AFailedWriteIsReportedAndTheOldFileSurvives)
{
    TestController controller (nullptr);
    controller.setName ("Faders");

    // The names alone come to 530 characters (ten of 26 and ten of 27), well past the 256 bytes
    // allowed below, so the write is sure to be cut short.
    for (int i = 0; i < 20; ++i)
        controller.createControl (VnControl::knob)->setName ("Control with a long name " + juce::String (i));

    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Faders.ctrl2");
    const juce::String oldContent ("the show's controller");
    file.replaceWithText (oldContent);

    // Files may grow to 256 bytes only: the new file is cut short, as on a full disk.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with an error that the code can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so lowering that one would make the restore fail.
    small.rlim_cur = 256;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    ScriptedPrompts::current().expectFile (ModalPrompts::Kind::saveFile, file);
    controller.saveToFile();

    // The limit applies to the whole process, so it is lifted before the checks, whose output may
    // go to a file too. The signal handler comes back after it, so no write meets the limit with
    // the default action in place.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (file.loadFileAsString(), oldContent);
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), 1);
    // The open end of the pattern also counts a left-over temporary file whose name continues
    // after the extension.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.ctrl2*"), 1);
}
#endif
