#include "rig/JackServer.h"
#include "rig/ChildProcessRunner.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdlib>
#include <iostream>
#include <thread>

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

        /** True when this process may run threads with real-time (FIFO) scheduling, as jackd
            and the JACK clients in the tests do then. */
        bool canUseRealtimeScheduling()
        {
            bool allowed = false;

            std::thread probe ([&allowed]
            {
                sched_param param {};
                param.sched_priority = sched_get_priority_min (SCHED_FIFO);
                allowed = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
            });

            probe.join();
            return allowed;
        }
    }

    namespace
    {
        // JACK's shared-memory registry holds eight servers, and the entry of a server that was
        // killed stays taken until a server of the same name starts. Test servers therefore use
        // eight names over and over, so that a killed one never leaves an entry for good.
        constexpr int numServerNames = 8;
        juce::String chosenName;
        int nameLockFd = -1;

        juce::String serverName (int index)   { return "velunor-test-" + juce::String (index); }

        /** jackd's output, beside the name's lock file; it goes when the server stops. */
        juce::File outputFile()
        {
            return juce::File ("/tmp").getChildFile ("velunor-jackd-" + juce::String ((int) getpid()) + ".txt");
        }

        // Two test processes that start at the same moment may both find a name free: the
        // second jackd of that name fails, but its process sees the first one answer and would
        // take it for its own (and lose it when the other process ends). A name is therefore
        // claimed first with a lock file that the process holds while it lives (the system
        // releases it when the process ends, however it ends).
        bool claimName (const juce::String& name)
        {
            const auto path = "/tmp/" + name + ".lock";
            const int fd = open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

            if (fd < 0)
                return false;

            if (flock (fd, LOCK_EX | LOCK_NB) != 0)
            {
                close (fd);
                return false;
            }

            nameLockFd = fd;
            return true;
        }

        void releaseName()
        {
            if (nameLockFd >= 0)
                close (nameLockFd);

            nameLockFd = -1;
        }
    }

    int JackServer::getBlockSize()
    {
        static const int size = []
        {
            const auto* text = std::getenv ("VELUNOR_TEST_JACK_PERIOD");
            const auto value = text != nullptr ? juce::String (text).getIntValue() : 0;
            return juce::isPowerOfTwo (value) && value >= 16 && value <= 4096 ? value : 256;
        }();

        return size;
    }

    juce::String JackServer::getName()
    {
        return chosenName;
    }

    bool JackServer::ensureRunning (juce::String& error)
    {
        // Under a heavy load jackd occasionally fails to come up: try again before giving up.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (startOnce (error))
                return true;
        return false;
    }

    bool JackServer::startOnce (juce::String& error)
    {
        if (server().isRunning())
            return true;

        error = "every JACK test server name is in use";

        // A name whose server answers belongs to another test process.
        for (int i = 0; i < numServerNames; ++i)
        {
            const auto name = serverName ((i + (int) getpid()) % numServerNames);

            if (! claimName (name))
                continue;

            if (! serverAnswers (name) && startServer (name, error))
            {
                chosenName = name;
                return true;
            }

            releaseName();
        }

        return false;
    }

    bool JackServer::startServer (const juce::String& name, juce::String& error, int numInputs, int numOutputs)
    {
        if (juce::File ("/usr/bin/jackd").existsAsFile() == false)
        {
            error = "jackd is not installed (run scripts/setup.sh)";
            return false;
        }

        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

        // As on stage, the server and its clients' process threads run with real-time scheduling
        // where the machine allows it: on a busy machine (a shared CI runner with two cores)
        // ordinary threads miss 5 ms deadlines now and then, which JACK reports as xruns.
        // Where it isn't allowed, "--no-realtime" (before the driver). A client that opens waits
        // for the server's answer up to "-t" ms: at jackd's 500 ms a loaded two-core machine now
        // and then refused the program its client, which then started without a device (and
        // asked about a project's buffer size before the test could sign in). "-r" after
        // "-d dummy" is the sample rate.
        juce::StringArray args { "jackd", canUseRealtimeScheduling() ? "--realtime" : "--no-realtime", "-n", name,
                                 "-t", "2000",
                                 "-d", "dummy", "-r", juce::String ((int) sampleRate), "-p", juce::String (getBlockSize()),
                                 "-C", juce::String (numInputs), "-P", juce::String (numOutputs) };

        outputFile().deleteFile();

        if (! server().start (args, {}, outputFile()))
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

    void JackServer::retryWhileBusy (juce::AudioDeviceManager& manager, const std::function<void()>& open)
    {
        open();

        for (int attempt = 0; attempt < 5 && manager.getCurrentAudioDevice() == nullptr; ++attempt)
        {
            juce::Thread::sleep (200);

            for (auto* type : manager.getAvailableDeviceTypes())
                if (type->getTypeName() == "JACK")
                    type->scanForDevices();

            open();
        }
    }

    juce::AudioIODevice* JackServer::openDevice (juce::AudioDeviceManager& manager)
    {
        manager.initialise (2, 2, nullptr, false);

        retryWhileBusy (manager, [&manager]
        {
            manager.setCurrentAudioDeviceType ("JACK", true);

            if (manager.getCurrentAudioDevice() != nullptr)
                return;

            if (auto* type = manager.getCurrentDeviceTypeObject(); type != nullptr && type->getTypeName() == "JACK")
            {
                auto setup = manager.getAudioDeviceSetup();
                setup.outputDeviceName = type->getDeviceNames (false)[0];
                setup.inputDeviceName = type->getDeviceNames (true)[0];
                manager.setAudioDeviceSetup (setup, true);
            }
        });

        return manager.getCurrentAudioDevice();
    }

    void JackServer::printEndOfOutput (int numLines)
    {
        if (! server().isRunning())
            return;

        auto lines = juce::StringArray::fromLines (outputFile().loadFileAsString());
        lines.removeEmptyStrings();
        lines.removeRange (0, lines.size() - numLines);
        std::cout << "--- the last lines of the test JACK server's output (" << chosenName << "):\n"
                  << lines.joinIntoString ("\n") << std::endl;
    }

    void JackServer::stopKeepingName()
    {
        server().stop();
    }

    bool JackServer::restartWithChannels (int numInputs, int numOutputs, juce::String& error)
    {
        if (chosenName.isEmpty())
            return ensureRunning (error) && restartWithChannels (numInputs, numOutputs, error);

        server().stop();

        // The name stays claimed by this process; a stopped server's socket may take a moment
        // to go, and a loaded machine may fail the first start.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (startServer (chosenName, error, numInputs, numOutputs))
                return true;

        return false;
    }

    void JackServer::stop()
    {
        server().stop();
        outputFile().deleteFile();
    }
}
