#include "rig/TestEnvironment.h"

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
    }

    void TestEnvironment::initialiseProcess()
    {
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
