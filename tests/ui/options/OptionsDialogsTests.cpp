// The contents of the option dialogs the program commands open: the performance monitor's lines
// and thread options, and the audio options' offline mode apart from the sample-rate setting (the
// program and project options: ProgramOptionsWindowTests and ProjectOptionsWindowTests; the OSC
// control options: GlobalOscControlOptionsTests).
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "model/PluginTypeManager.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "ui/options/AdvancedOptions.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/PerformanceMonitor.h"

TEST (OptionsDialogContents, PerformanceMonitorReadsTheAudioCoreAndShowsThreadOptionsOnlyOnTheTab)
{
    // The audio is never started here, and the monitor must still produce its lines.
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    PerformanceMonitor monitor (*model, false);
    EXPECT_FALSE (monitor.getLines().isEmpty());
    EXPECT_FALSE (monitor.getThreadOptions().isVisible());

    PerformanceMonitor tab (*model, true);
    EXPECT_TRUE (tab.getThreadOptions().isVisible());
    // The bounds are checked on the tab version only, the one where the thread options are
    // visible.
    EXPECT_EQ (tab.getThreadOptions().getBounds(), juce::Rectangle<int> (0, 0, 600, 176));
}

TEST (OptionsDialogContents, TheModeBoxShowsTheStoredWordAndStoresAChoiceAtOnce)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& settings = velunor::test::TestAppContext::settings();

    // An id of 0 means that nothing is selected in the box. "Hybrid" gives 0 where "hybrid" gives
    // 2, so the match is case-sensitive; the void entry, a missing key, shows the first mode.
    struct Case { juce::var stored; int shownId; };
    const Case cases[] { { "realtime", 1 }, { "hybrid", 2 }, { "semaphore", 3 }, { "applesilicon", 0 }, { "Hybrid", 0 }, { juce::var(), 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());

        // The void row takes the key away instead of storing an empty value, which also clears
        // what the row before it left.
        if (c.stored.isVoid())
            settings.removeValue (SettingsKeys::graphThreadMode);
        else
            settings.setValue (SettingsKeys::graphThreadMode.toString(), c.stored);

        // Built anew in each round, after the setting is in place, so that the box starts from
        // that row's value.
        AdvancedOptions options (*model);
        EXPECT_EQ (options.getModeBox().getSelectedId(), c.shownId);
    }

    // A choice replaces the unknown word and reaches the file at once.
    settings.setValue (SettingsKeys::graphThreadMode.toString(), "applesilicon");
    AdvancedOptions options (*model);
    // With the synchronous notification the change is handled before the call returns, so the
    // setting can be checked without pumping messages.
    options.getModeBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (settings.getValue (SettingsKeys::graphThreadMode), "semaphore");
    // Parses the file itself, since the settings object would give the new value even if nothing
    // had been saved.
    const auto stored = juce::parseXML (settings.getFile());
    ASSERT_NE (stored, nullptr);
    auto* entry = stored->getChildByAttribute ("name", "GraphThreadMode");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getStringAttribute ("val"), "semaphore");
}

TEST (OptionsDialogContents, TheAudioOptionsKeepOfflineModeAndTheSampleRateSettingApart)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& core = *model->getAudioCore();
    // A known start: with the setting off, the first click on the toggle must turn it on and the
    // second off.
    appProperties->setValue (SettingsKeys::slaveSampleRate.toString(), false);

    AudioMidiOptionsWindow audio (core, model->getMidiHandler(), *model, juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (audio.getTabs().getNumTabs(), 5);
    auto* page = audio.getPage<AudioHardwareOptionsComp> (AudioMidiOptionsWindow::deviceTab);
    ASSERT_NE (page, nullptr);

    page->getSampleRateToggle().triggerClick();
    // The fallback is the opposite of the value waited for, here and in the second wait, so a
    // missing key cannot pass for a stored one.
    EXPECT_TRUE (velunor::test::pumpUntil ([] { return appProperties->getBoolValue (SettingsKeys::slaveSampleRate, false); }));
    EXPECT_FALSE (core.isOfflineMode());

    // Offline mode is now on while the sample-rate setting is on; the next click turns only the
    // setting off, and offline mode must stay.
    page->getOfflineButton().triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&core] { return core.isOfflineMode(); }));
    page->getSampleRateToggle().triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([] { return ! appProperties->getBoolValue (SettingsKeys::slaveSampleRate, true); }));
    EXPECT_TRUE (core.isOfflineMode());
    // Leaves the core out of offline mode before the window and the model are destroyed.
    core.setOfflineMode (false);
}
