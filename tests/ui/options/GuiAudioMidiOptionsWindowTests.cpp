// The "Audio & Midi Options" dialog on the test's display and JACK server: its five tabs in
// order (pictures in test-shots/GuiAudioMidiOptionsWindow-*.png, with the stand-alone
// performance monitor), and "AudioMidiSettings.xml" written however the dialog is closed.
#include <gtest/gtest.h>

#include <functional>

#include "app/widgets/MarvessaLookAndFeel.h"
#include "app/widgets/SpecialLooks.h"
#include "control/MidiHandler.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "ui/options/OptionsDialogLooks.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/options/PerformanceMonitor.h"
#include "ui/options/TimeCodeInputTab.h"

using velunor::test::JackServer;
using velunor::test::pumpUntil;
using velunor::test::VirtualDisplay;

namespace
{
    /** The program's looks, the model root on JACK with audio running, and the dialog launched
        as the program's command launches it. */
    struct AudioMidiOptionsDialogRig
    {
        // The order matters: the look is the default before any component exists, the JACK server
        // is up before the core loads its settings, and audio starts only after the load. The load
        // is passed as a lambda so that it can be run again. EXPECT rather than ASSERT reports a
        // failed server start and carries on, so each test checks for a current device itself.
        AudioMidiOptionsDialogRig()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&look);
            juce::String error;
            EXPECT_TRUE (JackServer::ensureRunning (error)) << error;
            model = new DataModule (velunor::test::TestAppContext::make());
            auto& core = *model->getAudioCore();
            JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
            core.startAudio();
        }

        // Dialogs go first, because their content was built with the core, the MIDI handler and
        // the model. The loop counts down since each deletion takes a window out of the list it
        // walks. Then the model reference is dropped, and last the default look is reset, before
        // the look member itself is destroyed.
        ~AudioMidiOptionsDialogRig()
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    delete dialog;

            model = nullptr;
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // The dialog owns the new content. The SafePointer turns null when the dialog is deleted,
        // which is how the closing test sees that it has gone.
        juce::Component::SafePointer<juce::DialogWindow> launch()
        {
            return velunor::test::launchOptionsDialog ("Audio & Midi Options",
                                                       new AudioMidiOptionsWindow (*model->getAudioCore(), model->getMidiHandler(), *model, special));
        }

        // Gives null both for a null dialog and for a dialog whose content is of another type, so
        // one check by the caller covers both.
        static AudioMidiOptionsWindow* contentOf (juce::DialogWindow* dialog)
        {
            return dialog != nullptr ? dynamic_cast<AudioMidiOptionsWindow*> (dialog->getContentComponent()) : nullptr;
        }

        // Takes the path from AudioCore itself, so the test looks at the same file the program
        // code opens.
        static juce::File settingsFile()
        {
            return AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml")->getFile();
        }

        MarvessaLookAndFeel look;
        SpecialLooks special;
        DataModule::Ptr model;
    };
}

