/*
 * Keeps one settings store for the running test and hands it out through settings() and make(),
 * which both depend on openSettings having run.
 */
#include "rig/TestAppContext.h"

#include "services/SettingsStore.h"

namespace velunor::test
{
    namespace
    {
        std::unique_ptr<juce::PropertiesFile>& testSettingsStore()
        {
            static std::unique_ptr<juce::PropertiesFile> store;
            return store;
        }
    }

    juce::PropertiesFile& TestAppContext::settings()
    {
        auto& store = testSettingsStore();
        jassert (store != nullptr);   // only while a test runs
        return *store;
    }

    juce::ApplicationCommandManager* (*TestAppContext::programCommandManager)() = nullptr;

    AppContext TestAppContext::make()
    {
        AppContext context;
        // Null when no store is open. The context does not keep the store alive, so it must not be
        // used after closeSettings.
        context.settings = testSettingsStore().get();
        // Asked at each call, so the manager current at that moment is used.
        context.commandManager = programCommandManager != nullptr ? programCommandManager() : nullptr;
        return context;
    }

    void TestAppContext::openSettings()
    {
        testSettingsStore() = openSettingsFile();
    }

    void TestAppContext::closeSettings()
    {
        testSettingsStore().reset();
    }
}
