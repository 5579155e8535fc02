#pragma once

#include <juce_osc/juce_osc.h>

#include "control/OscPacketParser.h"

#include <deque>
#include <functional>
#include <memory>

/** The UDP socket of the OSC remote control: it listens on one port of one local address,
    accepts datagrams only from the allowed sender addresses, reads each with OscPacketParser
    and hands what it read to the message thread.

    A datagram from another sender, one that does not parse or is too large, and one that finds
    the hand-over full (maxPendingElements waiting) is dropped; drops are logged, at most one
    line a second with the number of drops since the last line.

    Threads:
    - Message thread: connect, disconnect, the callback, the destructor.
    - Its own thread ("OSC remote control receiver"): reads the socket, checks the sender
      (under the senders' lock, which setAllowedSenders also takes), parses, and appends to the
      hand-over queue under the queue's lock, then posts one asynchronous update.
*/
class OscDatagramReceiver final : private juce::Thread,
                                  private juce::AsyncUpdater
{
public:
    /** Called on the message thread for every message or bundle received, in arrival order. */
    using ElementCallback = std::function<void (const juce::OSCBundle::Element&)>;

    explicit OscDatagramReceiver (ElementCallback onElementReceived);

    /** Disconnects. */
    ~OscDatagramReceiver() override;

    /** Message thread: closes the socket it had, then binds a new one to the port (0 lets the
        system choose a free one) on the local address and starts reading. The port is not
        shared: while it is open, another socket cannot bind it. False, and nothing open, when
        the bind fails. */
    bool connect (int port, const juce::String& localAddress);

    /** Message thread: stops reading (within waitMilliseconds), closes the socket and forgets
        what was not delivered yet. */
    void disconnect();

    bool isConnected() const noexcept      { return socket != nullptr; }

    /** The port the socket is bound to, -1 while closed. */
    int getBoundPort() const;

    /** Any thread: the addresses whose datagrams are accepted; texts that are no IP address
        are left out. An empty list accepts nothing. */
    void setAllowedSenders (const juce::StringArray& addresses);

    /** Any thread: whether datagrams from that address are accepted. */
    bool isAllowedSender (const juce::String& address) const;

    static constexpr int maxPendingElements = 256;
    static constexpr int waitMilliseconds = 50;

private:
    void run() override;
    void handleAsyncUpdate() override;

    /** Receiver thread: counts a drop and logs it unless a line was written less than a second
        ago. */
    void noteDropped (const juce::String& reason, const juce::String& senderAddress, int senderPort);

    ElementCallback onElement;
    std::unique_ptr<juce::DatagramSocket> socket;
    OscPacketParser::Limits limits;

    juce::CriticalSection sendersLock;
    juce::Array<juce::IPAddress> allowedSenders;

    juce::CriticalSection queueLock;
    std::deque<juce::OSCBundle::Element> pending;

    // The message thread's count of connections: a delivery stops when it changes.
    juce::uint32 connection = 0;

    // Receiver thread only.
    juce::uint32 lastDropLogTime = 0;
    int dropsNotLogged = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDatagramReceiver)
};
