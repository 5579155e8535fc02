// The MIDI handler on a test machine of three input and two output ports: devices and their ids
// in one id space, the device setup through trees and the default setup file, listeners that
// stay registered by id across rebuilds, removal, change messages, and the devices carrying MIDI
// through the processing graph.
#include <gtest/gtest.h>

#include "control/MidiDeviceTestHelpers.h"
#include "engine/GraphTestProcessor.h"

#include "control/MidiHandler.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "rig/CapturingLogger.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

#include <limits>
#include <set>

using velunor::test::CapturingLogger;
using velunor::test::GraphTestProcessor;
using velunor::test::midiBytesOf;
using velunor::test::RecordingMidiListener;

namespace
{
    /** Three input ports, two output ports, a router and the handler over them. */
    struct FakeMidiMachine
    {
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys", "Pads", "Drums" },
                                                                                juce::StringArray { "Synth", "Lights" });
        // Router and ports are declared before the handler because it is built from both. Members
        // are destroyed in reverse order, so the handler goes while the router still exists.
        AudioEngine::Router router;
        MidiHandler handler { router, ports };

        std::shared_ptr<MidiInputDevice> input (int index)    { return handler.getInputDeviceList().getDevice (index); }
        std::shared_ptr<MidiOutputDevice> output (int index)  { return handler.getOutputDeviceList().getDevice (index); }

        // The handler adds its children to the tree it is given; the type of the root is chosen
        // here, not by the handler.
        juce::ValueTree saveSetup() const
        {
            juce::ValueTree setup ("MidiDevices");
            handler.saveDeviceSetup (setup);
            return setup;
        }
    };

    // One expected row. A hardwareIndex of -1 stands for no port chosen, -2 for a stored port that
    // was not found.
    struct ExpectedMidiDevice
    {
        int id;
        const char* label;
        int hardwareIndex;
        bool enabled;
    };

    // A template, since the input and output lists hand out different device types. Rows are
    // compared by list position, so their order matters. A failing ASSERT leaves only this helper,
    // and the calling test goes on.
    template <typename List>
    void expectMidiDevices (const List& list, std::initializer_list<ExpectedMidiDevice> expected, const AudioEngine::Router& router)
    {
        ASSERT_EQ (list.getNumDevices(), (int) expected.size());
        int i = 0;

        for (auto& e : expected)
        {
            const auto device = list.getDevice (i++);
            SCOPED_TRACE (e.label);
            EXPECT_EQ (device->getDeviceId(), e.id);
            EXPECT_EQ (device->getLabel(), e.label);
            EXPECT_EQ (device->getHardwareIndex(), e.hardwareIndex);
            EXPECT_EQ (device->isEnabled(), e.enabled);
            EXPECT_EQ (router.getProcessorForId (e.id), device.get()) << "the device is its id's node";
        }
    }

    // Counts the callbacks whatever their source, so a test can tell a message sent during a call
    // from one that arrives when the queue is pumped.
    class MidiHandlerChangeCounter final : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    };
}

TEST (MidiHandler, ANewProjectOnAMachineWithThreeInputsAndTwoOutputsGetsOneDevicePerPort)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();

    // Ids count up from 10 for inputs and from 64 for outputs, and each label is taken from the
    // port's name.
    expectMidiDevices (m.handler.getInputDeviceList(), { { 10, "Keys", 0, true }, { 11, "Pads", 1, true }, { 12, "Drums", 2, true } }, m.router);
    expectMidiDevices (m.handler.getOutputDeviceList(), { { 64, "Synth", 0, true }, { 65, "Lights", 1, true } }, m.router);

    EXPECT_EQ (m.handler.getInputDeviceById (11), m.input (1).get());
    // 64 belongs to an output, so the lookup among inputs finds nothing, while
    // getDeviceProcessorById looks on both sides and finds 65.
    EXPECT_EQ (m.handler.getInputDeviceById (64), nullptr);
    EXPECT_EQ (m.handler.getDeviceProcessorById (65), m.output (1).get());
    EXPECT_EQ (m.handler.getDeviceProcessorById (99), nullptr);

    const auto start = juce::MidiMessage::midiStart();
    m.handler.sendToAllOutputs (start);
    // Asserted rather than expected: if nothing was written, reading element 0 below would go past
    // the end.
    ASSERT_TRUE (m.ports->waitForWritten ("Synth", 1));
    ASSERT_TRUE (m.ports->waitForWritten ("Lights", 1));
    EXPECT_EQ (m.ports->getWritten ("Lights")[0].bytes, midiBytesOf (start));
}

