#pragma once

#include <juce_core/juce_core.h>

namespace velunor::test
{
    /** The test process's private folders. Each test gets a fresh home folder, and with it a fresh
        application-data folder ("marvessa/Velunor 2/" under ~/.config): the tests never read or
        write a real user's settings. */
    class TestEnvironment
    {
    public:
        /** Called once by the test main, before JUCE starts: the process's folders, and (as root)
            a /dev/shm of its own for the JACK servers and programs it starts. */
        static void initialiseProcess();
        static void shutdownProcess();

        /** Called before each test: a new, empty home folder. */
        static void beginTest (const juce::String& testName);

        /** The current test's home folder and a scratch folder inside it. */
        static juce::File getHome();
        static juce::File getScratchFolder();

        /** The program's application-data folder for the current test. */
        static juce::File getAppDataFolder();
    };
}
