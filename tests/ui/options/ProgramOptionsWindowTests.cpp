// The "Program Options" dialog: what opening it writes on an empty settings file, a table of
// every control clicked and the key it writes (on disk at once for the "General" page), the two
// rows that follow another, the auto-save timer, and OK, Escape and the close button on the
// test's display (pictures in test-shots/GuiProgramOptionsWindow-*.png).
#include <gtest/gtest.h>

#include <functional>

#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "project/AutoSave.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/AutoSaveOptions.h"
#include "ui/options/GenericProgramOptions.h"
#include "ui/options/GlobalSnapshotsOptions.h"
#include "ui/options/MessagesOptions.h"
#include "ui/options/OptionsDialogLooks.h"
#include "ui/options/ProgramOptionsWindow.h"

using velunor::test::pumpUntil;
using velunor::test::TestAppContext;

namespace
{
    /** The value of a key in the settings file as it is on disk; void when it is not there. */
    juce::var programOptionsValueOnDisk (const juce::Identifier& key)
    {
        // Parses the file afresh on each call. The settings object holds values in memory and
        // would hide a change that was never saved. A file that is missing or does not parse gives
        // a void value.
        const auto xml = juce::parseXML (TestAppContext::settings().getFile());

        if (xml == nullptr)
            return {};

        // The attribute is text, so the result is a string var: a stored true comes back as "1",
        // and callers compare with strings.
        if (auto* entry = xml->getChildByAttribute ("name", key.toString()))
            return entry->getStringAttribute ("val");

        return {};
    }

    /** A component of a page by its component name. */
    template <typename Type>
    Type* programOptionsChild (juce::Component* page, const juce::String& name)
    {
        // A null page, as from a wrong tab index, ends in the caller's ASSERT on the returned
        // pointer.
        if (page == nullptr)
            return nullptr;

        // Looks at direct children only and stops at the first with that name. If that one is not
        // of the requested type the result is null, even if a later child of the same name would
        // fit.
        for (auto* child : page->getChildren())
            if (child->getName() == name)
                return dynamic_cast<Type*> (child);

        return nullptr;
    }
}

TEST (ProgramOptionsWindow, OpeningOnEmptySettingsWritesOnlyTheFourKeysThatReadTrue)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto& settings = TestAppContext::settings();
    // A copy taken before the window exists, so that keys written by building the context and the
    // model are not put down to the window.
    const auto before = settings.getAllProperties();

    ProgramOptionsWindow options ([] {}, *model, juce::LookAndFeel::getDefaultLookAndFeel());

    auto written = settings.getAllProperties();

    // Takes out the keys whose value is the same as before and leaves those added or changed. It
    // walks the copy while removing from the other array, so the walk is not disturbed. A key
    // rewritten with an equal value does not show up here.
    for (auto& key : before.getAllKeys())
        if (written[key] == before[key])
            written.remove (juce::StringRef (key));

    juce::StringPairArray expected;
    // The four switches that count as on when nothing is stored; a true value is kept as the text
    // "1".
    for (auto* key : { &SettingsKeys::resetAudioOnProjectLoad, &SettingsKeys::showSaveDialogOnClose,
                       &SettingsKeys::pluginReplacementConfirm, &SettingsKeys::enableToolTips })
        expected.set (key->toString(), "1");

    // Compares the whole set, so an extra key written on opening fails as surely as a missing one.
    EXPECT_EQ (written, expected) << written.getDescription();
    EXPECT_EQ (programOptionsValueOnDisk (SettingsKeys::resetAudioOnProjectLoad), juce::var ("1")) << "the General page saves at once";

    // The defaults shown: the tap count, the auto-save's own 3 minutes and 3 copies, "Unfiltered"
    // and "Be left as is".
    auto* general = options.getPage<GenericProgramOptions> (ProgramOptionsWindow::generalTab);
    auto* snapshots = options.getPage<GlobalSnapshotsOptions> (ProgramOptionsWindow::globalSnapshotsTab);
    auto* autoSave = options.getPage<AutoSaveOptions> (ProgramOptionsWindow::autoSaveTab);
    ASSERT_NE (general, nullptr);
    ASSERT_NE (snapshots, nullptr);
    ASSERT_NE (autoSave, nullptr);
    // These values are shown but not written: none of their keys is in the expected set above.
    EXPECT_EQ (general->getTapCountSlider().getValue(), 4.0);
    EXPECT_EQ (autoSave->getIntervalSlider().getValue(), 3.0);
    EXPECT_EQ (autoSave->getCopyCountSlider().getValue(), 3.0);
    EXPECT_TRUE (snapshots->findButton ("filterUnFiltered")->getToggleState());
    EXPECT_TRUE (snapshots->findButton ("isoButton")->getToggleState());
}