TEST (MidiHandler, NewDevicesTakeTheFirstIdThatNoDeviceOrOtherNodeHolds)
{
    FakeMidiMachine m;
    // A node that is no MIDI device holds 12, so the inputs get 10, 11 and then 13. Looking only
    // at the handler's own devices would hand out 12 twice.
    m.router.addNode (std::make_shared<GraphTestProcessor> (0, 0), 12);

    const auto first = m.handler.addNewInputDevice();
    const auto second = m.handler.addNewInputDevice();
    EXPECT_EQ (first->getDeviceId(), 10);
    EXPECT_EQ (second->getDeviceId(), 11);
    EXPECT_EQ (second->getLabel(), "New Input Device");
    EXPECT_EQ (second->getHardwareIndex(), -1);
    EXPECT_EQ (second->getHardwareName(), "No Device");
    EXPECT_EQ (m.handler.addNewInputDevice()->getDeviceId(), 13) << "12 is another node";
    EXPECT_EQ (m.handler.addNewOutputDevice()->getDeviceId(), 64);
    EXPECT_EQ (m.handler.addNewOutputDevice()->getLabel(), "New Output Device");

    // Ids asked for by a caller or a setup are kept when free, else replaced (and logged).
    struct Case
    {
        bool input;
        int asked;
        int given;
    };

    // The rows build on each other, since each device stays. Inputs hold 10, 11 and 13 and the
    // other node 12, so the first replacement is 14, then 15 and 16. Outputs hold 64 and 65, so
    // the next is 66. 300 and 301 are free and are kept, although they lie far from the usual
    // starts.
    const Case cases[] {
        { true,  64, 14 },   // an output's id
        { false, 10, 66 },   // an input's id
        { true,  12, 15 },   // another node's id
        { true,  0,  16 },   // no id at all
        { true,  300, 300 },
        { false, 301, 301 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input ? "input " : "output ") + juce::String (c.asked));
        // Both branches need one type, hence the casts to the base. The raw pointer remains valid
        // after the temporary shared_ptr is gone, because the handler keeps the device.
        auto* device = c.input ? static_cast<MidiDeviceProcessor*> (m.handler.addInputDevice (-1, c.asked, "Asked", true).get())
                               : static_cast<MidiDeviceProcessor*> (m.handler.addOutputDevice (-1, c.asked, "Asked", true).get());
        EXPECT_EQ (device->getDeviceId(), c.given);
        EXPECT_EQ (m.router.getProcessorForId (c.given), device);
    }

    EXPECT_TRUE (CapturingLogger::current().contains ("the device id 64 is not free, it gets the id 14"));
    // The processor added first is still the one at 12, so neither the new devices nor the request
    // for 12 displaced it.
    EXPECT_EQ (m.router.getNodeForId (12)->getProcessor()->getName(), "Graph Test");
}

TEST (MidiHandler, ASetupLoadedWithPortsReorderedKeepsIdsLabelsFlagsAndThruLinks)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    m.input (1)->setLabel ("Pad Controller");
    m.input (2)->setEnabled (false);
    // The links are crossed, first input to second output and second to first, so a link restored
    // by mere position would be noticed.
    m.input (0)->setThruDevice (m.output (1), false);
    m.input (1)->setThruDevice (m.output (0), false);
    m.output (0)->setLabel ("Main Synth");

    // This one snapshot is loaded twice below, each time against a different list of ports.
    const auto setup = m.saveSetup();

    // The stored form: children, properties and their order.
    ASSERT_EQ (setup.getNumChildren(), 2);
    const auto inputs = setup.getChild (0), outputs = setup.getChild (1);
    EXPECT_EQ (inputs.getType().toString(), "MidiInputDevices");
    EXPECT_EQ (outputs.getType().toString(), "MidiOutputDevices");
    ASSERT_EQ (inputs.getNumChildren(), 3);
    ASSERT_EQ (outputs.getNumChildren(), 2);
    // The order counts, as properties are read back by position. An input has the two thru
    // properties between label and flag; an output has neither.
    const juce::StringArray inputOrder { "ID", "HWname", "HWindex", "UserLabel", "ThruDeviceId", "ThruDeviceName", "Enabled" };
    const juce::StringArray outputOrder { "ID", "HWname", "HWindex", "UserLabel", "Enabled" };
    const auto pads = inputs.getChild (1);
    EXPECT_EQ (pads.getType().toString(), "InputDevice");
    ASSERT_EQ (pads.getNumProperties(), inputOrder.size());
    for (int i = 0; i < inputOrder.size(); ++i)
        EXPECT_EQ (pads.getPropertyName (i).toString(), inputOrder[i]);
    ASSERT_EQ (outputs.getChild (0).getNumProperties(), outputOrder.size());
    for (int i = 0; i < outputOrder.size(); ++i)
        EXPECT_EQ (outputs.getChild (0).getPropertyName (i).toString(), outputOrder[i]);
    EXPECT_EQ (outputs.getChild (0).getType().toString(), "OutputDevice");
    EXPECT_EQ ((int) pads["ID"], 11);
    EXPECT_EQ (pads["HWname"].toString(), "Pads");
    EXPECT_EQ ((int) pads["ThruDeviceId"], 64);
    // The stored thru name is the output's label, "Main Synth", not its port name "Synth".
    EXPECT_EQ (pads["ThruDeviceName"].toString(), "Main Synth");

    // Another day, the ports come in another order: they are found by name.
    m.ports->setInputNames ({ "Drums", "Keys", "Pads" });
    m.ports->setOutputNames ({ "Lights", "Synth" });
    // The stored positions are now all wrong: Keys moved from 0 to 1, Pads from 1 to 2 and Drums
    // from 2 to 0, while Synth and Lights changed places. Going by HWindex would open the wrong
    // ports.
    m.handler.loadDeviceSetup (setup, true);

    expectMidiDevices (m.handler.getInputDeviceList(), { { 10, "Keys", 1, true }, { 11, "Pad Controller", 2, true }, { 12, "Drums", 0, false } }, m.router);
    expectMidiDevices (m.handler.getOutputDeviceList(), { { 64, "Main Synth", 1, true }, { 65, "Lights", 0, true } }, m.router);
    // The device with id 65 is still second in the list although its port is now first, so the
    // thru links are unaffected by the port order.
    EXPECT_EQ (m.input (0)->getThruDevice(), m.output (1));
    EXPECT_EQ (m.input (1)->getThruDevice(), m.output (0));
    EXPECT_EQ (m.input (2)->getThruText(), "Not Connected");
    EXPECT_FALSE (m.saveSetup().isEquivalentTo (setup)) << "the positions moved";

    // The pad controller's port has been renamed: the device keeps the stored name.
    m.ports->setInputNames ({ "Drums", "Keys", "Pads MkII" });
    m.handler.loadDeviceSetup (setup, true);
    const auto missing = m.handler.getInputDeviceById (11);
    // "Pads MkII" does not count as a match for "Pads", and the port now at the stored position is
    // not taken instead.
    EXPECT_EQ (missing->getHardwareIndex(), -2);
    EXPECT_EQ (missing->getHardwareText(), "Pads (not found)");
    // The name must survive the save while the port is away; otherwise the device could not find
    // its port when it returns.
    const auto savedAgain = m.saveSetup().getChild (0).getChild (1);
    EXPECT_EQ (savedAgain["HWname"].toString(), "Pads");
    EXPECT_EQ ((int) savedAgain["HWindex"], -2);

    // ... and comes back: found by that name.
    m.ports->setInputNames ({ "Pads", "Drums", "Keys" });
    juce::ValueTree withMissing ("MidiDevices");
    m.handler.saveDeviceSetup (withMissing);
    m.handler.loadDeviceSetup (withMissing, true);
    // The port is now at 0, neither the position first stored (1) nor the -2 of a missing port, so
    // only the name can have led here.
    EXPECT_EQ (m.handler.getInputDeviceById (11)->getHardwareIndex(), 0);
    EXPECT_EQ (m.handler.getInputDeviceById (11)->getPortState(), MidiDeviceProcessor::PortState::open);
}

