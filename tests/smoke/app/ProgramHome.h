#pragma once

#include "rig/ChildProcessRunner.h"
#include "rig/TestPortClient.h"

#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace velunor::test
{
    /** The real program with a home folder of its own (named from a prefix and the test's process
        id, removed at the end), started on the test's display and JACK server and reached through
        its test port. */
    struct ProgramHome
    {
        explicit ProgramHome (const juce::String& prefix)
        {
            home = juce::File ("/tmp").getNonexistentChildFile (prefix + juce::String ((int) getpid()), {}, false);
            home.createDirectory();
            appData().createDirectory();
        }

        ~ProgramHome()
        {
            runner.stop();
            home.deleteRecursively();
        }

        juce::File appData() const   { return home.getChildFile (".config/marvessa/Velunor 2"); }
        juce::File output() const    { return home.getChildFile ("program-output.txt"); }

        static void writeProperties (const juce::File& file, std::initializer_list<std::pair<juce::String, juce::String>> values)
        {
            juce::XmlElement root ("PROPERTIES");

            for (const auto& [key, value] : values)
            {
                auto* entry = root.createNewChildElement ("VALUE");
                entry->setAttribute ("name", key);
                entry->setAttribute ("val", value);
            }

            root.writeTo (file);
        }

        bool start (TestPortClient& port)
        {
            const juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                                  "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                                  "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                                  "JACK_NO_START_SERVER=1",
                                                  "JACK_NO_AUDIO_RESERVATION=1" };

            return runner.start ({ VELUNOR_PROGRAM_PATH, "--nosplash", port.getOption() }, environment, output())
                   && port.acceptConnection (30000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        juce::File home;
        ChildProcessRunner runner;
    };
}
