/*
 * Plays MIDI into, and records MIDI out of, ports that exist only in memory. openInput and
 * openOutput turn a position in the name lists into a port that refers back to its owner, so the
 * owner must outlive its ports. A started input enters itself in runningInputs, where send and
 * post find it by name and append to its queue; its thread hands the queue to the callback.
 * Outputs run the other way: writeMessage ends in record, and getWritten and waitForWritten read
 * the result. lock guards runningInputs and written, while an input's queueLock guards its own
 * queue.
 */
#include "control/TestMidiPorts.h"

#include <deque>

/** An input port with its own delivery thread while it is started. */
class TestMidiPorts::InputPort final : public MidiInputPort,
                                       private juce::Thread
{
public:
    InputPort (TestMidiPorts& o, const juce::String& portName, juce::MidiInputCallback& c)
        : juce::Thread ("test MIDI in " + portName), owner (o), name (portName), callback (c)
    {
    }

    // Stops here, while the queue, the event and the callback reference that run uses still exist.
    ~InputPort() override   { stop(); }

    juce::String getName() const override   { return name; }

    void start() override
    {
        if (isThreadRunning())
            return;

        startThread();
        const juce::ScopedLock sl (owner.lock);
        owner.runningInputs.addIfNotAlreadyThere (this);
    }

    void stop() override
    {
        {
            // Off the list first, so that send and post no longer find a port that is closing.
            const juce::ScopedLock sl (owner.lock);
            owner.runningInputs.removeAllInstancesOf (this);
        }

        signalThreadShouldExit();
        // run sleeps on workArrived, so this ends the sleep at once instead of after up to 50 ms.
        workArrived.signal();
        stopThread (10000);

        // What was not delivered is gone, as with a port that closes.
        const juce::ScopedLock sl (queueLock);
        pending.clear();
        // delivered is final once the thread has ended. With 5 queued and 3 delivered, queued
        // falls back to 3, and 2 messages sent after a restart get the target 5, which delivery
        // can reach. Left at 5, it would give the target 7 and the wait would time out.
        queued = delivered.load();
    }

    /** Queues the messages; returns the delivery count they complete. */
    juce::int64 enqueue (const std::vector<juce::MidiMessage>& messages)
    {
        const juce::ScopedLock sl (queueLock);

        for (auto& m : messages)
            pending.push_back (m);

        queued += (juce::int64) messages.size();
        workArrived.signal();
        return queued;
    }

    bool waitForDelivered (juce::int64 target, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (delivered.load() < target)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    juce::int64 getDelivered() const noexcept   { return delivered.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // Signals raised during a callback merge into one, so a wake-up has to drain the whole
            // queue, not take a single message.
            workArrived.wait (50);

            for (;;)
            {
                juce::MidiMessage message;

                {
                    const juce::ScopedLock sl (queueLock);

                    // Checked before each message: a stop takes effect after the callback in
                    // progress, and the rest is left for stop to clear.
                    if (pending.empty() || threadShouldExit())
                        break;

                    message = pending.front();
                    pending.pop_front();
                }

                message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                // Called outside queueLock, so other threads can enqueue during a slow callback.
                // The source is null because no juce::MidiInput stands behind this port.
                callback.handleIncomingMidiMessage (nullptr, message);
                // Counted only after the callback has returned, so whoever waitForDelivered
                // releases can rely on the callback's effects.
                delivered.fetch_add (1);
            }
        }
    }

    TestMidiPorts& owner;
    const juce::String name;
    juce::MidiInputCallback& callback;

    juce::CriticalSection queueLock;
    std::deque<juce::MidiMessage> pending;
    // The value delivered reaches once everything pending has gone out. Guarded by queueLock.
    juce::int64 queued = 0;
    // Atomic because waitForDelivered polls it from the caller's thread without queueLock.
    std::atomic<juce::int64> delivered { 0 };
    juce::WaitableEvent workArrived;
};

/** A real output port whose writes are recorded. */
class TestMidiPorts::OutputPort final : public MidiOutputPort
{
public:
    OutputPort (TestMidiPorts& o, const juce::String& portName)
        : MidiOutputPort (portName), owner (o)
    {
    }