TEST (MidiHandler, TheDefaultSetupFileLandsInTheApplicationDataFolderAndSetsUpAnEmptyProject)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    m.input (2)->setEnabled (false);
    m.input (0)->setThruDevice (m.output (0), false);
    ASSERT_TRUE (m.handler.saveDefaultSetupFile());

    const auto file = velunor::test::TestEnvironment::getAppDataFolder().getChildFile ("DefaultMidiDeviceSetup.xml");
    EXPECT_EQ (MidiHandler::getDefaultSetupFile(), file);
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The file has its own root type, unlike the "MidiDevices" trees used elsewhere in these
    // tests.
    EXPECT_TRUE (text.contains ("<MidiDeviceSetup>"));
    // The second and third inputs have no thru output, which gives "Not Connected"; the disabled
    // Drums input gives the zero flag.
    EXPECT_TRUE (text.contains ("ThruDeviceName=\"Not Connected\"") && text.contains ("Enabled=\"0\""));

    // Another machine with only the keyboard: the setup comes from the file.
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray { "Synth" });
    // A second router, so that the ids 10 to 12 and 64 to 65 are free again and can be taken from
    // the file.
    AudioEngine::Router router;
    MidiHandler other (router, ports);
    other.initDefaultSetup();

    // Ports this machine lacks still yield devices, with their id, label and flag, at index -2.
    // Creating one device per port would have given a single input and a single output.
    expectMidiDevices (other.getInputDeviceList(), { { 10, "Keys", 0, true }, { 11, "Pads", -2, true }, { 12, "Drums", -2, false } }, router);
    expectMidiDevices (other.getOutputDeviceList(), { { 64, "Synth", 0, true }, { 65, "Lights", -2, true } }, router);
    EXPECT_EQ (other.getInputDeviceById (10)->getThruDevice(), other.getOutputDeviceList().getDevice (0));
}

TEST (MidiHandler, AFailedWriteOrAnUnreadableDefaultFileIsReportedAndChangesNothing)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    auto& prompts = velunor::test::ScriptedPrompts::current();

    // A folder (not empty) where the file should be: it cannot be written.
    const auto file = MidiHandler::getDefaultSetupFile();
    // create() also makes the missing parent folders, so the path of the setup file becomes a
    // folder with something in it.
    ASSERT_TRUE (file.getChildFile ("inside").create());
    EXPECT_FALSE (m.handler.saveDefaultSetupFile());
    EXPECT_TRUE (CapturingLogger::current().contains ("the default MIDI device setup could not be written"));
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_TRUE (prompts.getRequests().back().message.contains (file.getFullPathName()));
    // The folder has to go, or the loop below could not write its files to the same path.
    ASSERT_TRUE (file.deleteRecursively());

    // Files that are no setup: loading them does nothing, a new project gets one device per port;
    // the file is reported and moved aside, so the next save does not write over it.
    for (const auto* content : { "not XML at all <", "<SomethingElse/>" })
    {
        SCOPED_TRACE (content);
        // The extension stays last: DefaultMidiDeviceSetup.xml becomes
        // DefaultMidiDeviceSetup.unusable.xml.
        const auto kept = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unusable" + file.getFileExtension());
        // Removes what the previous round left, so that the content compared below was moved there
        // in this round.
        kept.deleteFile();
        ASSERT_TRUE (file.replaceWithText (content));
        // A marker: had the failed load rebuilt the devices, the label would be "Keys" again.
        m.input (0)->setLabel ("Renamed");
        // Requests pile up during the test, with one already there from the failed save, so the
        // check is for one more than before.
        const auto messagesBefore = prompts.countOf (ModalPrompts::Kind::message);

        EXPECT_FALSE (m.handler.loadDefaultSetupFile());
        EXPECT_EQ (m.input (0)->getLabel(), "Renamed");
        EXPECT_TRUE (CapturingLogger::current().contains (file.getFileName() + ": "));
        EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), messagesBefore + 1);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (kept.loadFileAsString(), content);

        m.handler.initDefaultSetup();
        // The label is back to "Keys", which shows that the devices were made anew from the ports
        // once the file was out of the way.
        expectMidiDevices (m.handler.getInputDeviceList(), { { 10, "Keys", 0, true }, { 11, "Pads", 1, true }, { 12, "Drums", 2, true } }, m.router);
    }
}

