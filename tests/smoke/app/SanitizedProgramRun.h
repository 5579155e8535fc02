#pragma once

#include "rig/TestPortClient.h"
#include "smoke/app/ProgramHome.h"

#include <iostream>

namespace velunor::test
{
    /** A run of the program in a home folder of its own, reached through its test port: the
        AddressSanitizer copy of the program where the build has one (Velunor2Asan), so that a
        freed object touched ends the run with a report and a failing exit code. The plug-in
        images question is answered and nothing is asked at the quit. */
    struct SanitizedProgramRun : ProgramHome
    {
        SanitizedProgramRun() : ProgramHome ("vnq")
        {
            presetSettings ({ { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
        }

        static juce::String program()
        {
           #ifdef VELUNOR_ASAN_PROGRAM_PATH
            return VELUNOR_ASAN_PROGRAM_PATH;
           #else
            return VELUNOR_PROGRAM_PATH;
           #endif
        }

        bool start (TestPortClient& port)
        {
            juce::StringArray args { program(), port.getOption(), "--nosplash" };
            juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                            "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                            "JACK_NO_START_SERVER=1",
                                            "JACK_NO_AUDIO_RESERVATION=1",
                                            // Leaks at the end are not what these runs look for; any other report
                                            // ends the program with a failure.
                                            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0",
                                            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" };

            return runner.start (args, environment, output())
                   && port.acceptConnection (120000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        /** Its exit code within the time (-1 when it has not ended); a program that hangs has the
            stacks of its threads printed. */
        int waitForExit (int timeoutMs)
        {
            const auto code = runner.waitForExit (timeoutMs);

            if (code == -1 && juce::File ("/usr/bin/gdb").existsAsFile())
            {
                juce::ChildProcess gdb;

                if (gdb.start (juce::StringArray { "/usr/bin/gdb", "-p", juce::String (runner.getPid()), "-batch", "-nx",
                                                   "-ex", "thread apply all bt 30" }))
                    std::cout << "---- the program's threads ----\n" << gdb.readAllProcessOutput() << std::endl;
            }

            return code;
        }
    };
}
