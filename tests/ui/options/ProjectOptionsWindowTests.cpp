// The "Project Options" dialog: its three tabs, the "Midi" page driving the beat clock (the
// clock device chosen from the MIDI input devices, the offset clamped at +-441000, averaging,
// start/stop ignored) with the clock's messages coming from a test MIDI port, the solo mode, a
// later project bringing its own values, an offset beyond the range in a project file, and every
// page pictured (test-shots/GuiProjectOptionsWindow-*.png). A soloed chain heard through the mode
// change on JACK: ProjectOptionsJackTests.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "project/Project.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectManager.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "storage/StoredFileWriter.h"
#include "ui/options/GenericProjectOptions.h"
#include "ui/options/GlobalOscControlOptions.h"
#include "ui/options/OptionsDialogLooks.h"
#include "ui/options/ProjectMidiOptions.h"
#include "ui/options/ProjectOptionsWindow.h"

#include <cmath>

using velunor::test::pumpUntil;

namespace
{
    /** A model whose MIDI handler takes its ports from the test port layer: the input port
        "Clock" with an enabled device of that name, and "Keys" with the device "Switched Off",
        disabled. */
    struct ProjectOptionsRig
    {
        ProjectOptionsRig()
        {
            auto& midi = *model->getMidiHandler();
            midi.setPorts (ports);
            clockInput = midi.addInputDevice (0, 0, "Clock", true);
            switchedOff = midi.addInputDevice (1, 0, "Switched Off", false);
        }

        AudioCore& core() const              { return *model->getAudioCore(); }
        GraphProcessor& clock() const        { return core().getGraphProcessor(); }
        ProjectManager& projects() const     { return *model->getProjectManager(); }
        Project& project() const             { return projects().getProject(); }

        /** Sends the message from the "Clock" port's own thread; false when the port did not
            deliver it. */
        bool receive (const juce::MidiMessage& message) const
        {
            return ports->send ("Clock", { message }) == 1;
        }

        /** Clock pulses from the port, paced as a clock at about 50 BPM sends them (24 to the
            quarter note: one every 50 ms). The beat clock measures the tempo from their arrival
            times, so they go one at a time. */
        bool receivePulses (int count) const
        {
            for (int i = 0; i < count; ++i)
            {
                if (! receive (juce::MidiMessage::midiClock()))
                    return false;

                juce::Thread::sleep (50);
            }

            return true;
        }

        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Clock", "Keys" });
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::shared_ptr<MidiInputDevice> clockInput, switchedOff;
    };

    /** Types the text into the slider's text box and presses Return. */
    void projectOptionsTypeInto (juce::Slider& slider, const juce::String& text)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                box->setText (text, juce::sendNotificationSync);
    }

    /** Rewrites the project file with that value stored as the beat clock's offset. */
    bool projectOptionsStoreOffset (const juce::File& file, const juce::var& offset)
    {
        juce::MemoryBlock bytes;
        juce::String error;

        if (! file.loadFileAsData (bytes))
            return false;

        auto root = ProjectFileReader::read (bytes.getData(), bytes.getSize(), error);
        auto tempoAndSync = root.getChildWithName ("TempoAndSync");

        if (! tempoAndSync.isValid())
            return false;

        tempoAndSync.setProperty ("MidiClockOffset", offset, nullptr);
        return StoredFileWriter::writeTree (file, root).wasOk();
    }
}