TEST (MidiHandler, LoadingASetupRemovesOnlyItsOwnNodesAndMovesTakenIdsWithTheirThruLinks)
{
    FakeMidiMachine m;
    auto foreign = std::make_shared<GraphTestProcessor> (0, 0);
    auto fixed = std::make_shared<GraphTestProcessor> (0, 0);
    m.router.addNode (foreign, 70);
    m.router.addNode (fixed, 158);

    // The ids collide in two ways: 158 is wanted by both inputs and 70 by the output, and both are
    // already held by the nodes added above. The first input's thru link names 70, the stored id
    // of the output.
    auto setup = juce::ValueTree::fromXml (R"(
        <MidiDevices>
          <MidiInputDevices>
            <InputDevice ID="158" HWname="Keys" HWindex="0" UserLabel="Keys" ThruDeviceId="70" Enabled="1"/>
            <InputDevice ID="158" HWname="Pads" HWindex="1" UserLabel="Pads" ThruDeviceId="-1" Enabled="1"/>
          </MidiInputDevices>
          <MidiOutputDevices>
            <OutputDevice ID="70" HWname="Synth" HWindex="0" UserLabel="Synth" Enabled="1"/>
          </MidiOutputDevices>
        </MidiDevices>)");
    ASSERT_TRUE (setup.isValid());

    m.handler.loadDeviceSetup (setup, true);

    EXPECT_EQ (m.router.getProcessorForId (70), foreign.get()) << "another node's id is never taken over";
    EXPECT_EQ (m.router.getProcessorForId (158), fixed.get());
    // 70 is taken, so the output gets the first free output id, 64. Neither input can have 158, so
    // they get 10 and 11.
    expectMidiDevices (m.handler.getOutputDeviceList(), { { 64, "Synth", 0, true } }, m.router);
    expectMidiDevices (m.handler.getInputDeviceList(), { { 10, "Keys", 0, true }, { 11, "Pads", 1, true } }, m.router);
    // After the load 70 still means the foreign node, so the stored link has to be translated to
    // 64 and not looked up as it stands.
    EXPECT_EQ (m.input (0)->getThruDevice(), m.output (0)) << "the thru link follows the output to its new id";

    // Loading again replaces the devices, never the other nodes.
    m.handler.loadDeviceSetup (setup, true);
    EXPECT_EQ (m.router.getProcessorForId (70), foreign.get());
    EXPECT_EQ (m.router.getProcessorForId (158), fixed.get());
    // Seven in all: the two nodes added above, the three devices, and two that this test did not
    // add. Devices left over from the first load would raise the number.
    EXPECT_EQ (m.router.getNumNodes(), 2 + 2 + 3);
}

TEST (MidiHandler, ListenersRegisteredByIdSurviveARebuildAndLeaveTheRemovedDevices)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    RecordingMidiListener::Journal journal;
    RecordingMidiListener onPads ("pads", journal), onAll ("all", journal);

    m.handler.addInputListener (&onPads, 11);
    m.handler.addListenerToAllInputs (&onAll);
    m.handler.addListenerToAllInputs (&onAll);    // once only
    EXPECT_EQ (m.input (0)->getNumMidiListeners(), 1);
    EXPECT_EQ (m.input (1)->getNumMidiListeners(), 2);

    // Holding the old device keeps it alive after its removal. Its listener count can then be
    // read, and the new device cannot turn up at the same address and pass for the old one.
    const auto oldPads = m.input (1);
    m.handler.loadDeviceSetup (m.saveSetup(), true);
    ASSERT_NE (m.input (1), oldPads);
    EXPECT_EQ (oldPads->getNumMidiListeners(), 0) << "none is left on a removed device";
    EXPECT_EQ (m.input (1)->getNumMidiListeners(), 2);
    EXPECT_EQ (m.input (2)->getNumMidiListeners(), 1);

    // A device added later under a registered id gets its listeners too.
    m.handler.removeInputDevice (1);
    // The first argument is the port's position, the second the id. The new device goes to the end
    // of the list, so from here on it is looked up by id 11 and not by position.
    m.handler.addInputDevice (1, 11, {}, true);
    ASSERT_EQ (m.ports->send ("Pads", { juce::MidiMessage::noteOn (1, 40, (juce::uint8) 64) }), 1);
    // The journal keeps the order of the calls: on the new device, the listener for all inputs is
    // called before the one registered by id.
    EXPECT_EQ (journal.names(), (std::vector<juce::String> { "all", "pads" }));

    m.handler.removeInputListener (&onPads, 11);
    EXPECT_EQ (m.handler.getInputDeviceById (11)->getNumMidiListeners(), 1);
    m.handler.removeListenerFromAllInputs (&onAll);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (m.input (i)->getNumMidiListeners(), 0);

    // Registered both by id and for all: leaving "all" keeps it on its own device.
    m.handler.addInputListener (&onPads, 12);
    m.handler.addListenerToAllInputs (&onPads);
    m.handler.removeListenerFromAllInputs (&onPads);
    // The registration by id and the one for all inputs are separate. Device 12 keeps its listener
    // through the first, while device 10 had it only through the second and loses it.
    EXPECT_EQ (m.handler.getInputDeviceById (12)->getNumMidiListeners(), 1);
    EXPECT_EQ (m.handler.getInputDeviceById (10)->getNumMidiListeners(), 0);
    // The listener is declared after the machine and so destroyed before it; its registration must
    // be gone by then.
    m.handler.removeInputListener (&onPads, 12);
}

