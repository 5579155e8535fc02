/*
 * Receives OSC datagrams on a thread of its own and delivers the parsed elements on the message
 * thread. The reading loop filters by sender, parses, and appends to a queue; an asynchronous
 * update then empties that queue into the callback. Two locks guard what the threads share, the
 * sender list and the queue. The socket has no lock: it is replaced only while the reading thread
 * is stopped.
 */
#include "control/OscDatagramReceiver.h"

namespace
{
    // The largest UDP payload, so a datagram is never cut by the read.
    constexpr int oscReceiveBufferBytes = 65536;
}

OscDatagramReceiver::OscDatagramReceiver (ElementCallback onElementReceived)
    : juce::Thread ("OSC remote control receiver"),
      onElement (std::move (onElementReceived))
{
}

OscDatagramReceiver::~OscDatagramReceiver()
{
    // The thread must end here, while the socket, locks and queue it uses still exist; members are
    // destroyed before the Thread base.
    disconnect();
}

bool OscDatagramReceiver::connect (int port, const juce::String& localAddress)
{
    // Comes before the port check, so a refused port also leaves the previous connection closed.
    disconnect();

    if (port < 0 || port > 65535)
        return false;

    auto newSocket = std::make_unique<juce::DatagramSocket> (false);

    // JUCE makes its datagram sockets reusable: a second program binding the same port would
    // then take this one's messages without either side knowing. The port is held alone.
    newSocket->setEnablePortReuse (false);

    if (! newSocket->bindToPort (port, localAddress))
        return false;

    // The socket must be in place before the thread starts, because run() uses it without a null
    // check.
    socket = std::move (newSocket);
    ++connection;
    startThread();
    return true;
}

void OscDatagramReceiver::disconnect()
{
    // The thread's wait for data ends within waitMilliseconds, so no socket shutdown from this
    // thread is needed while it reads.
    stopThread (4 * waitMilliseconds + 1000);
    socket.reset();
    // Tells a delivery loop that is calling back right now to give up the rest of its batch, which
    // clearing the queue cannot reach.
    ++connection;
    cancelPendingUpdate();

    const juce::ScopedLock sl (queueLock);
    pending.clear();
}

int OscDatagramReceiver::getBoundPort() const
{
    return socket != nullptr ? socket->getBoundPort() : -1;
}

void OscDatagramReceiver::setAllowedSenders (const juce::StringArray& addresses)
{
    juce::Array<juce::IPAddress> parsed;

    for (auto& text : addresses)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            continue;

        const juce::IPAddress address (trimmed);

        // IPAddress reads anything; only a text that reads back the same is an address.
        if (! address.isNull() && address.toString() == trimmed)
            parsed.addIfNotAlreadyThere (address);
    }

    // Parsing is done by now, so the reading thread waits only for the swap.
    const juce::ScopedLock sl (sendersLock);
    allowedSenders.swapWith (parsed);
}

bool OscDatagramReceiver::isAllowedSender (const juce::String& address) const
{
    const juce::IPAddress sender (address);
    const juce::ScopedLock sl (sendersLock);
    return allowedSenders.contains (sender);
}

//==============================================================================
void OscDatagramReceiver::run()
{
    juce::HeapBlock<char> buffer (oscReceiveBufferBytes);

    while (! threadShouldExit())
    {
        const auto ready = socket->waitUntilReady (true, waitMilliseconds);

        if (ready < 0)
        {
            // An error can return at once; the pause keeps the loop from spinning.
            wait (waitMilliseconds);
            continue;
        }

        if (ready == 0)
            continue;

        juce::String senderAddress;
        int senderPort = 0;
        const auto numBytes = socket->read (buffer.get(), oscReceiveBufferBytes, false, senderAddress, senderPort);

        if (numBytes <= 0)
            continue;

        if (! isAllowedSender (senderAddress))
        {
            noteDropped ("the sender is not allowed", senderAddress, senderPort);
            continue;
        }

        auto result = OscPacketParser::parse (buffer.get(), (size_t) numBytes, limits);

        if (! result.wasRead())
        {
            noteDropped (result.error, senderAddress, senderPort);
            continue;
        }

        bool queued = false;

        {
            const juce::ScopedLock sl (queueLock);

            // When full, the new arrival is dropped and the waiting ones stay. A bundle counts as
            // one element, whatever it holds.
            if ((int) pending.size() < maxPendingElements)
            {
                pending.push_back (std::move (*result.element));
                queued = true;
            }
        }

        if (queued)
            triggerAsyncUpdate();
        else
            noteDropped ("too many packets waiting", senderAddress, senderPort);
    }
}

void OscDatagramReceiver::noteDropped (const juce::String& reason, const juce::String& senderAddress, int senderPort)
{
    const auto now = juce::Time::getMillisecondCounter();

    // Unsigned subtraction stays right when the millisecond counter wraps. With a line written at
    // 5000, a drop at 5400 is only counted, and one at 6000 writes a line that adds "1 more".
    if (lastDropLogTime != 0 && now - lastDropLogTime < 1000)
    {
        ++dropsNotLogged;
        return;
    }

    auto line = "OSC remote control: dropped a packet from " + senderAddress + ":" + juce::String (senderPort)
              + ": " + reason;

    if (dropsNotLogged > 0)
        line << " (and " << dropsNotLogged << " more since the last report)";

    juce::Logger::writeToLog (line);
    // Zero means no line written yet, so a time of 0 is stored as 1.
    lastDropLogTime = juce::jmax<juce::uint32> (now, 1);
    dropsNotLogged = 0;
}

void OscDatagramReceiver::handleAsyncUpdate()
{
    std::deque<juce::OSCBundle::Element> batch;

    {
        const juce::ScopedLock sl (queueLock);
        // Taking the whole queue lets the callbacks run without the lock, so they may call
        // disconnect().
        batch.swap (pending);
    }

    // If this is 2 and a callback reconnects, the count becomes 4 and the remaining elements are
    // discarded.
    const auto current = connection;

    for (auto& element : batch)
    {
        // A delivered message may switch the receiver off or reopen it.
        if (connection != current || onElement == nullptr)
            return;

        onElement (element);
    }
}
