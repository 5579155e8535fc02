// The status sections of the application bar: buffer and latency texts, the audio section on
// the real JACK device and without one, its lights, load bar and frames with a tracker on fake
// figures, the cue labels, the active global snapshot, and the redundancy state of a module on
// a fake discovery and link.
#include <gtest/gtest.h>

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueTestHelpers.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ProcessingTimeTracker.h"
#include "model/DataModule.h"
#include "project/FakeRedundancyParts.h"
#include "project/NullSyncModel.h"
#include "project/RedundancyModule.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/RedundancyOptionsWindow.h"
#include "ui/panels/AudioStatusBar.h"
#include "ui/panels/CueListApplicationBar.h"
#include "ui/panels/GlobalSnapshotBarComp.h"
#include "ui/panels/RedundancyStatusComponent.h"

using namespace velunor::test;

namespace
{
    /** Load figures set by the test. */
    struct StatusFakeLoad final : public ProcessingTimeTracker::LoadSource
    {
        double getCpuLoad() override           { return load; }
        int getTotalXRunCount() override       { return xruns; }
        // Counts from the last reset: with 40 overloads, a reset moves the base to 40 and the
        // count reads 0, while the test's own figure stays as set. Xruns have no such base here,
        // so a new xrun count has to come from the tracker.
        int getOverloadCount() override        { return overloads - overloadBase; }
        void resetLoadMeasurer() override      { overloadBase = overloads; }
        bool isDeviceOpen() override           { return true; }
        double getDeviceSampleRate() override  { return 48000.0; }
        int getDeviceBufferSize() override     { return 512; }

        double load = 0.0;
        int xruns = 0, overloads = 0, overloadBase = 0;
    };

    /** A model root alone: each section takes what it shows from it, with no program-wide
        model interface. */
    struct StatusModelRig
    {
        // Held in the base struct so that it is made before the parts of a derived rig and
        // destroyed after them; the audio section refers to this model's audio core.
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
    };

    /** An audio section reading a tracker on fake figures, in a window at the top left. */
    struct StatusAudioRig : StatusModelRig
    {
        StatusAudioRig()
        {
            auto source = std::make_unique<StatusFakeLoad>();
            // Taken before the source is moved into the tracker, which owns it from then on. The
            // tests change the load through this pointer, so it is valid only as long as the
            // tracker.
            figures = source.get();
            tracker = std::make_unique<ProcessingTimeTracker> (nullptr, std::move (source), false);
            tracker->resetXRunCount();   // counts from 0
            // The section gets a plain pointer to the tracker. The tracker is declared before the
            // section and so is destroyed after it.
            bar = std::make_unique<AudioStatusBar> (*model->getAudioCore(), tracker.get());
            bar->setBounds (0, 0, 400, 40);
        }

        /** The tracker samples the figures, then the section reads them. */
        void tick()
        {
            // In the opposite order the section would show the figures of the tick before, and the
            // checks right after a tick would fail.
            tracker->timerCallback();
            bar->timerCallback();
        }

        StatusFakeLoad* figures = nullptr;
        std::unique_ptr<ProcessingTimeTracker> tracker;
        std::unique_ptr<AudioStatusBar> bar;
    };

    // Looks at top-level windows only, not at their children. The pointers are not owned and go
    // stale when a window is deleted, so callers fetch a fresh list after each change.
    juce::Array<juce::Component*> statusDesktopComponentsOf (const std::function<bool (juce::Component*)>& wanted)
    {
        juce::Array<juce::Component*> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); wanted (c))
                found.add (c);
        return found;
    }
}