TEST (MidiHandler, AnotherPortLayerTakesTheDevicesAwayAndKeepsTheRegistrations)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    RecordingMidiListener::Journal journal;
    RecordingMidiListener onTen ("ten", journal);
    m.handler.addInputListener (&onTen, MidiHandler::firstInputDeviceId);
    // Keeps the device alive past the change of ports, so that its listeners can be counted
    // afterwards.
    const auto keys = m.input (0);
    ASSERT_TRUE (m.ports->isInputRunning ("Keys"));

    const auto other = std::make_shared<TestMidiPorts> (juce::StringArray { "Clock" });
    m.handler.setPorts (other);
    // The devices are not carried over to the new ports: both lists are empty and their nodes have
    // left the router.
    EXPECT_EQ (m.handler.getInputDeviceList().getNumDevices(), 0);
    EXPECT_EQ (m.handler.getOutputDeviceList().getNumDevices(), 0);
    EXPECT_EQ (m.router.getProcessorForId (MidiHandler::firstInputDeviceId), nullptr);
    EXPECT_FALSE (m.ports->isInputRunning ("Keys")) << "the devices closed their ports";
    EXPECT_EQ (keys->getNumMidiListeners(), 0);

    // A device made now opens its port on the new layer, and the registration by id reaches it.
    m.handler.addInputDevice (0, MidiHandler::firstInputDeviceId, {}, true);
    // The label passed in was empty, so the device took the name of the port it opened on the new
    // layer.
    EXPECT_EQ (m.input (0)->getLabel(), "Clock");
    EXPECT_EQ (m.handler.getPorts().getInputNames(), juce::StringArray ("Clock"));
    ASSERT_EQ (other->send ("Clock", { juce::MidiMessage::midiStart() }), 1);
    EXPECT_EQ (journal.names(), (std::vector<juce::String> { "ten" }));
    // The handler outlives the listener here too, so the registration is taken back first.
    m.handler.removeInputListener (&onTen, MidiHandler::firstInputDeviceId);
}

TEST (MidiHandler, ASetupWithOneSideLeavesTheOtherAndThruLinksFollowTheNewOutputs)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    m.input (0)->setThruDevice (m.output (1), false);
    auto setup = m.saveSetup();

    const auto inputBefore = m.input (0);
    // A ValueTree handle shares its data when copied. Without createCopy, removing a child here
    // would also remove it from the setup used again below.
    auto onlyOutputs = setup.createCopy();
    onlyOutputs.removeChild (onlyOutputs.getChildWithName ("MidiInputDevices"), nullptr);
    m.handler.loadDeviceSetup (onlyOutputs, true);
    EXPECT_EQ (m.input (0), inputBefore) << "inputs untouched";
    // The old outputs have been replaced, so the untouched input must now point to the new device
    // with id 65 and not hold on to the removed one.
    EXPECT_EQ (m.input (0)->getThruDevice(), m.output (1));
    EXPECT_EQ (m.output (1)->getDeviceId(), 65);

    const auto outputBefore = m.output (0);
    auto onlyInputs = setup.createCopy();
    onlyInputs.removeChild (onlyInputs.getChildWithName ("MidiOutputDevices"), nullptr);
    // The reverse case: the inputs are rebuilt while the outputs they may link to stay the same
    // objects.
    m.handler.loadDeviceSetup (onlyInputs, true);
    EXPECT_EQ (m.output (0), outputBefore) << "outputs untouched";
    EXPECT_NE (m.input (0), inputBefore);

    const auto before = m.saveSetup();
    m.handler.loadDeviceSetup ({}, true);
    EXPECT_TRUE (m.saveSetup().isEquivalentTo (before)) << "an invalid tree changes nothing";
}