TEST (ProjectOptionsWindow, TheMidiPageChoosesTheClockDeviceAndSetsItsOptions)
{
    ProjectOptionsRig rig;
    ASSERT_TRUE (rig.ports->isInputRunning ("Clock"));
    rig.core().setMidiClockSyncActive (true);
    ProjectOptionsWindow options (rig.projects(), *rig.model, juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (options.getTabs().getTabNames(), juce::StringArray ({ "General", "Midi", "Osc Control" }));
    EXPECT_EQ (options.getTabs().getTabBarDepth(), 180);
    EXPECT_EQ (options.getTabs().getCurrentTabIndex(), ProjectOptionsWindow::generalTab);
    EXPECT_NE (options.getOscControlOptions(), nullptr);
    EXPECT_FALSE (options.getOscControlOptions()->getOkButton().isVisible());

    auto* page = options.getPage<ProjectMidiOptions> (ProjectOptionsWindow::midiTab);
    ASSERT_NE (page, nullptr);
    auto& box = page->getDeviceBox();
    ASSERT_EQ (box.getNumItems(), 2) << "the enabled input devices only";
    EXPECT_EQ (box.getItemText (0), "No Device Selected");
    EXPECT_EQ (box.getItemId (0), -1);
    EXPECT_EQ (box.getItemText (1), "Clock");
    EXPECT_EQ (box.getItemId (1), rig.clockInput->getDeviceId());
    EXPECT_EQ (box.getSelectedId(), -1);

    // Before a choice the port reaches nothing.
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStart()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::stopped);

    // The chosen device's start reaches the clock; with commands ignored a stop does not.
    box.setSelectedId (rig.clockInput->getDeviceId(), juce::sendNotificationSync);
    EXPECT_EQ (rig.core().getMidiClockDevice(), rig.clockInput->getDeviceId());
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStart()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::started);

    page->getIgnoreButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.clock().getIgnoreCommands(); }));
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStop()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::started) << "ignored";

    page->getIgnoreButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.clock().getIgnoreCommands(); }));
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStop()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::stopped);

    // Averaging on: the pulses of the port measure a tempo, reported as the rounded mean.
    page->getAverageButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.clock().isAveraging(); }));
    ASSERT_TRUE (rig.receivePulses (1 + MidiBeatClockListener::pulsesPerMeasurement));
    const auto measured = rig.clock().getClockTempo();
    EXPECT_GE (measured, MidiBeatClockListener::minimumTempo);
    EXPECT_LE (measured, 80.0) << "about 50 BPM, however late the pulses came";
    EXPECT_EQ (measured, std::round (measured)) << "the mean is rounded";
    page->getAverageButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! rig.clock().isAveraging(); }));

    // "No Device Selected": the port no longer reaches the clock.
    box.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (rig.core().getMidiClockDevice(), -1);
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStart()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::stopped);

    // The offset, typed: what lies beyond +-441000 is clamped before it reaches the clock.
    struct Case { const char* typed; int offset; };
    for (auto& c : { Case { "1234", 1234 }, Case { "600000", 441000 }, Case { "-12", -12 }, Case { "-999999", -441000 },
                     Case { "17.6", 18 } })
    {
        SCOPED_TRACE (c.typed);
        projectOptionsTypeInto (page->getOffsetSlider(), c.typed);
        EXPECT_EQ (rig.clock().getOffset(), c.offset);
        EXPECT_EQ (page->getOffsetSlider().getValue(), (double) c.offset);
    }
}