TEST (ProgramOptionsWindow, EachControlClickedWritesItsKey)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto& settings = TestAppContext::settings();
    ProgramOptionsWindow options ([] {}, *model, juce::LookAndFeel::getDefaultLookAndFeel());

    // A toggle and a radio button are clicked alike; they are told apart because only toggles on
    // the General page are checked on disk.
    enum Kind { toggle, radio, slider };

    // sliderValue counts only for slider rows. expected is compared as text, so true is "1" and 12
    // is "12". It may differ from the value set, because the slider limits it: 500 is stored as
    // 100, 90 as 60 and 0 as 1. A toggle row expects the opposite of its state on opening, so
    // resetAudioDevice, written as true then, gives false. The radio button that starts on comes
    // last in its group, so that clicking it is a change.
    struct Case
    {
        int tab;
        const char* control;
        Kind kind;
        double sliderValue;
        const juce::Identifier& key;
        juce::var expected;
    };

    using namespace SettingsKeys;
    using Tab = ProgramOptionsWindow::TabIndex;
    // In this order: row 2 enables row 3 and row 17 row 18, which a click reaches only then.
    const Case cases[] {
        { Tab::generalTab, "openLastProject",          toggle, 0,   openProjectOnStartup,       true },
        { Tab::generalTab, "abortLastProject",         toggle, 0,   silentProjectLoad,          true },
        { Tab::generalTab, "minimizeOnStartUp",        toggle, 0,   minimizeOnStartUp,          true },
        { Tab::generalTab, "resetAudioDevice",         toggle, 0,   resetAudioOnProjectLoad,    false },
        { Tab::generalTab, "forceSnapshotsBtn",        toggle, 0,   forceSnapshots,             false },
        { Tab::generalTab, "snapshotsInChainUiBtn",    toggle, 0,   showSnapshotNamesInChain,   true },
        { Tab::generalTab, "loadAudioDeviceSettings",  toggle, 0,   loadAudioDeviceSettings,    true },
        { Tab::generalTab, "openPluginWindows",        toggle, 0,   openPluginWindowWhenAdding, false },
        { Tab::generalTab, "pluginWindowsToTop",       toggle, 0,   pluginWindowsOnTop,         true },
        { Tab::generalTab, "new slider",               slider, 12,  maxTapCount,                12 },
        { Tab::generalTab, "new slider",               slider, 500, maxTapCount,                100 },
        { Tab::generalTab, "useAllTapsButton",         toggle, 0,   useAllTaps,                 true },
        { Tab::generalTab, "createThumbnails",         toggle, 0,   createPluginImages,         true },
        { Tab::generalTab, "shareThumbnails",          toggle, 0,   uploadPluginImages,         true },
        { Tab::messagesTab, "confirmPlugSnapUpdate",   toggle, 0,   pluginSnapshotConfirm,      true },
        { Tab::messagesTab, "promtSaveCheck",          toggle, 0,   showSaveDialogOnClose,      false },
        { Tab::messagesTab, "warnOnExit",              toggle, 0,   warnOnClose,                true },
        { Tab::messagesTab, "confirmPluginReplacement", toggle, 0,  pluginReplacementConfirm,   false },
        { Tab::messagesTab, "showToolTips",            toggle, 0,   enableToolTips,             false },
        { Tab::globalSnapshotsTab, "filterFiltered",   radio,  0,   defaultGsFilterState,       "Filtered" },
        { Tab::globalSnapshotsTab, "filterChain",      radio,  0,   defaultGsFilterState,       "Chain" },
        { Tab::globalSnapshotsTab, "filterUnFiltered", radio,  0,   defaultGsFilterState,       "UnFiltered" },
        { Tab::globalSnapshotsTab, "bypassButton",     radio,  0,   gsDoBypassWhenNoData,       true },
        { Tab::globalSnapshotsTab, "isoButton",        radio,  0,   gsDoBypassWhenNoData,       false },
        { Tab::autoSaveTab, "sliderInterval",          slider, 7,   autoSaveInterval,           7 },
        { Tab::autoSaveTab, "sliderInterval",          slider, 90,  autoSaveInterval,           60 },
        { Tab::autoSaveTab, "sliderCopyCount",         slider, 0,   autoSaveCount,              1 },
        { Tab::autoSaveTab, "sliderCopyCount",         slider, 5,   autoSaveCount,              5 },
        { Tab::autoSaveTab, "autoSaveButton",          toggle, 0,   autoSaveEnable,             true },
    };

    // Every row works on the same window and settings, so each click finds the state left by the
    // rows before it.
    for (auto& c : cases)
    {
        // The value is part of the trace because some sliders have two rows under the same control
        // name.
        SCOPED_TRACE (juce::String (c.control) + " " + juce::String (c.sliderValue));
        // Fetched by tab index without selecting the tab, so the controls are driven on pages that
        // are not in front.
        auto* page = options.getTabs().getTabContentComponent (c.tab);

        if (c.kind == slider)
        {
            auto* control = programOptionsChild<juce::Slider> (page, c.control);
            ASSERT_NE (control, nullptr);
            // The synchronous notification handles the change inside the call; the wait below then
            // passes at once.
            control->setValue (c.sliderValue, juce::sendNotificationSync);
        }
        else
        {
            auto* control = programOptionsChild<juce::Button> (page, c.control);
            ASSERT_NE (control, nullptr);
            // A click on a disabled button does nothing, so a row placed before the one that
            // enables it would otherwise show up only as a wait that runs out.
            ASSERT_TRUE (control->isEnabled());
            control->triggerClick();
        }

        // The click is a posted message, so the key changes only while the loop runs. ASSERT ends
        // the table here, since later rows may depend on this one.
        ASSERT_TRUE (pumpUntil ([&] { return settings.getValue (c.key) == c.expected.toString(); }))
            << "stored: " << settings.getValue (c.key);

        // Sliders and the other pages are left out of the disk check; for them only the value in
        // the settings object is tested.
        if (c.tab == Tab::generalTab && c.kind == toggle)
        {
            // Both sides are string vars: false, for example, is compared as "0".
            EXPECT_EQ (programOptionsValueOnDisk (c.key), juce::var (c.expected.toString())) << "saved at once";
        }
    }

    // Each toggle clicked again writes the other state.
    auto* snapshotUpdate = programOptionsChild<juce::Button> (options.getTabs().getTabContentComponent (Tab::messagesTab), "confirmPlugSnapUpdate");
    // The table left this toggle on, so this click turns it off. The fallback of true means that
    // only a stored false ends the wait.
    snapshotUpdate->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! settings.getBoolValue (pluginSnapshotConfirm, true); }));
}