TEST (AudioStatusTexts, BufferAndLatencyForTheDevicesSettings)
{
    struct Case { int size; double rate; const char* buffer; const char* latency; };
    // The latency is size divided by rate in milliseconds, to one decimal: 512 / 48000 is 10.67 ms
    // and shows as 10.7, and 64 / 88200 is 0.726 ms and shows as 0.7. The rate is in thousands and
    // keeps only the decimals it needs, so 48K has none and 22.05K has two.
    const Case cases[] {
        { 512,  48000.0, "512@48K",    "10.7 ms" },
        { 256,  44100.0, "256@44.1K",  "5.8 ms" },
        { 1024, 96000.0, "1024@96K",   "10.7 ms" },
        { 64,   88200.0, "64@88.2K",   "0.7 ms" },
        { 128,  22050.0, "128@22.05K", "5.8 ms" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (AudioStatusBar::getBufferText (c.size, c.rate), c.buffer) << c.size << " at " << c.rate;
        EXPECT_EQ (AudioStatusBar::getLatencyText (c.size, c.rate), c.latency) << c.size << " at " << c.rate;
    }
}

TEST (GuiAudioStatusBar, WithoutADeviceItSaysSoAndStopsPolling)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusModelRig rig;
    // No audio settings have been loaded into this core, so it has no device; the checks below
    // depend on that.
    ASSERT_EQ (rig.model->getAudioCore()->getCurrentAudioDevice(), nullptr);
    AudioStatusBar bar (*rig.model->getAudioCore());

    EXPECT_EQ (bar.getBufferLabel().getText(), "No Audio");
    EXPECT_EQ (bar.getProcessingTimeLabel().getText(), "No Device");
    EXPECT_FALSE (bar.isPolling());

    // No JACK server runs for this test: the lower line says so, and the frame's tooltip says
    // what to do.
    ASSERT_TRUE (rig.model->getAudioCore()->isRunningWithoutJack());
    EXPECT_EQ (bar.getLatencyLabel().getText(), "No JACK");
    EXPECT_TRUE (bar.getSection (1).getTooltip().contains ("JACK was not running"));
}

TEST (GuiAudioStatusBar, LightLevelsFollowTheCountsAndChangeOnlyWhenACountChanges)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusAudioRig rig;
    auto& dev = rig.bar->getDeviceLight();
    auto& internal = rig.bar->getInternalLight();

    struct Case { int count; int level; };
    // The pairs sit on both sides of each limit: up to 10 is level 0, from 11 level 1, from 31
    // level 2 and from 61 level 3. The closing 5 shows that a smaller count brings the light back
    // down.
    for (const auto& c : { Case { 10, 0 }, Case { 11, 1 }, Case { 30, 1 }, Case { 31, 2 }, Case { 60, 2 }, Case { 61, 3 }, Case { 5, 0 } })
    {
        rig.figures->xruns = c.count;
        rig.figures->overloads = c.count;
        rig.tick();
        EXPECT_EQ (dev.getLevel(), c.level) << "xruns " << c.count;
        EXPECT_EQ (internal.getLevel(), c.level) << "overloads " << c.count;
    }

    // The index is the level, from 0 for the calmest to 3 for the worst.
    const juce::Colour colours[] { juce::Colour (0xff99eb3f).withSaturation (0.5f), juce::Colour (235, 222, 52),
                                   juce::Colour (0xfffca525), juce::Colour (0xffff097a) };
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ (AudioStatusBar::WarningLight::getLevelColour (level), colours[level]);

    // A light moved by hand stays where it is while the count stands still.
    rig.figures->xruns = 61;
    // The count goes from the 5 of the last case to 61, which is a change, so the light moves to
    // level 3.
    rig.tick();
    ASSERT_EQ (dev.getLevel(), 3);
    dev.setLevel (1);
    // The count stays at 61 through these ticks. A light worked out anew on each tick would jump
    // back from 1 to 3.
    for (int i = 0; i < 20; ++i)
        rig.tick();
    EXPECT_EQ (dev.getLevel(), 1) << "an unchanged count leaves the light alone";
}

TEST (GuiAudioStatusBar, TheLoadBarShowsThePeakAndSinksByNinePercentPerTickAfterASpike)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusAudioRig rig;

    rig.figures->load = 0.3;
    rig.tick();
    EXPECT_DOUBLE_EQ (rig.bar->getShownLoad(), 0.3) << "load equal to the peak shows the peak";

    // A rise is shown in full on the same tick; only the way down is gradual.
    rig.figures->load = 0.8;
    rig.tick();
    EXPECT_DOUBLE_EQ (rig.bar->getShownLoad(), 0.8);

    rig.figures->load = 0.5;
    double expected = 0.8;   // 0.8 x 0.91^5 = 0.499 is below the load: the sixth tick follows it
    for (int i = 0; i < 6; ++i)
    {
        rig.tick();
        // The choice looks at the value before the tick, as the bar does. From 0.8 the ticks give
        // 0.728, 0.662, 0.603, 0.549 and 0.499, so the bar dips just under the load for one tick
        // before it shows 0.5.
        expected = expected > 0.5 ? expected * 0.91 : 0.5;
        EXPECT_NEAR (rig.bar->getShownLoad(), expected, 1.0e-12) << "tick " << i;
    }
    EXPECT_DOUBLE_EQ (rig.bar->getShownLoad(), 0.5) << "once below the load it follows the load";
    // Compared with the tracker's own figure to two decimals, so this checks the label and not how
    // the time is worked out.
    EXPECT_EQ (rig.bar->getProcessingTimeLabel().getText(), juce::String (rig.tracker->getProcessingTimeMs(), 2) + " ms");
}

