#pragma once

#include "rig/ChildProcessRunner.h"
#include "rig/TestPortClient.h"

#include <initializer_list>
#include <iostream>
#include <utility>

namespace velunor::test
{
    /** The program with a private home folder (short: the instance socket lives in it). */
    class ProgramRun
    {
    public:
        explicit ProgramRun (const juce::File& homeFolder) : home (homeFolder) {}

        juce::File appData() const   { return home.getChildFile (".config/marvessa/Velunor 2"); }
        juce::File settingsFile() const   { return appData().getChildFile ("settings.xml"); }
        juce::File debugLog() const   { return appData().getChildFile ("CrashLogs/debuglog.log"); }
        juce::File output() const     { return home.getChildFile ("program-output.txt"); }

        /** Prints the last lines the program of that home folder wrote to its output: a failed
            test's explanation is often there, and the folder goes when the test ends. */
        static void printEndOfOutput (const juce::File& homeFolder, int numLines = 60)
        {
            juce::StringArray lines;
            lines.addLines (homeFolder.getChildFile ("program-output.txt").loadFileAsString());
            lines.removeRange (0, lines.size() - numLines);
            std::cout << "--- the last lines of the program's output in " << homeFolder.getFileName() << ":\n"
                      << lines.joinIntoString ("\n") << std::endl;
        }

        bool start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment = {})
        {
            juce::StringArray args { VELUNOR_PROGRAM_PATH };
            args.addArray (arguments);

            juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                            "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                            "JACK_NO_START_SERVER=1",
                                            "JACK_NO_AUDIO_RESERVATION=1" };
            environment.addArray (extraEnvironment);
            return runner.start (args, environment, output());
        }

        /** Starts it with the test port and signs in. The wait for the program's connection is a
            hang guard: a start that loads a large project on a loaded two-core machine took over
            30 s. */
        bool startDriven (TestPortClient& port, juce::StringArray arguments = {})
        {
            arguments.add (port.getOption());
            return start (arguments)
                   && port.acceptConnection (60000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        /** A setting as the program left it on disk; "(absent)" for none. */
        juce::String stored (const juce::String& key) const
        {
            const auto xml = juce::parseXML (settingsFile());
            if (xml != nullptr)
                for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                    if (value->getStringAttribute ("name") == key)
                        return value->getStringAttribute ("val");
            return "(absent)";
        }

        void presetSettings (std::initializer_list<std::pair<const char*, const char*>> values)
        {
            juce::XmlElement root ("PROPERTIES");
            for (auto& [key, value] : values)
            {
                auto* entry = root.createNewChildElement ("VALUE");
                entry->setAttribute ("name", key);
                entry->setAttribute ("val", value);
            }
            appData().createDirectory();
            root.writeTo (settingsFile());
        }

        velunor::test::ChildProcessRunner runner;
        const juce::File home;
    };
}