    // Sending must end before this part of the object goes, since the send thread calls the
    // writeMessage override below.
    ~OutputPort() override   { stopSending(); }

private:
    void writeMessage (const juce::MidiMessage& message) override   { owner.record (getName(), message); }

    TestMidiPorts& owner;
};

//==============================================================================
TestMidiPorts::TestMidiPorts (juce::StringArray inputNames, juce::StringArray outputNames)
    : inputs (std::move (inputNames)), outputs (std::move (outputNames))
{
}

std::shared_ptr<TestMidiPorts> TestMidiPorts::createForProgram()
{
    return std::make_shared<TestMidiPorts> (juce::StringArray { "Velunor Test In 1", "Velunor Test In 2" },
                                            juce::StringArray { "Velunor Test Out 1", "Velunor Test Out 2" });
}

TestMidiPorts::~TestMidiPorts()
{
    // Every port is closed by its device before the ports go.
    jassert (runningInputs.isEmpty());
}

void TestMidiPorts::setOpenFails (const juce::String& portName, bool fails)
{
    // Looked at only when a port is opened: ports already open carry on.
    if (fails)
        failing.addIfNotAlreadyThere (portName);
    else
        failing.removeString (portName);
}

std::unique_ptr<MidiInputPort> TestMidiPorts::openInput (int index, juce::MidiInputCallback& callback)
{
    if (! juce::isPositiveAndBelow (index, inputs.size()) || failing.contains (inputs[index]))
        return {};

    // The port keeps its own copy of the name, so later changes to the list do not rename an open
    // port. It delivers nothing until start is called.
    return std::make_unique<InputPort> (*this, inputs[index], callback);
}

std::unique_ptr<MidiOutputPort> TestMidiPorts::openOutput (int index)
{
    if (! juce::isPositiveAndBelow (index, outputs.size()) || failing.contains (outputs[index]))
        return {};

    return std::make_unique<OutputPort> (*this, outputs[index]);
}

//==============================================================================
TestMidiPorts::InputPort* TestMidiPorts::findRunningInput (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);

    for (auto* port : runningInputs)
        if (port->getName() == name)
            return port;

    return nullptr;
}

bool TestMidiPorts::isInputRunning (const juce::String& inputName) const
{
    return findRunningInput (inputName) != nullptr;
}

int TestMidiPorts::send (const juce::String& inputName, const std::vector<juce::MidiMessage>& messages, int timeoutMs)
{
    auto* port = findRunningInput (inputName);

    if (port == nullptr)
        return 0;

    // Delivery keeps the queue's order: these messages are the last ones up to target.
    const auto target = port->enqueue (messages);
    port->waitForDelivered (target, timeoutMs);
    const auto firstOfThese = target - (juce::int64) messages.size();
    // With 3 messages and target 7, the first of them follows delivery 4; a count of 6 at time-out
    // means 2 arrived. The limits cover a count still among earlier posts (0) and one already past
    // the target through later posts (3).
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) messages.size(), port->getDelivered() - firstOfThese);
}

bool TestMidiPorts::post (const juce::String& inputName, const std::vector<juce::MidiMessage>& messages)
{
    auto* port = findRunningInput (inputName);

    if (port == nullptr)
        return false;

    port->enqueue (messages);
    return true;
}

void TestMidiPorts::record (const juce::String& outputName, const juce::MidiMessage& message)
{
    // Built before the lock is taken, so the time and thread are those of the write itself, not of
    // a wait for the lock.
    Written w { std::vector<juce::uint8> (message.getRawData(), message.getRawData() + message.getRawDataSize()),
                juce::Time::getMillisecondCounterHiRes(),
                juce::Thread::getCurrentThreadId() };

    const juce::ScopedLock sl (lock);
    // Keyed by name, so a port opened again under the same name continues the same list.
    written[outputName].push_back (std::move (w));
}

std::vector<TestMidiPorts::Written> TestMidiPorts::getWritten (const juce::String& outputName) const
{
    const juce::ScopedLock sl (lock);
    const auto found = written.find (outputName);
    return found != written.end() ? found->second : std::vector<Written>();
}

bool TestMidiPorts::waitForWritten (const juce::String& outputName, size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // count is the total since the start, not since this call: to wait for 2 more after 3 writes,
    // pass 5.
    while (getWritten (outputName).size() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
