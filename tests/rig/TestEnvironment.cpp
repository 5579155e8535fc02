#include "rig/TestEnvironment.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cstdlib>

namespace velunor::test
{
    namespace
    {
        juce::File processRoot;
        juce::File currentHome;
        int testCounter = 0;

        void pointHomeAt (const juce::File& home)
        {
            home.createDirectory();
            home.getChildFile (".config").createDirectory();
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
            currentHome = home;
        }

        /** JACK names the socket on which a server reaches a new client after the client alone
            ("/dev/shm/jack_<client>_<uid>_0"), not after the server: when programs of two test
            processes open clients of one name ("Velunor 2", JUCE's "JuceJackDummy") on their own
            servers at the same moment, the second unlinks the first one's socket and the first
            server refuses its client ("Cannot connect to client name"). The process gets a
            /dev/shm of its own in a mount namespace of its own, which the servers and programs it
            starts share. That needs root; without it the process keeps the machine's /dev/shm.
            Called before any thread starts: a mount namespace belongs to the thread that makes
            it, and to the processes that thread starts. */
        void useOwnSharedMemoryFolder()
        {
            if (unshare (CLONE_NEWNS) != 0)
                return;

            // Private first, so that the new mount does not reach the machine's namespace.
            if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
                mount ("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
        }
    }

    void TestEnvironment::initialiseProcess()
    {
        useOwnSharedMemoryFolder();

        processRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velunor-tests-" + juce::String ((int) getpid()));
        processRoot.deleteRecursively();
        processRoot.createDirectory();

        // JUCE's GUI start runs gsettings, which writes into the cache folder.
        const auto cache = processRoot.getChildFile ("cache");
        cache.createDirectory();
        setenv ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_RUNTIME_DIR", cache.getFullPathName().toRawUTF8(), 0);

        pointHomeAt (processRoot.getChildFile ("home"));
    }

    void TestEnvironment::shutdownProcess()
    {
        if (processRoot.isDirectory())
            processRoot.deleteRecursively();
    }

    void TestEnvironment::beginTest (const juce::String& testName)
    {
        const auto home = processRoot.getChildFile (juce::String (++testCounter) + "-"
                                                    + juce::File::createLegalFileName (testName).substring (0, 60));
        home.deleteRecursively();
        pointHomeAt (home);
    }

    juce::File TestEnvironment::getHome()          { return currentHome; }

    juce::File TestEnvironment::getScratchFolder()
    {
        const auto folder = currentHome.getChildFile ("scratch");
        folder.createDirectory();
        return folder;
    }

    juce::File TestEnvironment::getAppDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("marvessa/Velunor 2");
    }
}