TEST (MidiHandler, DamagedEntriesLoadWithoutHarm)
{
    FakeMidiMachine m;
    // Each entry lacks or garbles something: a missing id, an unknown type with a position and no
    // port name, an id that is a word, an id beyond the signed 32-bit range, and an output without
    // label or flag.
    auto setup = juce::ValueTree::fromXml (R"(
        <MidiDevices>
          <MidiInputDevices>
            <InputDevice HWname="Keys" HWindex="0" UserLabel="No Id" Enabled="1"/>
            <SomethingElse ID="20" HWindex="3" ThruDeviceId="99" UserLabel="Unknown Port" Enabled="1"/>
            <InputDevice ID="banana" HWname="No Device" HWindex="-1" Enabled="yes"/>
          </MidiInputDevices>
          <MidiOutputDevices>
            <OutputDevice ID="4294967295" HWname="Synth" HWindex="7"/>
          </MidiOutputDevices>
        </MidiDevices>)");
    ASSERT_TRUE (setup.isValid());

    m.handler.loadDeviceSetup (setup, true);

    ASSERT_EQ (m.handler.getInputDeviceList().getNumDevices(), 3) << "children are taken whatever their type";
    EXPECT_EQ (m.input (0)->getDeviceId(), 10) << "a device without an id gets one and is a node";
    EXPECT_EQ (m.router.getProcessorForId (10), m.input (0).get());
    EXPECT_EQ (m.input (0)->getHardwareIndex(), 0);
    EXPECT_EQ (m.input (1)->getDeviceId(), 20);
    // Without a name there is only the position to go by. The three ports fill 0 to 2, so 3 finds
    // nothing, and the text has no name to show.
    EXPECT_EQ (m.input (1)->getHardwareIndex(), -2);
    EXPECT_EQ (m.input (1)->getHardwareText(), "Port not found");
    // No output has the id 99. A link that was stored but leads nowhere reads differently from one
    // never made, which is "Not Connected".
    EXPECT_EQ (m.input (1)->getThruText(), "Device Missing");
    // The stored pair "No Device" and -1 means that no port was chosen, so it is not reported as a
    // missing port.
    EXPECT_EQ (m.input (2)->getHardwareIndex(), -1);
    EXPECT_EQ (m.input (2)->getLabel(), "");

    ASSERT_EQ (m.handler.getOutputDeviceList().getNumDevices(), 1);
    // 4294967295 is 2^32 - 1, the bit pattern of -1 in 32 bits, so the output is given the first
    // free id, 64.
    EXPECT_EQ (m.output (0)->getDeviceId(), 64) << "-1 is no id";
    EXPECT_EQ (m.output (0)->getHardwareIndex(), 0) << "found by name, not by the stored position";
    EXPECT_FALSE (m.output (0)->isEnabled()) << "an absent flag reads as off";
}

TEST (MidiHandler, RemovingADeviceTakesItsNodeAndConnectionsAndAThruOutputBecomesMissing)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();
    auto plugin = std::make_shared<GraphTestProcessor> (0, 0);
    m.router.addNode (plugin, 200001);
    // Source comes before destination: device 10 feeds the plug-in, and the plug-in feeds device
    // 64. Each removal below must take one of these connections with it.
    ASSERT_TRUE (m.router.addConnection (10, 200001, AudioEngine::Router::midiChannelIndex, AudioEngine::Router::midiChannelIndex, false));
    ASSERT_TRUE (m.router.addConnection (200001, 64, AudioEngine::Router::midiChannelIndex, AudioEngine::Router::midiChannelIndex, false));
    m.input (1)->setThruDevice (m.output (0), false);

    // The local pointers to the removed devices keep them alive, so they can still be asked about
    // afterwards and passed in a second time.
    const auto keys = m.input (0);
    // This overload takes a position in the list. Once Keys is gone, Pads with id 11 moves up to
    // position 0.
    m.handler.removeInputDevice (0);
    EXPECT_FALSE (m.router.hasNode (10));
    EXPECT_TRUE (m.router.getConnectionsInto (200001).empty());
    EXPECT_FALSE (m.ports->isInputRunning ("Keys")) << "the port is closed";
    EXPECT_EQ (m.handler.getInputDeviceList().indexOf (keys), -1);

    const auto synth = m.output (0);
    m.handler.removeOutputDevice (synth);
    EXPECT_FALSE (m.router.hasNode (64));
    EXPECT_TRUE (m.router.getConnectionsOutOf (200001).empty());
    EXPECT_FALSE (synth->isPortOpen());
    // The input keeps the memory of its link after the output is removed, so it shows a missing
    // device and not an unconnected one.
    EXPECT_EQ (m.handler.getInputDeviceById (11)->getThruText(), "Device Missing");

    // Nothing to remove.
    m.handler.removeInputDevice (7);
    // Position 7 is past the end, Keys has already left the list, and the last call passes null.
    // Each is ignored, leaving the two inputs and one output that remained.
    m.handler.removeInputDevice (keys);
    m.handler.removeOutputDevice (nullptr);
    EXPECT_EQ (m.handler.getInputDeviceList().getNumDevices(), 2);
    EXPECT_EQ (m.handler.getOutputDeviceList().getNumDevices(), 1);
}