TEST (GuiAudioStatusBar, ClickingDropoutsTurnsBothLightsGreenAndStartsANewCount)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusAudioRig rig;
    // The click below is a real pointer click at a screen position, so the section must be in a
    // window. Declared after the rig, this goes first when the test ends.
    ShownComponent shown (*rig.bar, {}, "audio", juce::Colours::black);

    // The two counts differ so that the lights start at different levels, 3 and 2, and a reset of
    // just one of them would show.
    rig.figures->xruns = 70;
    rig.figures->overloads = 40;
    rig.figures->load = 0.9;
    rig.tick();
    ASSERT_EQ (rig.bar->getDeviceLight().getLevel(), 3);
    ASSERT_EQ (rig.bar->getInternalLight().getLevel(), 2);

    auto& dropouts = rig.bar->getSection (2);
    EXPECT_EQ (dropouts.getTitle(), "Dropouts");
    ASSERT_TRUE (clickPointerAt (dropouts.getScreenBounds().getCentre()));
    // The click arrives through the display and the message queue, so its effect is waited for.
    // Once one light is at 0 the other is checked without a wait, because the same click resets
    // both.
    EXPECT_TRUE (pumpUntil ([&] { return rig.bar->getDeviceLight().getLevel() == 0; }));
    EXPECT_EQ (rig.bar->getInternalLight().getLevel(), 0);
    EXPECT_EQ (rig.tracker->getPeakCpuUsage(), 0.0);

    // 81 less the 70 at the reset is 11, the lowest count that gives level 1. Without the new
    // base, 81 would give level 3.
    rig.figures->xruns = 81;
    rig.tick();
    EXPECT_EQ (rig.bar->getDeviceLight().getLevel(), 1) << "11 xruns since the reset";
}

TEST (GuiAudioStatusBarOnJack, TheJackDeviceIsShownAndTheBufferCallOutListsItsSizesAndSetsOne)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;
    StatusModelRig rig;
    auto& core = *rig.model->getAudioCore();
    // The device is opened before the section is made, so the section starts with a device to read
    // and poll.
    JackServer::retryWhileBusy (core, [&] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (core.getCurrentAudioDeviceType(), "JACK");

    AudioStatusBar bar (core);
    bar.setSize (400, 40);
    ShownComponent shown (bar, {}, "audio", juce::Colours::black);

    // The expected texts are built from the size the device reports, so the test follows the
    // server's block size and holds no number of its own.
    const auto size = core.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    EXPECT_EQ (size, JackServer::getBlockSize());
    EXPECT_EQ (bar.getBufferLabel().getText(), AudioStatusBar::getBufferText (size, JackServer::sampleRate));
    EXPECT_EQ (bar.getLatencyLabel().getText(), AudioStatusBar::getLatencyText (size, JackServer::sampleRate));
    EXPECT_TRUE (bar.isPolling());

    ASSERT_TRUE (clickPointerAt (bar.getSection (1).getScreenBounds().getCentre()));
    AudioStatusBar::BufferSettingsComp* settings = nullptr;
    // Run again on each poll until the call-out exists. It is a window of its own on the desktop
    // with the settings as a direct child, so searching below the bar would not find it.
    const auto findSettings = [&settings]
    {
        for (auto* c : statusDesktopComponentsOf ([] (auto* c) { return dynamic_cast<juce::CallOutBox*> (c) != nullptr; }))
            for (auto* child : c->getChildren())
                if (auto* s = dynamic_cast<AudioStatusBar::BufferSettingsComp*> (child))
                    settings = s;
        return settings != nullptr;
    };
    ASSERT_TRUE (pumpUntil (findSettings)) << "a click on Buffer opens the call-out";
    EXPECT_EQ (settings->getBounds().getWidth(), 200);
    EXPECT_EQ (settings->getBounds().getHeight(), 134);

    const auto sizes = core.getCurrentAudioDevice()->getAvailableBufferSizes();
    auto& sizeBox = settings->getBufferSizeBox();
    ASSERT_EQ (sizeBox.getNumItems(), sizes.size());
    // The box lists the sizes in the device's order, so an index in the box is also an index in
    // sizes; the choice of the last entry below relies on this.
    for (int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ (sizeBox.getItemText (i), juce::String (sizes[i]));
    EXPECT_EQ (sizeBox.getText(), juce::String (size)) << "the current size is chosen";
    EXPECT_EQ (settings->getSampleRateBox().getText(), "48000");
    VirtualDisplay::saveSnapshot (*settings->getParentComponent(), "app-bar-buffer-call-out");

    // Choosing an entry sets the device's buffer size; the labels follow the device's broadcast.
    sizeBox.setSelectedItemIndex (sizes.size() - 1, juce::sendNotificationSync);
    // The current device is asked for anew on each poll, and a moment without one counts as not
    // finished. Both the device and the label must have the new size before the wait ends.
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                return core.getCurrentAudioDevice() != nullptr
                                    && core.getCurrentAudioDevice()->getCurrentBufferSizeSamples() == sizes.getLast()
                                    && bar.getBufferLabel().getText() == AudioStatusBar::getBufferText (sizes.getLast(), JackServer::sampleRate);
                            }));
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    // Repeats what was waited for, because a wait that runs out says only false, while these show
    // the value that was found.
    EXPECT_EQ (core.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), sizes.getLast());
    EXPECT_EQ (bar.getBufferLabel().getText(), AudioStatusBar::getBufferText (sizes.getLast(), JackServer::sampleRate));

    // The call-out is closed while the bar and the core still exist. The settings pointer must not
    // be used after this.
    EXPECT_TRUE (ShownComponent::dismissCallOuts());
    core.closeAudioDevice();
}

