// What both kinds of MIDI device node share: a processor without audio, editor or state, and the
// port it is set to, with what became of it (open, missing, not opened) as the tables show it.
#include <gtest/gtest.h>

#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
#include "rig/CapturingLogger.h"
#include "control/TestMidiPorts.h"

#include <functional>

using velunor::test::CapturingLogger;

namespace
{
    using MakeMidiDevice = std::function<std::unique_ptr<MidiDeviceProcessor> (std::shared_ptr<TestMidiPorts>, int)>;

    // One row per kind, so each test body below runs for inputs and outputs alike. The name goes
    // into the failure trace and, in the last test, picks which expected index applies.
    struct MidiDeviceKind
    {
        const char* name;
        MakeMidiDevice make;
        bool acceptsMidi;
    };

    // The lambdas return a unique_ptr to the concrete device, which std::function converts to the
    // base pointer. acceptsMidi is the one value expected to differ in the first test: an input
    // has nothing to take from the graph, an output does.
    const MidiDeviceKind midiDeviceKinds[] {
        { "input",  [] (auto ports, int index) { return std::make_unique<MidiInputDevice> (ports, index); },  false },
        { "output", [] (auto ports, int index) { return std::make_unique<MidiOutputDevice> (ports, index); }, true },
    };

    // Both sides get the same names in the same order, so index 1 means "Pads" for either kind and
    // the tests need no case per side.
    std::shared_ptr<TestMidiPorts> portsNamedKeysAndPads()
    {
        return std::make_shared<TestMidiPorts> (juce::StringArray { "Keys", "Pads" }, juce::StringArray { "Keys", "Pads" });
    }
}

TEST (MidiDeviceProcessor, ANewDeviceIsANodeWithoutAudioEditorOrPort)
{
    for (auto& kind : midiDeviceKinds)
    {
        SCOPED_TRACE (kind.name);
        // Index -1 chooses no port, so the names in the list must not reach the device.
        auto device = kind.make (portsNamedKeysAndPads(), -1);

        EXPECT_EQ (device->getHardwareIndex(), -1);
        EXPECT_EQ (device->getHardwareName(), "No Device");
        EXPECT_EQ (device->getHardwareText(), "No Device");
        EXPECT_EQ (device->getLabel(), "");
        EXPECT_TRUE (device->isEnabled());

        // The label doubles as the processor's name and, after "default ", as the name of its
        // single program.
        device->setLabel ("Stage Left");
        EXPECT_EQ (device->getName(), "Stage Left");
        EXPECT_EQ (device->getTotalNumInputChannels(), 0);
        EXPECT_EQ (device->getTotalNumOutputChannels(), 0);
        EXPECT_FALSE (device->hasEditor());
        EXPECT_EQ (device->createEditor(), nullptr);
        EXPECT_EQ (device->getNumPrograms(), 1);
        EXPECT_EQ (device->getProgramName (0), "default Stage Left");
        EXPECT_EQ (device->getTailLengthSeconds(), 0.0);
        EXPECT_EQ (device->acceptsMidi(), kind.acceptsMidi);
        EXPECT_TRUE (device->producesMidi());

        juce::MemoryBlock state;
        device->getStateInformation (state);
        EXPECT_EQ (state.getSize(), 0u);
    }
}

TEST (MidiDeviceProcessor, OpeningAPortNamesAnUnlabelledDeviceAndClosingShowsNoDevice)
{
    for (auto& kind : midiDeviceKinds)
    {
        SCOPED_TRACE (kind.name);
        auto ports = portsNamedKeysAndPads();

        auto named = kind.make (ports, 1);
        EXPECT_EQ (named->getHardwareIndex(), 1);
        EXPECT_EQ (named->getPortState(), MidiDeviceProcessor::PortState::open);
        EXPECT_EQ (named->getLabel(), "Pads");
        EXPECT_EQ (named->getHardwareText(), "Pads");

        // Made without a port so that the label exists before one opens. Opening "Keys" must then
        // leave "New Device" alone, whereas the unlabelled device above took the name "Pads".
        auto labelled = kind.make (ports, -1);
        labelled->setLabel ("New Device");
        labelled->setHardwareIndex (0);
        EXPECT_EQ (labelled->getLabel(), "New Device") << "a label given before stays";
        EXPECT_EQ (labelled->getHardwareName(), "Keys");

        labelled->close();
        EXPECT_EQ (labelled->getHardwareIndex(), -1);
        EXPECT_EQ (labelled->getPortState(), MidiDeviceProcessor::PortState::none);
        EXPECT_EQ (labelled->getHardwareName(), "No Device");
    }
}

TEST (MidiDeviceProcessor, APortThatIsMissingOrDoesNotOpenIsLoggedShownAndKept)
{
    // The two kinds differ after a failure: an input goes on reporting the index it was given (1
    // or 5), an output reports -2. State, name, text and log are the same for both.
    struct Case
    {
        const char* what;
        int index;
        bool portFails;
        int expectedInputIndex, expectedOutputIndex;
        MidiDeviceProcessor::PortState state;
        const char* hardwareName;
        const char* text;
        const char* logged;
    };

    // The list has two names, so index 5 points at nothing and there is no port name to show. At
    // index 1 the name is known, and the text can say which port failed.
    const Case cases[] {
        { "a port that does not open", 1, true, 1, -2, MidiDeviceProcessor::PortState::failed,
          "Pads", "Pads (could not be opened)", "port \"Pads\" could not be opened" },
        { "a position past the end of the list", 5, false, 5, -2, MidiDeviceProcessor::PortState::missing,
          "", "Port not found", "no port at the chosen position" },
    };

    for (auto& kind : midiDeviceKinds)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (kind.name) + ": " + c.what);
            // The log is shared by all rounds. Without clearing it, a line from the input round
            // would satisfy the check in the output round.
            CapturingLogger::current().clear();
            auto ports = portsNamedKeysAndPads();
            // Set before the device is made, because the constructor already tries to open the
            // port.
            ports->setOpenFails ("Pads", c.portFails);

            auto device = kind.make (ports, c.index);
            EXPECT_EQ (device->getHardwareIndex(), juce::String (kind.name) == "input" ? c.expectedInputIndex : c.expectedOutputIndex);
            EXPECT_EQ (device->getPortState(), c.state);
            EXPECT_EQ (device->getHardwareName(), c.hardwareName);
            EXPECT_EQ (device->getHardwareText(), c.text);
            EXPECT_EQ (device->getLabel(), "") << "a port that did not open names nothing";
            EXPECT_TRUE (CapturingLogger::current().contains (c.logged));

            // Choosing the port again tries again.
            ports->setOpenFails ("Pads", false);
            device->setHardwareIndex (1);
            EXPECT_EQ (device->getPortState(), MidiDeviceProcessor::PortState::open);
            EXPECT_EQ (device->getHardwareIndex(), 1);
        }

        SCOPED_TRACE (juce::String (kind.name) + ": a stored port that is not present");
        auto device = kind.make (portsNamedKeysAndPads(), -1);
        device->setMissingPort ("Drums");
        EXPECT_EQ (device->getHardwareIndex(), -2);
        EXPECT_EQ (device->getHardwareName(), "Drums") << "kept, so a saved setup finds it again";
        EXPECT_EQ (device->getHardwareText(), "Drums (not found)");
        // The case loop above cleared the log in this round and uses only "Keys" and "Pads", so a
        // line about "Drums" comes from this device.
        EXPECT_TRUE (CapturingLogger::current().contains ("port \"Drums\" was not found"));
    }
}