TEST (ProgramOptionsWindow, PagesShowWhatIsStoredAndGreyedRowsKeepTheirValue)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto& settings = TestAppContext::settings();
    // Stored before the window is built, as the pages take their state from the settings then.
    // Both leaders are off with their followers on, a mix that clicking alone could not reach,
    // because a disabled follower takes no click.
    settings.setValue (SettingsKeys::openProjectOnStartup.toString(), false);
    settings.setValue (SettingsKeys::silentProjectLoad.toString(), true);
    settings.setValue (SettingsKeys::createPluginImages.toString(), false);
    settings.setValue (SettingsKeys::uploadPluginImages.toString(), true);
    settings.setValue (SettingsKeys::defaultGsFilterState.toString(), "chain");
    settings.setValue (SettingsKeys::gsDoBypassWhenNoData.toString(), true);
    settings.setValue (SettingsKeys::pluginWindowsOnTop.toString(), true);

    ProgramOptionsWindow options ([] {}, *model, juce::LookAndFeel::getDefaultLookAndFeel());
    auto* general = options.getPage<GenericProgramOptions> (ProgramOptionsWindow::generalTab);
    auto* snapshots = options.getPage<GlobalSnapshotsOptions> (ProgramOptionsWindow::globalSnapshotsTab);
    ASSERT_NE (general, nullptr);
    ASSERT_NE (snapshots, nullptr);

    // A pair of rows in which the first enables the second, with the key of the second.
    struct Follower { const char* leader; const char* follower; const juce::Identifier& key; };

    // The list lives as long as the loop, and the keys it refers to are not copied.
    for (auto& f : { Follower { "openLastProject", "abortLastProject", SettingsKeys::silentProjectLoad },
                     Follower { "createThumbnails", "shareThumbnails", SettingsKeys::uploadPluginImages } })
    {
        SCOPED_TRACE (f.follower);
        auto* leader = general->findToggle (f.leader);
        auto* follower = general->findToggle (f.follower);
        ASSERT_NE (leader, nullptr);
        ASSERT_NE (follower, nullptr);
        // Disabled but still ticked: the leader decides whether the row can be used, not what it
        // shows.
        EXPECT_FALSE (follower->isEnabled()) << "greyed out while its leader is off";
        EXPECT_TRUE (follower->getToggleState()) << "showing the stored value";

        // Turning the leader on must enable the follower and nothing more; both its tick and its
        // stored key are checked, as either could be overwritten alone.
        leader->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return follower->isEnabled(); }));
        EXPECT_TRUE (follower->getToggleState());
        EXPECT_TRUE (settings.getBoolValue (f.key, false)) << "unchanged by its leader";

        // The second click turns the leader off again, to show that the link works in both
        // directions.
        leader->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! follower->isEnabled(); }));
    }

    // The hidden rows are set from their keys.
    ASSERT_NE (general->findToggle ("pluginWindowsToTop"), nullptr);
    // Hidden rows still exist and can be found by name, and the tick below comes from the true
    // value stored above.
    EXPECT_FALSE (general->findToggle ("pluginWindowsToTop")->isVisible());
    EXPECT_FALSE (general->findToggle ("loadAudioDeviceSettings")->isVisible());
    EXPECT_TRUE (general->findToggle ("pluginWindowsToTop")->getToggleState());

    // A filter word of another spelling: no button on, and the text left alone.
    for (auto* name : { "filterUnFiltered", "filterFiltered", "filterChain" })
        EXPECT_FALSE (snapshots->findButton (name)->getToggleState()) << name;

    // Opening the page must not replace a word it does not know with a default.
    EXPECT_EQ (settings.getValue (SettingsKeys::defaultGsFilterState), "chain");
    // The two buttons stand for one boolean key: true puts bypassButton on and isoButton off.
    EXPECT_TRUE (snapshots->findButton ("bypassButton")->getToggleState());
    EXPECT_FALSE (snapshots->findButton ("isoButton")->getToggleState());
}

