#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velunor::test
{
    /** A network namespace of the test's own, joined to the test's namespace by one veth pair:
        the test's end has the address getHostAddress(), the end inside the namespace
        getPeerAddress() (a /30 of 10.231.0.0/16 chosen from the process id, so parallel tests do
        not meet). The namespace is the only outside machine a test may talk to: a sender run
        inside it (runInside) reaches this machine only through the pair.

        Making one needs root (CAP_NET_ADMIN) and the "ip" tool; when that fails, isReady() is
        false and getError() says why (tests skip then). The destructor deletes the pair and the
        namespace. */
    class TestNetworkNamespace
    {
    public:
        TestNetworkNamespace();
        ~TestNetworkNamespace();

        bool isReady() const noexcept                  { return ready; }
        const juce::String& getError() const noexcept  { return error; }

        const juce::String& getHostAddress() const noexcept   { return hostAddress; }
        const juce::String& getPeerAddress() const noexcept   { return peerAddress; }

        /** Runs the function on a thread that has entered the namespace: every socket it makes
            lives there. Returns when the function has returned; false when the thread could not
            enter the namespace (the function is not called then). */
        bool runInside (const std::function<void()>& function) const;

    private:
        bool run (const juce::String& command);
        void removeAll();

        juce::String name, hostLink, peerLink, hostAddress, peerAddress, error;
        bool ready = false;

        JUCE_DECLARE_NON_COPYABLE (TestNetworkNamespace)
    };
}