TEST (GuiCueListApplicationBar, CueLabelsAreRenewedOnAFiredCueAndANewNextCueOnly)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusModelRig rig;
    auto& lists = *rig.model->getCueListManager();
    auto* list = lists.addCueList();
    addCountingCue (*list, "1");
    addCountingCue (*list, "2");
    addCountingCue (*list, "3");
    // The bar is given the manager and not a list, so the list has to be selected for its cues to
    // be shown.
    lists.setSelectedCueList (list, true);
    list->resetToFirstCue();   // a new list has no next cue until its first GO

    CueListApplicationBar bar (lists);
    // Delivers what the setup above has posted, so that the first reading is settled and later
    // changes come from the steps below.
    ASSERT_TRUE (pumpPostedMessages());
    // Active cue, a bar, then next cue: "|1" means that nothing has been fired and cue 1 is next.
    const auto labels = [&] { return bar.getActiveCueLabel().getText() + "|" + bar.getNextCueLabel().getText(); };
    EXPECT_EQ (labels(), "|1") << "read once when made";

    // GO fires the next cue and moves on by one, so both halves change, from "|1" to "1|2".
    list->go();
    EXPECT_TRUE (pumpUntil ([&] { return labels() == "1|2"; })) << "a fired cue: " << labels();

    // The index starts at 0, so 2 is the cue numbered 3. Nothing is fired, so the active half must
    // stay at 1.
    list->setNextCue (list->getCue (2));
    EXPECT_TRUE (pumpUntil ([&] { return labels() == "1|3"; })) << "a new next cue: " << labels();

    lists.removeCueList (list);
    // Without this the check could pass simply because an update was still waiting in the queue.
    // The list pointer is not used after the removal.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (labels(), "1|3") << "removing the list leaves the labels";
}