TEST (ProgramOptionsWindow, AutoSaveOnStartsTheTimerAndASliderMovedWhileOffStartsNone)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    // The auto-save belongs to the model's project manager, so the page and this reference act on
    // the same timer.
    auto& autoSave = model->getProjectManager()->getAutoSave();
    ASSERT_FALSE (autoSave.isRunning());

    ProgramOptionsWindow options ([] {}, *model, juce::LookAndFeel::getDefaultLookAndFeel());
    auto* page = options.getPage<AutoSaveOptions> (ProgramOptionsWindow::autoSaveTab);
    ASSERT_NE (page, nullptr);

    // Sent synchronously, so the key can be read on the next line. Storing the interval must not
    // start the timer while the feature is off.
    page->getIntervalSlider().setValue (7, juce::sendNotificationSync);
    EXPECT_EQ (TestAppContext::settings().getIntValue (SettingsKeys::autoSaveInterval), 7);
    EXPECT_FALSE (autoSave.isRunning()) << "moved while off: stored, no timer";

    // The click is posted, so the start is waited for.
    page->getEnableButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return autoSave.isRunning(); }));
    // The page counts in minutes and the timer in milliseconds: 7 minutes are 420000 ms. The value
    // moved while off is therefore picked up at the start.
    EXPECT_EQ (autoSave.getIntervalMs(), 7 * 60000) << "the stored interval";
    // No copy count has been stored yet, so the default of 3 applies.
    EXPECT_EQ (autoSave.getCount(), 3);

    // While the timer runs, both sliders reach it directly: the count becomes 5 and the interval 2
    // minutes, or 120000 ms, without switching it off and on.
    page->getCopyCountSlider().setValue (5, juce::sendNotificationSync);
    page->getIntervalSlider().setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (autoSave.getCount(), 5);
    EXPECT_EQ (autoSave.getIntervalMs(), 2 * 60000);
    EXPECT_TRUE (autoSave.isRunning());

    // The same button clicked again stops the timer and stores the off state; the fallback of true
    // below would expose a key that was never written.
    page->getEnableButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! autoSave.isRunning(); }));
    EXPECT_FALSE (TestAppContext::settings().getBoolValue (SettingsKeys::autoSaveEnable, true));
}

