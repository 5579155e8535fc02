#pragma once

#include <gtest/gtest.h>

#include "smoke/app/ProgramRun.h"

#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace velunor::test
{
    /** A program run whose home folder is its own (named from a prefix and the test's process
        id, made here and removed at the end), started without its splash screen and reached
        through its test port. */
    struct ProgramHome : ProgramRun
    {
        explicit ProgramHome (const juce::String& prefix)
            : ProgramRun (juce::File ("/tmp").getNonexistentChildFile (prefix + juce::String ((int) getpid()), {}, false))
        {
            home.createDirectory();
            appData().createDirectory();
        }

        ~ProgramHome()
        {
            runner.stop();

            if (::testing::Test::HasFailure())
                printEndOfOutput (home);

            home.deleteRecursively();
        }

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

        bool start (TestPortClient& port)   { return startDriven (port, { "--nosplash" }); }
    };
}
