#pragma once

#include <juce_osc/juce_osc.h>

#include <vector>

namespace velunor::test
{
    /** The other end of an OSC controller on loopback (a tablet, the companion application): it
        receives on a port of 127.0.0.1 that the system chose and sends from 127.0.0.1. What it
        receives is kept in order. */
    class OscPeer final : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
    public:
        OscPeer()
        {
            socket.bindToPort (0, "127.0.0.1");
            receiver.connectToSocket (socket);
            receiver.addListener (this);
        }

        ~OscPeer() override
        {
            receiver.removeListener (this);
            receiver.disconnect();
        }

        int getPort() const   { return socket.getBoundPort(); }

        /** Sends to a port of 127.0.0.1. */
        bool send (int port, const juce::OSCMessage& message)
        {
            juce::OSCSender sender;
            return sender.connect ("127.0.0.1", port) && sender.send (message);
        }

        std::vector<juce::OSCMessage> getReceived() const
        {
            const juce::ScopedLock sl (lock);
            return received;
        }

        /** The messages received to that address, in order. */
        std::vector<juce::OSCMessage> getReceived (const juce::String& address) const
        {
            std::vector<juce::OSCMessage> result;

            for (auto& m : getReceived())
                if (m.getAddressPattern().toString() == address)
                    result.push_back (m);

            return result;
        }

        void clear()
        {
            const juce::ScopedLock sl (lock);
            received.clear();
        }

    private:
        void oscMessageReceived (const juce::OSCMessage& message) override
        {
            const juce::ScopedLock sl (lock);
            received.push_back (message);
        }

        juce::DatagramSocket socket { false };
        juce::OSCReceiver receiver { "OSC test peer" };
        juce::CriticalSection lock;
        std::vector<juce::OSCMessage> received;
    };
}