//==============================================================================
TEST (GuiProgramOptionsWindow, FourTabsPicturedAndOnlyOkCallsBack)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    // Sets the default look before any window is made and lends its options look to each window
    // launched below. Declared first, it outlasts the counter, the launcher and the model.
    velunor::test::OptionsDialogLooks looks;
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    // Captured by reference in the callback of every window launched, so it has to outlive them.
    int calls = 0;

    // Makes a fresh window and dialog each time, as closing deletes both. The callback only
    // counts, which shows whether the window called it without any of the program's own work.
    const auto launch = [&]
    {
        return velunor::test::launchOptionsDialog ("Program Options", new ProgramOptionsWindow ([&calls] { ++calls; }, *model, looks.special));
    };

    {
        auto dialog = launch();
        ASSERT_NE (dialog, nullptr);
        // The cast checks that the dialog holds the options window itself and not a wrapper around
        // it.
        auto* window = dynamic_cast<ProgramOptionsWindow*> (dialog->getContentComponent());
        ASSERT_NE (window, nullptr);
        auto& tabs = window->getTabs();
        EXPECT_EQ (tabs.getTabBarDepth(), 180);
        EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "General", "Messages", "Global Snapshots", "Auto Save" }));
        EXPECT_EQ (tabs.getCurrentTabIndex(), 0);

        velunor::test::pictureEveryTab (*dialog, tabs, "GuiProgramOptionsWindow", { "general", "messages", "global-snapshots", "auto-save" });

        // Deleted directly rather than closed, so that the rounds below start without an open
        // dialog. The block then ends the window and tab references, which are no longer valid.
        delete dialog.getComponent();
    }

    // calls is the number of callbacks expected from that way of closing: 0 for Escape and the
    // close button, 1 for OK. Escape goes through Component, where keyPressed is public, and still
    // reaches the dialog's own override.
    struct Case { const char* how; std::function<void (juce::DialogWindow&)> close; int calls; };
    const Case cases[] {
        { "Escape", [] (juce::DialogWindow& d) { static_cast<juce::Component&> (d).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
        { "close button", [] (juce::DialogWindow& d) { d.closeButtonPressed(); }, 0 },
        { "OK", [] (juce::DialogWindow& d) { dynamic_cast<ProgramOptionsWindow*> (d.getContentComponent())->getOkButton().triggerClick(); }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Reset for each round, so the expected number is that of one closing and not a running
        // total.
        calls = 0;
        auto dialog = launch();
        ASSERT_NE (dialog, nullptr);
        // The dialog may be deleted during this call or only later, from a posted click. After it,
        // only the SafePointer may be used to ask about the dialog.
        c.close (*dialog);
        EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
        // Counted once the dialog has gone, so a callback made twice on the way out would show as
        // 2.
        EXPECT_EQ (calls, c.calls);
    }
}