TEST (ProjectOptionsWindow, ALaterProjectBringsItsOwnValues)
{
    ProjectOptionsRig rig;

    // The project on disk: listen via PFL, the clock from "Clock", offset 2000, averaging on.
    rig.project().setUseSIPmode (false);
    rig.core().setMidiClockSyncActive (true);
    rig.core().setMidiClockDevice (rig.clockInput->getDeviceId());
    rig.clock().setOffset (2000);
    rig.clock().setAveraging (true);
    rig.clock().setIgnoreCommands (false);
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("Later.rack2");
    ASSERT_TRUE (rig.projects().saveProjectToFile (file, false, false, true));

    // Changed through the window.
    ProjectOptionsWindow options (rig.projects(), *rig.model, juce::LookAndFeel::getDefaultLookAndFeel());
    auto* general = options.getPage<GenericProjectOptions> (ProjectOptionsWindow::generalTab);
    auto* midi = options.getPage<ProjectMidiOptions> (ProjectOptionsWindow::midiTab);
    ASSERT_NE (general, nullptr);
    ASSERT_NE (midi, nullptr);
    EXPECT_TRUE (general->getPflButton().getToggleState());
    EXPECT_EQ (midi->getDeviceBox().getSelectedId(), rig.clockInput->getDeviceId());
    EXPECT_EQ (midi->getOffsetSlider().getValue(), 2000.0);
    EXPECT_TRUE (midi->getAverageButton().getToggleState());

    general->getSipButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.project().getUseSIPmode(); }));
    midi->getDeviceBox().setSelectedId (-1, juce::sendNotificationSync);
    midi->getOffsetSlider().setValue (-300, juce::sendNotificationSync);
    midi->getAverageButton().triggerClick();
    midi->getIgnoreButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.clock().getIgnoreCommands() && ! rig.clock().isAveraging(); }));
    EXPECT_EQ (rig.clock().getOffset(), -300);
    EXPECT_EQ (rig.core().getMidiClockDevice(), -1);

    // The later project's own values replace them; the open window shows what it read.
    ASSERT_TRUE (rig.projects().openProjectFile (file, false));
    EXPECT_FALSE (rig.project().getUseSIPmode());
    EXPECT_EQ (rig.core().getMidiClockDevice(), rig.clockInput->getDeviceId());
    EXPECT_EQ (rig.clock().getOffset(), 2000);
    EXPECT_TRUE (rig.clock().isAveraging());
    EXPECT_FALSE (rig.clock().getIgnoreCommands());
    EXPECT_EQ (midi->getOffsetSlider().getValue(), -300.0) << "stale until reopened";
    ASSERT_TRUE (rig.receive (juce::MidiMessage::midiStart()));
    EXPECT_EQ (rig.clock().getLastCommand(), MidiBeatClockListener::started) << "the loaded setup's device on the port";

    ProjectOptionsWindow reopened (rig.projects(), *rig.model, juce::LookAndFeel::getDefaultLookAndFeel());
    auto* reopenedMidi = reopened.getPage<ProjectMidiOptions> (ProjectOptionsWindow::midiTab);
    auto* reopenedGeneral = reopened.getPage<GenericProjectOptions> (ProjectOptionsWindow::generalTab);
    ASSERT_NE (reopenedMidi, nullptr);
    ASSERT_NE (reopenedGeneral, nullptr);
    EXPECT_TRUE (reopenedGeneral->getPflButton().getToggleState());
    EXPECT_FALSE (reopenedGeneral->getSipButton().getToggleState());
    EXPECT_EQ (reopenedMidi->getOffsetSlider().getValue(), 2000.0);
    EXPECT_TRUE (reopenedMidi->getAverageButton().getToggleState());
    EXPECT_FALSE (reopenedMidi->getIgnoreButton().getToggleState());
    EXPECT_EQ (reopenedGeneral->getNameLabel().getText(), "Project: Later");
}

TEST (ProjectOptionsWindow, AnOffsetBeyondTheRangeInAProjectFileLoadsClamped)
{
    ProjectOptionsRig rig;
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("Offsets.rack2");
    ASSERT_TRUE (rig.projects().saveProjectToFile (file, false, false, true));

    struct Case { juce::var stored; int loaded; };
    for (auto& c : { Case { 600000, 441000 }, Case { -999999, -441000 }, Case { 441000, 441000 }, Case { -2500, -2500 },
                     Case { "600000", 441000 }, Case { 1.0e12, 441000 }, Case { "many", 0 } })
    {
        SCOPED_TRACE (c.stored.toString());
        rig.clock().setOffset (123);
        ASSERT_TRUE (projectOptionsStoreOffset (file, c.stored));
        ASSERT_TRUE (rig.projects().openProjectFile (file, false));
        EXPECT_EQ (rig.clock().getOffset(), c.loaded);

        ProjectOptionsWindow options (rig.projects(), *rig.model, juce::LookAndFeel::getDefaultLookAndFeel());
        auto* midi = options.getPage<ProjectMidiOptions> (ProjectOptionsWindow::midiTab);
        ASSERT_NE (midi, nullptr);
        EXPECT_EQ (midi->getOffsetSlider().getValue(), (double) c.loaded);
    }
}

//==============================================================================
TEST (GuiProjectOptionsWindow, ThreePagesPictured)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    velunor::test::OptionsDialogLooks looks;
    ProjectOptionsRig rig;
    rig.core().setMidiClockDevice (rig.clockInput->getDeviceId());
    rig.clock().setOffset (2400);

    auto dialog = velunor::test::launchOptionsDialog ("Project Options", new ProjectOptionsWindow (rig.projects(), *rig.model, looks.special));
    ASSERT_NE (dialog, nullptr);

    auto* window = dynamic_cast<ProjectOptionsWindow*> (dialog->getContentComponent());
    ASSERT_NE (window, nullptr);
    velunor::test::pictureEveryTab (*dialog, window->getTabs(), "GuiProjectOptionsWindow", { "general", "midi", "osc-control" });

    // OK closes it and changes nothing.
    window->getOkButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (rig.clock().getOffset(), 2400);
}