TEST (GuiJackAudioMidiOptionsWindow, FiveTabsInOrderWithTheirPagesPictured)
{
    // ASSERT leaves the test here, before the rig is built and any server is started.
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AudioMidiOptionsDialogRig rig;
    ASSERT_NE (rig.model->getAudioCore()->getCurrentAudioDevice(), nullptr);
    auto* midi = rig.model->getMidiHandler();
    ASSERT_NE (midi, nullptr);
    // One more device in each direction, so that the MIDI page has rows to picture.
    midi->addNewInputDevice();
    midi->addNewOutputDevice();
    auto& core = *rig.model->getAudioCore();
    // The eight labels each way are waited for with the message loop running; the channel edits
    // below use indices 0 and 6, which need those labels.
    ASSERT_TRUE (pumpUntil ([&] { return core.getNumInputLabels() == 8 && core.getNumOutputLabels() == 8; }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    // Three departures from the plain state for the channels picture: a renamed first input, the
    // seventh input (index 6) switched off and an extra virtual output.
    core.setInputChannelName (0, "Kick");
    core.setInputChannelActive (6, false);
    rig.model->getAudioCore()->addVirtualOutputChannel();

    auto dialog = rig.launch();
    auto* window = AudioMidiOptionsDialogRig::contentOf (dialog);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio & Midi Options");
    {
        // Its own size (the dialog's frame may give the content more).
        AudioMidiOptionsWindow alone (*rig.model->getAudioCore(), midi, *rig.model, rig.special);
        // Measured on a second window that was never put in a dialog, so no frame has resized it.
        // The braces end its life before the tabs are examined.
        EXPECT_EQ (alone.getWidth(), 860);
        EXPECT_EQ (alone.getHeight(), 700);
    }

    auto& tabs = window->getTabs();
    EXPECT_EQ (tabs.getTabBarDepth(), 180);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Audio Device Settings", "Audio Inputs & Outputs", "MIDI Devices",
                                                        "Performance Options", "Timecode Options" }));
    // Each page is fetched by its tab index and expected type, so a page moved to another tab
    // gives null here even if the tab names still match.
    EXPECT_NE (window->getPage<AudioHardwareOptionsComp> (AudioMidiOptionsWindow::deviceTab), nullptr);
    EXPECT_NE (window->getPage<AudioChannelOptionsComp> (AudioMidiOptionsWindow::channelsTab), nullptr);
    EXPECT_NE (window->getPage<MidiOptionsComponent> (AudioMidiOptionsWindow::midiTab), nullptr);
    auto* performance = window->getPage<PerformanceMonitor> (AudioMidiOptionsWindow::performanceTab);
    ASSERT_NE (performance, nullptr);
    EXPECT_TRUE (performance->getThreadOptions().isVisible());
    EXPECT_NE (window->getPage<TimeCodeInputTab> (AudioMidiOptionsWindow::timecodeTab), nullptr);

    // The five names must match the tab count, or the helper stops. It leaves the last tab
    // selected, so the checks on the first tab come before it.
    velunor::test::pictureEveryTab (*dialog, tabs, "GuiAudioMidiOptionsWindow", { "device", "channels", "midi", "performance", "timecode" });

    // The stand-alone monitor: the device lines, no thread options.
    PerformanceMonitor monitor (*rig.model, false);
    // The false passed to the constructor is what hides the thread options; the page in the dialog
    // above shows them.
    EXPECT_FALSE (monitor.getThreadOptions().isVisible());
    EXPECT_EQ (monitor.getWidth(), 600);
    EXPECT_EQ (monitor.getHeight(), 600);
    // Declared after the monitor and so destroyed before it; the rig, declared first, closes the
    // dialog and drops the model after both.
    velunor::test::ShownComponent shown (monitor, { 40, 40 }, "Performance Monitor");
    VirtualDisplay::saveSnapshot (monitor, "GuiAudioMidiOptionsWindow-6-performance-monitor");
}

TEST (GuiJackAudioMidiOptionsWindow, OkEscapeAndTheCloseButtonEachWriteTheDeviceSettings)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AudioMidiOptionsDialogRig rig;
    ASSERT_NE (rig.model->getAudioCore()->getCurrentAudioDevice(), nullptr);
    const auto file = AudioMidiOptionsDialogRig::settingsFile();

    // The Escape case calls keyPressed through Component, where it is public; being virtual, the
    // call still reaches the dialog's own handling.
    struct Case { const char* how; std::function<void (juce::DialogWindow&)> close; };
    const Case cases[] {
        { "OK", [] (juce::DialogWindow& d) { AudioMidiOptionsDialogRig::contentOf (&d)->getOkButton().triggerClick(); } },
        { "Escape", [] (juce::DialogWindow& d) { static_cast<juce::Component&> (d).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "close button", [] (juce::DialogWindow& d) { d.closeButtonPressed(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Each round starts without the file, otherwise the one written by the round before would
        // satisfy the checks below.
        ASSERT_TRUE (! file.exists() || file.deleteFile());
        auto dialog = rig.launch();
        ASSERT_NE (dialog, nullptr);
        // Lets messages run for a while, so that a write made on opening would have happened by
        // the next check.
        velunor::test::pumpFor (50);
        EXPECT_FALSE (file.exists()) << "written when the dialog goes, not before";

        c.close (*dialog);
        // triggerClick only posts a message, so the loop has to run until the SafePointer turns
        // null. The file is read after that, since it is written as the dialog goes.
        EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
        ASSERT_TRUE (file.existsAsFile());
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->toString().contains ("deviceType=\"JACK\"")) << xml->toString();
    }
}