TEST (GuiGlobalSnapshotBar, ShowsTheSnapshotRecalledOrMadeLastThroughRenamesDeletesAndClear)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusModelRig rig;
    rig.model->attachUi (nullptr);   // the global snapshot list comes with the user interface
    ASSERT_NE (rig.model->getGlobalSnapshotList(), nullptr);
    auto& snapshots = *rig.model->getGlobalSnapshotList();
    juce::ApplicationCommandManager commands;
    // The bar is tied to this list object and not to the model, which the end of the test depends
    // on.
    GlobalSnapshotBarComp bar { snapshots, commands };
    auto& label = bar.getNameLabel();

    auto* a = snapshots.createSnapshot ("A");
    auto* other = snapshots.createSnapshot ("Other");
    EXPECT_EQ (label.getText(), "Other") << "a new snapshot shows its name";
    // 0 means that no snapshot is active. Creating one puts its name in the label but leaves the
    // id alone, so the label and the id can speak of different snapshots.
    EXPECT_EQ (bar.getActiveSnapshotId(), 0);

    snapshots.recallSnapshot (a);
    EXPECT_EQ (label.getText(), "A");
    EXPECT_EQ (bar.getActiveSnapshotId(), (int) a->getId());
    EXPECT_GT (bar.getFlasher().getStep(), 0) << "a recall flashes";

    // The active snapshot is followed by its id, so its new name appears without another recall.
    snapshots.renameSnapshot (a, "B");
    EXPECT_EQ (label.getText(), "B");
    snapshots.renameSnapshot (other, "Elsewhere");
    EXPECT_EQ (label.getText(), "B") << "another snapshot's rename";

    auto* made = snapshots.createSnapshot ("Made");
    EXPECT_EQ (label.getText(), "Made");
    EXPECT_EQ (bar.getActiveSnapshotId(), (int) a->getId()) << "making one does not make it active";
    snapshots.renameSnapshot (made, "Renamed");
    // A rename is shown only for the active id, which is still that of the first snapshot, so the
    // label keeps the name from when this one was made.
    EXPECT_EQ (label.getText(), "Made") << "it was not recalled";

    // Recalling brings the label back from "Made" to "B", so the deletes below start with the
    // active snapshot on show.
    snapshots.recallSnapshot (a);
    snapshots.deleteSnapshot (other);
    EXPECT_EQ (label.getText(), "B") << "deleting another snapshot";
    snapshots.deleteSnapshot (a);
    EXPECT_EQ (label.getText(), "") << "deleting the active one";

    snapshots.recallSnapshot (made);
    // A recall reads the name as it is now, so the rename that was passed over earlier appears
    // here.
    EXPECT_EQ (label.getText(), "Renamed");
    snapshots.clear();
    EXPECT_EQ (label.getText(), "");
    EXPECT_EQ (bar.getActiveSnapshotId(), 0);

    // At the width the application bar gives it, a name stands beside the buttons, narrowed to
    // fit rather than cut.
    bar.setSize (88, 40);
    // Created and recalled in one step, so the name is both shown and active while the layout is
    // measured.
    snapshots.recallSnapshot (snapshots.createSnapshot ("Chorus"));
    const auto* update = bar.findChildWithID ("update-snapshot-button");
    ASSERT_NE (update, nullptr);
    EXPECT_LE (label.getRight(), update->getX());
    // The width left for text once the label's own border is taken off.
    const auto textRoom = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    // The full text width times the smallest horizontal scale is the narrowest the label will draw
    // the name. If that fits, the name is squeezed and not cut.
    EXPECT_LE (label.getFont().getStringWidthFloat ("Chorus") * label.getMinimumHorizontalScale(), textRoom);
    // Empties the label before the list is replaced, so an empty text at the end means that
    // nothing arrived from the new list.
    snapshots.clear();

    // Attaching the user interface again replaces the list: the bar outlives the one it follows
    // (and leaves nothing behind in it when it goes, under AddressSanitizer).
    rig.model->attachUi (nullptr);
    rig.model->getGlobalSnapshotList()->createSnapshot ("New List");
    EXPECT_EQ (label.getText(), "") << "the new list is not the one the bar was made with";
}