TEST (MidiHandler, ChangeMessagesAreSynchronousForRemovalsAndWholeSetupsAndAsynchronousOtherwise)
{
    FakeMidiMachine m;
    MidiHandlerChangeCounter listener;
    m.handler.addChangeListener (&listener);

    struct Case
    {
        const char* what;
        std::function<void()> action;
        // The first number is read straight after the action, the second after the queue has been
        // emptied. The second is a total, so it includes the first.
        int synchronous, afterPumping;
    };

    // The rows depend on their order, since they share one handler that starts empty. The first
    // adds the device the second removes, and the third makes three inputs and two outputs. Their
    // changes arrive as one message because JUCE merges pending asynchronous ones. Reloading
    // removes those five and sends one more at the end, six in all; pumping adds none, as a
    // synchronous send drops what is pending.
    const Case cases[] {
        { "a new device",             [&] { m.handler.addNewInputDevice(); },          0, 1 },
        { "a removed device",         [&] { m.handler.removeInputDevice (0); },        1, 1 },
        { "the default devices",      [&] { m.handler.createDefaultDevices(); },       0, 1 },
        { "a project's setup",        [&] { m.handler.loadDeviceSetup (m.saveSetup(), true); }, 6, 6 },   // 5 removals, then the end
        { "a table switch",           [&] { m.handler.getInputDeviceList().toggleEnabled (0); }, 0, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empties the queue before the count is reset, so that a message still waiting from an
        // earlier row is not credited to this one.
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        listener.count = 0;
        c.action();
        EXPECT_EQ (listener.count, c.synchronous);
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (listener.count, c.afterPumping);
    }

    // The listener is destroyed before the handler, so it has to be taken off first.
    m.handler.removeChangeListener (&listener);
}

TEST (MidiHandler, DevicesCarryMidiThroughTheProcessingGraph)
{
    FakeMidiMachine m;
    m.handler.initDefaultSetup();

    auto plugin = std::make_shared<GraphTestProcessor> (0, 0);
    const auto feedback = juce::MidiMessage::controllerEvent (2, 20, 127);
    plugin->emitEveryBlock (feedback, 17);
    m.router.addNode (plugin, 200001);
    // Forms the chain Pads (11) to plug-in (200001) to Lights (65). The other inputs and the Synth
    // output stay unconnected.
    m.router.connectMidi (11, 200001, false, false);
    m.router.connectMidi (200001, 65, false, false);
    // The flag chooses the side: true names what feeds the node, false names what it feeds.
    EXPECT_EQ (AudioEngine::RoutingMenus (m.router).getMidiConnectionText (200001, true, nullptr), "Pads");
    EXPECT_EQ (AudioEngine::RoutingMenus (m.router).getMidiConnectionText (200001, false, nullptr), "Lights");
    EXPECT_EQ (AudioEngine::RoutingMenus (m.router).getMidiConnectionText (65, true, nullptr), "") << "a source that is neither a plug-in nor an input device";

    AudioEngine::ProcessingGraph graph (m.router);
    // The block size of 256 matches the buffer processed below. The graph is prepared before it is
    // rebuilt and must report itself ready before a block is run.
    graph.prepareToPlay (48000.0, 256);
    graph.rebuildGraph();
    ASSERT_TRUE (graph.isGraphReady());

    const auto note = juce::MidiMessage::noteOn (1, 48, (juce::uint8) 80);
    // Sent before the block runs, so the input device has to hold the note until the graph
    // collects it.
    ASSERT_EQ (m.ports->send ("Pads", { note }), 1);

    juce::AudioBuffer<float> buffer (2, 256);
    // Left empty, so a note that reaches the plug-in can only have come through the input device's
    // node.
    juce::MidiBuffer deviceMidi;
    {
        // The inner scope ends the guard directly after processBlock, so the checks that follow
        // run outside it.
        velunor::test::RealtimeGuard guard;
        graph.processBlock (buffer, deviceMidi);
    }

    ASSERT_EQ (plugin->receivedMidi.size(), 1u);
    // 0x90 is a note-on for channel 1: the upper four bits give the kind of message, the lower
    // four the channel counted from zero.
    EXPECT_EQ (plugin->receivedMidi[0].status, 0x90);
    EXPECT_EQ (plugin->receivedMidi[0].data1, 48);
    // The note arrived before the block began and is placed at the block's first sample.
    EXPECT_EQ (plugin->receivedMidi[0].samplePosition, 0);

    // The plug-in passes the note on and adds its controller.
    ASSERT_TRUE (m.ports->waitForWritten ("Lights", 2));
    EXPECT_EQ (m.ports->getWritten ("Lights")[0].bytes, midiBytesOf (note));
    // Both messages come from the same block, and the note must be written ahead of the
    // controller.
    EXPECT_EQ (m.ports->getWritten ("Lights")[1].bytes, midiBytesOf (feedback));
    // Nothing is connected to Synth, so a message there would mean that outputs receive more than
    // their own node's input.
    EXPECT_TRUE (m.ports->getWritten ("Synth").empty());
}

TEST (MidiHandler, AStoredSetupMakesAtMostTheLimitOfDevicesPerSideWithDistinctIdsAndNamesTheRest)
{
    // Every entry asks for the same id: each needs a free one, and each side has more entries
    // than a setup loads.
    FakeMidiMachine m;
    juce::ValueTree setup ("MidiDevices"), inputs ("MidiInputDevices"), outputs ("MidiOutputDevices");
    // The outputs exceed the limit by exactly one, which tests the boundary; the inputs exceed it
    // many times over.
    constexpr int storedInputs = 10000, storedOutputs = MidiHandler::maxDevicesPerSide + 1;

    // The running label tells later which entries were kept, since the id, port and thru link are
    // the same in each of them.
    for (int i = 0; i < storedInputs; ++i)
        inputs.appendChild (juce::ValueTree ("InputDevice", { { "ID", 10 }, { "HWname", "Keys" }, { "HWindex", 0 },
                                                              { "UserLabel", "In " + juce::String (i) },
                                                              { "ThruDeviceId", 64 }, { "Enabled", true } }), nullptr);

    // These carry neither port nor flag, so such entries must count towards the limit as well.
    for (int i = 0; i < storedOutputs; ++i)
        outputs.appendChild (juce::ValueTree ("OutputDevice", { { "ID", 64 }, { "UserLabel", "Out " + juce::String (i) } }), nullptr);

    setup.appendChild (inputs, nullptr);
    setup.appendChild (outputs, nullptr);
    m.handler.loadDeviceSetup (setup, true);

    const auto& in = m.handler.getInputDeviceList();
    const auto& out = m.handler.getOutputDeviceList();
    ASSERT_EQ (in.getNumDevices(), MidiHandler::maxDevicesPerSide);
    ASSERT_EQ (out.getNumDevices(), MidiHandler::maxDevicesPerSide);
    EXPECT_EQ (in.getDevice (0)->getLabel(), "In 0");
    EXPECT_EQ (in.getDevice (MidiHandler::maxDevicesPerSide - 1)->getLabel(), "In " + juce::String (MidiHandler::maxDevicesPerSide - 1))
        << "the first entries, in order";
    // Each output asked for 64 and only the first got it. The link must lead to that one, not to a
    // later output that stored the same id and was given another.
    EXPECT_EQ (in.getDevice (0)->getThruDevice(), out.getDevice (0)) << "the thru link finds the output that kept id 64";

    // One set for both sides, so an id used by an input and an output would also show up as a
    // missing element.
    std::set<int> ids;

    for (int i = 0; i < in.getNumDevices(); ++i)
    {
        ids.insert (in.getDevice (i)->getDeviceId());
        ASSERT_EQ (m.router.getProcessorForId (in.getDevice (i)->getDeviceId()), in.getDevice (i).get()) << i;
    }

    for (int i = 0; i < out.getNumDevices(); ++i)
    {
        ids.insert (out.getDevice (i)->getDeviceId());
        ASSERT_EQ (m.router.getProcessorForId (out.getDevice (i)->getDeviceId()), out.getDevice (i).get()) << i;
    }

    // With a limit of 512 per side this is 1024; one shared id would make it 1023.
    EXPECT_EQ ((int) ids.size(), 2 * MidiHandler::maxDevicesPerSide) << "every device its own id and node";

    const auto& cuts = m.handler.getLastLoadCuts();
    // One text for each shortened side, the outputs first although the inputs come first in the
    // tree. The numbers follow from the limit of 512: 513 is one more than it, and 10000 - 512
    // leaves 9488.
    ASSERT_EQ (cuts.size(), 2);
    EXPECT_TRUE (cuts[0].contains ("513 MIDI output devices")) << cuts[0];
    EXPECT_TRUE (cuts[1].contains ("10000 MIDI input devices") && cuts[1].contains ("9488 left out")) << cuts[1];

    // Within the limits nothing is named, and a save writes what was loaded.
    m.handler.loadDeviceSetup (m.saveSetup(), true);
    // The list describes the latest load only. The saved setup has 512 entries per side, exactly
    // the limit, so nothing is cut and the earlier texts are gone.
    EXPECT_TRUE (m.handler.getLastLoadCuts().isEmpty());
    EXPECT_EQ (m.handler.getInputDeviceList().getNumDevices(), MidiHandler::maxDevicesPerSide);
}

TEST (MidiHandler, AStoredIdThatNoIdCanBeReadsAsNoId)
{
    // The id is a juce::var because a tree can hold integers, doubles and text, and each of these
    // forms has to be judged by its value.
    struct Case { juce::var stored; int expectedId; const char* what; };
    // 10 is the first free input id and so stands for "stored id refused"; 20 and 30 differ from
    // it, which shows that they were really kept. Plain narrowing to 32 bits would go wrong here:
    // 2^40 has only zeros in its lower 32 bits and would become 0. NaN compares false with any
    // bound, so a check for being too large does not catch it.
    const Case cases[] {
        { 20,                              20, "an id as stored" },
        { (juce::int64) 4294967295LL,      10, "the unsigned 32-bit form of -1: no id" },
        { 1.0e30,                          10, "a double no integer holds" },
        { std::numeric_limits<double>::infinity(), 10, "infinity" },
        { std::numeric_limits<double>::quiet_NaN(), 10, "NaN" },
        { (juce::int64) 1 << 40,           10, "beyond 32 bits" },
        { "99999999999999999999999",       10, "digits no integer holds" },
        { 30.0,                            30, "a whole double" },
    };

    for (const auto& c : cases)
    {
        // A new machine for each value, so that id 10 is free every time and the expected
        // replacement stays the same.
        FakeMidiMachine m;
        juce::ValueTree setup ("MidiDevices"), inputs ("MidiInputDevices");
        // The same value is also stored as the thru link, so reading that property must cope with
        // each of these forms too. The setup has no outputs, and the one input must still be made.
        inputs.appendChild (juce::ValueTree ("InputDevice", { { "ID", c.stored }, { "ThruDeviceId", c.stored } }), nullptr);
        setup.appendChild (inputs, nullptr);
        m.handler.loadDeviceSetup (setup, true);

        ASSERT_EQ (m.handler.getInputDeviceList().getNumDevices(), 1) << c.what;
        EXPECT_EQ (m.input (0)->getDeviceId(), c.expectedId) << c.what;
    }
}
