/*
 * Builds a veth pair between the process's network namespace and a new one by running "ip"
 * commands, with names and addresses derived from the process id. The constructor does all the
 * setup and either leaves everything in place with ready set, or removes what it made and keeps
 * the reason in error. runInside then sends a function through a short-lived thread that joins the
 * namespace by its name.
 */
#include "rig/TestNetworkNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace velunor::test
{
    TestNetworkNamespace::TestNetworkNamespace()
    {
        const auto pid = (int) getpid();
        name = "vln" + juce::String (pid);
        hostLink = "vh" + juce::String (pid);
        peerLink = "vp" + juce::String (pid);

        const auto subnet = "10.231." + juce::String ((pid >> 6) & 0xff) + ".";
        const auto base = (pid & 63) * 4;
        hostAddress = subnet + juce::String (base + 1);
        peerAddress = subnet + juce::String (base + 2);

        if (geteuid() != 0)
        {
            error = "network namespaces need root";
            return;
        }

        removeAll();   // what a killed run of this process id may have left

        // The chain stops at the first command that fails, so error names that one.
        ready = run ("ip netns add " + name)
             && run ("ip link add " + hostLink + " type veth peer name " + peerLink)
             && run ("ip link set " + peerLink + " netns " + name)
             && run ("ip addr add " + hostAddress + "/30 dev " + hostLink)
             && run ("ip link set " + hostLink + " up")
             && run ("ip -n " + name + " addr add " + peerAddress + "/30 dev " + peerLink)
             && run ("ip -n " + name + " link set " + peerLink + " up")
             && run ("ip -n " + name + " link set lo up");

        // removeAll does not go through run(), so the error of the failed step survives the
        // clean-up.
        if (! ready)
            removeAll();
    }

    TestNetworkNamespace::~TestNetworkNamespace()
    {
        if (ready)
            removeAll();
    }

    bool TestNetworkNamespace::run (const juce::String& command)
    {
        if (std::system ((command + " >/dev/null 2>&1").toRawUTF8()) == 0)
            return true;

        error = "\"" + command + "\" failed";
        return false;
    }

    void TestNetworkNamespace::removeAll()
    {
        // Deleting one end deletes the pair; deleting the namespace deletes the end inside it.
        // Either may not exist: nothing to report then.
        for (const auto& command : { "ip link del " + hostLink, "ip netns del " + name })
            if (std::system ((command + " >/dev/null 2>&1").toRawUTF8()) != 0) {}
    }

    bool TestNetworkNamespace::runInside (const std::function<void()>& function) const
    {
        if (! ready)
            return false;

        bool entered = false;

        std::thread inside ([&]
        {
            // "ip netns add" leaves a handle under this path, and opening it gives the descriptor
            // that setns needs.
            const auto fd = open (("/var/run/netns/" + name).toRawUTF8(), O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                return;

            // A thread's network namespace is its own: the rest of the process stays outside.
            entered = setns (fd, CLONE_NEWNET) == 0;
            close (fd);

            if (entered)
                function();
        });

        // The thread uses this call's locals by reference, so it must end before they go and
        // before entered is read.
        inside.join();
        return entered;
    }
}
