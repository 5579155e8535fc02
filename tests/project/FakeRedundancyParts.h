#pragma once

#include "project/RedundancyModule.h"
#include "project/SessionSyncer.h"

#include <algorithm>

namespace velunor::test
{
    /** A discovery whose device list the test sets. It records what the redundancy module asks
        of it: start and stop, announcements, the messages it sends ("data@address") and the
        devices it forgets, which also leave the list. */
    struct FakeDiscovery final : public RedundancyModule::Discovery
    {
        std::vector<RedundancyModule::NetworkDevice> getDevices() const override   { return devices; }
        void start() override                                  { running = true; }
        void stop() override                                   { running = false; }
        void announce() override                               { ++numAnnounces; }
        void broadcastIdMessage() override                     { ++numIdBroadcasts; }
        void sendGenericMessage (const juce::String& data, const juce::String& address) override   { sent.add (data + "@" + address); }

        void removeDevice (const juce::String& id) override
        {
            removed.add (id);
            devices.erase (std::remove_if (devices.begin(), devices.end(), [&] (auto& d) { return d.id == id; }), devices.end());
        }

        bool rebind (const juce::String&) override            { return true; }
        void setProtocol (int p) override                      { protocol = p; }
        void setStatusProvider (std::function<juce::String()> p) override   { statusProvider = std::move (p); }
        void setStatusCodeProvider (std::function<int()> p) override        { statusCodeProvider = std::move (p); }
        void setGenericMessageHandler (MarvessaNetworkDiscovery::GenericMessageHandler) override {}
        juce::String getKeyProblem() const override            { return keyProblem; }

        std::vector<RedundancyModule::NetworkDevice> devices;
        bool running = false;
        int numAnnounces = 0, numIdBroadcasts = 0, protocol = 0;
        juce::StringArray sent, removed;
        juce::String keyProblem;
        std::function<juce::String()> statusProvider;
        std::function<int()> statusCodeProvider;
    };

    /** A sync link that never comes up and takes whatever it is given. */
    struct QuietSyncLink final : public SessionSyncer::Link
    {
        bool listen (int, const juce::String&) override      { return true; }
        void connectTo (const juce::String&, int) override   {}
        bool sendMessage (const juce::MemoryBlock&) override { return true; }
        void close() override {}
    };

    /** A device of the discovery's list, heard just now however long the test runs. */
    inline RedundancyModule::NetworkDevice fakeNetworkDevice (const char* id, const char* name, const char* address,
                                                              const char* status, int statusCode)
    {
        RedundancyModule::NetworkDevice d;
        d.id = id;
        d.name = name;
        d.address = juce::IPAddress (address);
        d.status = status;
        d.statusCode = statusCode;
        d.protocol = 1;
        d.lastSeen = juce::Time::getCurrentTime() + juce::RelativeTime::hours (1);
        return d;
    }
}
