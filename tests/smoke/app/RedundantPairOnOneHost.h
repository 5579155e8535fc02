#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <utility>
#include <vector>

namespace velunor::test
{
    /** What two programs need to run as a redundant pair on one host, each with its own
        application-data folder: crossed discovery ports on loopback (no other address), their own
        device ids, one sync port and the same key file. Redundancy itself (on or off, the role,
        the chosen backup) is left to the settings or the windows of each test.
    */
    struct RedundantPairOnOneHost
    {
        using Settings = std::vector<std::pair<const char*, juce::String>>;

        static constexpr const char* primaryId = "vn-test-primary";
        static constexpr const char* backupId = "vn-test-backup";
        static constexpr const char* key = "0123456789abcdef-the pair's key for the redundancy test";

        /** Chooses four ports in a row that nothing holds at the moment: UDP base and base + 1
            (the two discovery ports), TCP base + 2 (the sync link), UDP base + 3 (spare, for a
            test's OSC desk); false when none was found. They lie below the system's ephemeral
            range, from which every "any free port" (other tests' sockets bound to port 0,
            outgoing connections) is taken, so that nothing else takes them between this check
            and the programs' own binds (the discovery binds its port exclusively and would hear
            nothing). */
        bool choosePorts()
        {
            const auto range = juce::StringArray::fromTokens (juce::File ("/proc/sys/net/ipv4/ip_local_port_range").loadFileAsString(), false);
            const auto ephemeralStart = range.isEmpty() ? 32768 : juce::jlimit (12000, 32768, range[0].getIntValue());
            auto& random = juce::Random::getSystemRandom();

            const auto udpFree = [] (int port)
            {
                juce::DatagramSocket probe (false);
                probe.setEnablePortReuse (false);
                return probe.bindToPort (port);
            };

            for (int attempt = 0; attempt < 100; ++attempt)
            {
                const auto base = 10000 + random.nextInt ((ephemeralStart - 10000) / 4 - 1) * 4;
                juce::StreamingSocket tcpProbe;

                if (udpFree (base) && udpFree (base + 1) && udpFree (base + 3) && tcpProbe.createListener (base + 2))
                {
                    primaryDiscoveryPort = base;
                    backupDiscoveryPort = base + 1;
                    syncPort = base + 2;
                    spareUdpPort = base + 3;
                    return true;
                }
            }

            return false;
        }

        /** The primary's own id, its discovery port and its peer's, where its identity messages
            go, and the sync port. */
        Settings primarySettings() const
        {
            return { { "red_ownid", primaryId }, { "red_broadcastaddress", "127.0.0.1" },
                     { "red_discoveryport", juce::String (primaryDiscoveryPort) },
                     { "red_discoverypeerport", juce::String (backupDiscoveryPort) },
                     { "red_syncport", juce::String (syncPort) } };
        }

        /** The same for the backup, its identity messages sent to the address given. */
        Settings backupSettings (const juce::String& broadcastAddress = "127.0.0.1") const
        {
            return { { "red_ownid", backupId }, { "red_broadcastaddress", broadcastAddress },
                     { "red_discoveryport", juce::String (backupDiscoveryPort) },
                     { "red_discoverypeerport", juce::String (primaryDiscoveryPort) },
                     { "red_syncport", juce::String (syncPort) } };
        }

        /** The pair's key file in a program's application-data folder, readable by its owner
            only, as a key is kept. */
        static bool writeKey (const juce::File& appData, const juce::String& keyText = key)
        {
            const auto keyFile = appData.getChildFile ("RedundancyKey");
            return appData.createDirectory() && keyFile.replaceWithText (keyText)
                   && ::chmod (keyFile.getFullPathName().toRawUTF8(), 0600) == 0;
        }

        /** Sets the values in a settings file (a program's "settings.xml"), keeping the others it
            holds; the file is made when there is none. */
        static bool addSettings (const juce::File& settingsFile, const Settings& settings)
        {
            auto root = settingsFile.existsAsFile() ? juce::parseXML (settingsFile) : nullptr;

            if (root == nullptr)
                root = std::make_unique<juce::XmlElement> ("PROPERTIES");

            for (const auto& [name, value] : settings)
            {
                auto* entry = root->getChildByAttribute ("name", name);

                if (entry == nullptr)
                {
                    entry = root->createNewChildElement ("VALUE");
                    entry->setAttribute ("name", name);
                }

                entry->setAttribute ("val", value);
            }

            return settingsFile.getParentDirectory().createDirectory() && root->writeTo (settingsFile);
        }

        int primaryDiscoveryPort = 0, backupDiscoveryPort = 0, syncPort = 0, spareUdpPort = 0;
    };
}