TEST (GuiRedundancyStatus, ColourTextAndTooltipPerStateAndAClickOpensTheOptions)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // The module gets only a pointer to these settings, so they are declared first and outlive it.
    juce::PropertySet settings;
    auto discoveryOwned = std::make_unique<FakeDiscovery>();
    // Kept so that the test can change the devices found after the module has taken ownership of
    // the discovery.
    auto* discovery = discoveryOwned.get();
    RedundancyModule::Parts parts;
    parts.settings = &settings;
    parts.discovery = std::move (discoveryOwned);
    parts.syncModel = std::make_unique<NullSyncModel>();
    parts.syncLink = std::make_unique<QuietSyncLink>();
    // The clock stands still, so no state below can change because time has passed.
    parts.clock = [] { return (juce::uint32) 50000; };
    // With no timers running, the module moves only when the test calls it, and each state stays
    // put while it is checked.
    parts.runTimers = false;
    parts.machineName = "FOH";
    RedundancyModule module (std::move (parts));

    RedundancyStatusComponent status (module);
    status.setBounds (0, 0, 120, 40);
    EXPECT_FALSE (status.isVisible()) << "hidden while redundancy is off";

    // Updates the section by hand, then compares the text, the colour and the tooltip, and
    // pictures it. The tooltip is compared with the module's own status text, so the wording is
    // not repeated here.
    const auto check = [&] (const char* shot, const char* text, juce::Colour colour)
    {
        status.update();
        EXPECT_TRUE (status.isVisible()) << shot;
        EXPECT_EQ (status.getStatusLabel().getText(), text) << shot;
        EXPECT_EQ (status.getStatusLabel().findColour (juce::Label::textColourId), colour) << shot;
        EXPECT_EQ (status.getSection().getTooltip(), module.getStatusText (true)) << shot;
        VirtualDisplay::saveSnapshot (status, shot);
    };

    // Green stands for a backup pairing that was accepted, pink for a chosen backup that has not
    // answered, and grey for a module without a partner.
    const juce::Colour green (0xff99eb3f), pink (0xffff097a), grey (0xffb2b2b2);

    module.setEnabled (true);
    check ("redundancy-bar-1-standalone", "Standalone", grey);

    // Role 1 is the primary and role 2 the backup, as the texts after each call show.
    module.setRole (1);
    check ("redundancy-bar-2-primary-no-backup", "Primary", grey);

    discovery->devices = { fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2) };
    // Choosing a device is not enough: until it accepts, the text stays "Primary" and only the
    // colour turns to pink.
    module.selectBackupDevice (discovery->devices[0]);
    check ("redundancy-bar-3-primary-backup-offline", "Primary", pink);

    // The answer is handed straight to the module as if it had come over the network, and the same
    // device now counts as linked.
    module.handleGenericMessage ("BackupAccepted", discovery->devices[0]);
    check ("redundancy-bar-4-primary-linked", "Primary", green);

    // Changing the role drops the pairing just made, so the colour returns to grey.
    module.setRole (2);
    check ("redundancy-bar-5-idle-backup", "Idle Backup", grey);

    const auto primary = fakeNetworkDevice ("P1", "Stage Left", "10.0.0.1", "Primary", 1);
    // The list now holds a primary in place of the backup, so the request below comes from a
    // device that discovery also knows.
    discovery->devices = { primary };
    module.handleGenericMessage ("RequestBackup", primary);
    check ("redundancy-bar-6-backup-link-down", "Backup Link Down", green);   // adopted; this link never comes up

    // The static function must agree with the label, including in this state, where the text
    // reports a link that is down but the colour is green.
    EXPECT_EQ (RedundancyStatusComponent::getStatusColour (module), green);

    ShownComponent shown (status, {}, "redundancy", juce::Colours::black);
    ASSERT_TRUE (clickPointerAt (status.getScreenBounds().getCentre()));

    // The generic lambda is given to a function that takes a std::function, so its parameter
    // becomes a plain component pointer.
    const auto isDialog = [] (auto* c) { return dynamic_cast<juce::DialogWindow*> (c) != nullptr; };
    EXPECT_TRUE (pumpUntil ([&] { return ! statusDesktopComponentsOf (isDialog).isEmpty(); }));
    auto dialogs = statusDesktopComponentsOf (isDialog);
    // Exactly one dialog may be open, so a click that opened the options twice would fail here.
    ASSERT_EQ (dialogs.size(), 1);
    // The filter has already tested the type with a dynamic_cast, so a static_cast is enough.
    auto* dialog = static_cast<juce::DialogWindow*> (dialogs[0]);
    EXPECT_EQ (dialog->getName(), "Redundancy Options");
    EXPECT_NE (dynamic_cast<RedundancyOptionsWindow*> (dialog->getContentComponent()), nullptr);
    // The options window belongs to this module, so it is deleted here and not left for the end of
    // the test, when the module is gone.
    delete dialog;
    // Lets messages left over from the deletion arrive while the module and the section still
    // exist.
    pumpFor (100);

    // Turning redundancy off hides the section again, whatever state it showed before.
    module.setEnabled (false);
    status.update();
    EXPECT_FALSE (status.isVisible());
}
