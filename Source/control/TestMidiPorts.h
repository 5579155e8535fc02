#pragma once

#include "control/MidiPorts.h"

#include <map>
#include <memory>
#include <vector>

/** MIDI ports where the machine has none, for tests: named input and output ports whose lists a
    test sets (and changes, to plug, unplug, rename or reorder ports), and ports that refuse to
    open. The program opens these in place of the system's ports when it is started with the
    end-to-end test port (createForProgram), and the port's client plays into their inputs and
    reads their outputs (TestCommandHandler).

    An open input port that was started has a thread of its own, like the MIDI input thread of a
    real port: send hands it messages and waits until it has delivered them to the device's
    callback, one at a time, each stamped with its delivery time. An open output port is a real
    MidiOutputPort (queues and send thread); what its send thread writes is recorded per port
    name with the time and the writing thread, and stays after the port is closed.

    The lists and the test's calls belong to the message thread (the test's thread).
*/
class TestMidiPorts final : public MidiPorts
{
public:
    TestMidiPorts (juce::StringArray inputNames = {}, juce::StringArray outputNames = {});
    ~TestMidiPorts() override;

    /** The ports of the program under the test port: inputs "Velunor Test In 1" and "2",
        outputs "Velunor Test Out 1" and "2". */
    static std::shared_ptr<TestMidiPorts> createForProgram();

    void setInputNames (juce::StringArray names)    { inputs = std::move (names); }
    void setOutputNames (juce::StringArray names)   { outputs = std::move (names); }

    /** Ports of that name (input or output) that do not open while set. */
    void setOpenFails (const juce::String& portName, bool fails);

    //==============================================================================
    /** Delivers the messages from the thread of the started input port of that name, after
        whatever was posted before, and waits until it has (at most timeoutMs); the number of
        these messages delivered, 0 without such a port. */
    int send (const juce::String& inputName, const std::vector<juce::MidiMessage>& messages, int timeoutMs = 5000);

    /** The same without waiting; false without such a port. */
    bool post (const juce::String& inputName, const std::vector<juce::MidiMessage>& messages);

    /** Whether an input port of that name is open and started. */
    bool isInputRunning (const juce::String& inputName) const;

    //==============================================================================
    struct Written
    {
        std::vector<juce::uint8> bytes;
        double timeMs;                      // juce::Time::getMillisecondCounterHiRes
        juce::Thread::ThreadID thread;
    };

    /** What the send threads of output ports of that name wrote, in order. */
    std::vector<Written> getWritten (const juce::String& outputName) const;

    /** Waits until at least count messages were written to that port; false on time-out. */
    bool waitForWritten (const juce::String& outputName, size_t count, int timeoutMs = 5000) const;

    //==============================================================================
    juce::StringArray getInputNames() override    { return inputs; }
    juce::StringArray getOutputNames() override   { return outputs; }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    class InputPort;
    class OutputPort;

    InputPort* findRunningInput (const juce::String& name) const;
    void record (const juce::String& outputName, const juce::MidiMessage& message);

    juce::StringArray inputs, outputs, failing;

    juce::CriticalSection lock;
    juce::Array<InputPort*> runningInputs;
    std::map<juce::String, std::vector<Written>> written;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestMidiPorts)
};
