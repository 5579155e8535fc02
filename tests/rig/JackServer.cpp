#include "rig/JackServer.h"
#include "rig/ChildProcessRunner.h"

#include <unistd.h>
#include <cstdlib>

namespace velunor::test
{
    namespace
    {
        ChildProcessRunner& server()
        {
            static ChildProcessRunner runner;
            return runner;
        }

        bool serverAnswers (const juce::String& name)
        {
            juce::ChildProcess probe;
            if (! probe.start (juce::StringArray { "jack_lsp", "-s", name }, 0))
                return false;
            probe.waitForProcessToFinish (2000);
            return probe.getExitCode() == 0;
        }
    }

    juce::String JackServer::getName()
    {
        return "velunor-test-" + juce::String ((int) getpid());
    }

    bool JackServer::ensureRunning (juce::String& error)
    {
        const auto name = getName();

        if (server().isRunning())
            return true;

        if (juce::File ("/usr/bin/jackd").existsAsFile() == false)
        {
            error = "jackd is not installed (run scripts/setup.sh)";
            return false;
        }

        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

        // "--no-realtime" before the driver; "-r" after "-d dummy" is the sample rate.
        if (! server().start ({ "jackd", "--no-realtime", "-n", name, "-d", "dummy",
                                "-r", juce::String ((int) sampleRate), "-p", juce::String (blockSize),
                                "-C", juce::String (numChannels), "-P", juce::String (numChannels) }))
        {
            error = "could not start jackd";
            return false;
        }

        for (int i = 0; i < 100; ++i)
        {
            if (serverAnswers (name))
                return true;
            if (! server().isRunning())
                break;
            juce::Thread::sleep (100);
        }

        server().stop();
        error = "jackd did not come up";
        return false;
    }

    void JackServer::stop()
    {
        server().stop();
    }
}
