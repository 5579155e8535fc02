// The status bars of two cue lists side by side on a real model, with the program's command
// manager and main content as the program has them: GO, "Armed", the Edit/Show Mode switch,
// the cog's call-out and "Stop All" (also of an audio cue playing on JACK's dummy device).
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "cues/AudioCue.h"
#include "cues/CommentCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueTestFiles.h"
#include "model/DataModule.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListSettingsWindow.h"

#include <optional>

using namespace velunor::test;

namespace
{
    /** Two cue lists "Band" and "Video", each a group "1" with a comment cue, shown side by
        side in two cue-list components, with the program's command manager and main content
        (the target of "Stop All Cues"). A third component shows no list. */
    struct StatusBarPairRig : ScopedCommandManager
    {
        StatusBarPairRig()
        {
            commands.setFirstCommandTarget (&ui);

            for (auto* name : { "Band", "Video" })
            {
                auto* list = lists().addCueList();
                list->setName (name);
                auto* group = new CueGroup();
                group->setCueNumber ("1");
                group->setName (juce::String (name) + " intro");
                list->insertCue (group, -1, false);
                auto* comment = new CommentCue();
                comment->setName (juce::String (name) + " note");
                group->insertCue (comment, -1, false);
            }

            // The manager selects the first list it makes: start with none armed.
            lists().setSelectedCueList (band(), false);

            left.setCueList (band());
            right.setCueList (video());
            left.setBounds (0, 0, 600, 500);
            right.setBounds (610, 0, 600, 500);
            empty.setBounds (0, 510, 600, 200);
            holder.addAndMakeVisible (left);
            holder.addAndMakeVisible (right);
            holder.addAndMakeVisible (empty);
            holder.setSize (1210, 710);
            shown.emplace (holder, juce::Point<int> (10, 10), "Two cue lists");
        }

        ~StatusBarPairRig()
        {
            shown.reset();
            commands.setFirstCommandTarget (nullptr);
        }

        CueListManager& lists() const   { return *model->getCueListManager(); }
        CueList* band() const           { return lists().getCueList (0); }
        CueList* video() const          { return lists().getCueList (1); }

        static juce::String armStates (CueListComponent& a, CueListComponent& b)
        {
            return juce::String (a.getStatusBar().getArmButton().getToggleState() ? "on" : "off") + " "
                 + (b.getStatusBar().getArmButton().getToggleState() ? "on" : "off");
        }

        static void click (juce::Button& button)
        {
            ASSERT_TRUE (clickPointerAt (button.getScreenBounds().getCentre()));
        }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        UiComponent ui { model.get() };
        CueListComponent left { &lists(), model.get(), commands };
        CueListComponent right { &lists(), model.get(), commands };
        CueListComponent empty { &lists(), model.get(), commands };
        juce::Component holder;
        std::optional<ShownComponent> shown;
    };
}

//==============================================================================
TEST (GuiCueListStatusBar, ArmedShowModeGoAndTheCogOnTwoListsSideBySide)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    StatusBarPairRig rig;
    auto& left = rig.left.getStatusBar();
    auto& right = rig.right.getStatusBar();

    // The bar's places at the left and right edges.
    EXPECT_EQ (rig.left.getStatusBar().getBounds(), juce::Rectangle<int> (0, 469, 600, 30));
    EXPECT_EQ (left.getGoButton().getBounds(), juce::Rectangle<int> (2, 0, 166, 30));
    EXPECT_EQ (left.getStopAllButton().getBounds(), juce::Rectangle<int> (174, 0, 72, 30));
    EXPECT_EQ (left.getShowModeButton().getBounds(), juce::Rectangle<int> (406, 0, 84, 30));
    EXPECT_EQ (left.getArmButton().getBounds(), juce::Rectangle<int> (492, 0, 74, 30));
    EXPECT_EQ (left.getSettingsButton().getBounds(), juce::Rectangle<int> (568, 0, 32, 30));
    EXPECT_EQ (left.getStopAllButton().getTooltip(), "Stops all audio cues");
    EXPECT_TRUE (left.getStopAllButton().isEnabled());
    EXPECT_EQ (StatusBarPairRig::armStates (rig.left, rig.right), "off off");

    // "Armed" on one list turns the other's off once the manager has broadcast; a second
    // click leaves no list armed.
    StatusBarPairRig::click (left.getArmButton());
    EXPECT_TRUE (pumpUntil ([&] { return StatusBarPairRig::armStates (rig.left, rig.right) == "on off"; }));
    EXPECT_EQ (rig.lists().getSelectedCueList(), rig.band());

    StatusBarPairRig::click (right.getArmButton());
    EXPECT_TRUE (pumpUntil ([&] { return StatusBarPairRig::armStates (rig.left, rig.right) == "off on"; }));
    EXPECT_EQ (rig.lists().getSelectedCueList(), rig.video());

    ASSERT_TRUE (pumpPostedMessages());
    const auto shot = VirtualDisplay::saveSnapshot (rig.holder, "cue-list-two-status-bars");
    EXPECT_TRUE (shot.existsAsFile());

    StatusBarPairRig::click (right.getArmButton());
    EXPECT_TRUE (pumpUntil ([&] { return StatusBarPairRig::armStates (rig.left, rig.right) == "off off"; }));
    EXPECT_EQ (rig.lists().getSelectedCueList(), nullptr);

    // "Edit Mode" switches the left list to Show Mode: its layout changes, the right one stays.
    EXPECT_EQ (left.getShowModeButton().getButtonText(), "Edit Mode");
    StatusBarPairRig::click (left.getShowModeButton());
    EXPECT_TRUE (pumpUntil ([&] { return ! rig.left.getToolbar().isVisible(); }));
    EXPECT_TRUE (rig.band()->getShowMode());
    EXPECT_EQ (left.getShowModeButton().getButtonText(), "Show Mode");
    EXPECT_TRUE (left.getShowModeButton().getToggleState());
    EXPECT_FALSE (rig.left.getEditorArea().isVisible());
    EXPECT_EQ (rig.left.getTree().getY(), 0);
    EXPECT_TRUE (rig.right.getToolbar().isVisible());
    EXPECT_EQ (right.getShowModeButton().getButtonText(), "Edit Mode");

    StatusBarPairRig::click (left.getShowModeButton());
    EXPECT_TRUE (pumpUntil ([&] { return rig.left.getToolbar().isVisible(); }));
    EXPECT_EQ (left.getShowModeButton().getButtonText(), "Edit Mode");
    EXPECT_FALSE (left.getShowModeButton().getToggleState());
    EXPECT_EQ (rig.left.getTree().getY(), 30);

    // GO fires the list's first cue.
    StatusBarPairRig::click (left.getGoButton());
    EXPECT_TRUE (pumpUntil ([&] { return rig.band()->getCurrentCue() == rig.band()->getCue (0); }));
    EXPECT_EQ (rig.video()->getCurrentCue(), nullptr);
    rig.band()->stopAll();

    // The cog opens the list's settings in a call-out pointing at it.
    StatusBarPairRig::click (right.getSettingsButton());
    ASSERT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().size() == 1; }));
    auto* box = ShownComponent::openCallOuts().getFirst();
    auto* settings = box != nullptr ? dynamic_cast<CueListSettingsWindow*> (box->getChildComponent (0)) : nullptr;
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getCueList(), rig.video());
    const auto cog = right.getSettingsButton().getScreenBounds();
    EXPECT_TRUE (box->getScreenBounds().expanded (2).intersects (cog.expanded (24)));
    ASSERT_TRUE (pumpPostedMessages());
    VirtualDisplay::saveSnapshot (rig.holder, "cue-list-status-bar-settings-call-out");
    ASSERT_TRUE (ShownComponent::dismissCallOuts());

    // With no list shown GO, the mode switch and the cog do nothing, and "Armed" stays off.
    auto& none = rig.empty.getStatusBar();
    StatusBarPairRig::click (none.getGoButton());
    StatusBarPairRig::click (none.getSettingsButton());
    StatusBarPairRig::click (none.getArmButton());
    StatusBarPairRig::click (none.getShowModeButton());
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (ShownComponent::openCallOuts().isEmpty());
    EXPECT_FALSE (none.getArmButton().getToggleState());
    EXPECT_EQ (none.getShowModeButton().getButtonText(), "Edit Mode");
    EXPECT_EQ (rig.lists().getSelectedCueList(), nullptr);
    EXPECT_FALSE (rig.band()->getShowMode());
    EXPECT_FALSE (rig.video()->getShowMode());
}

//==============================================================================
TEST (GuiCueListStatusBarJack, StopAllStopsRunningCuesOfEveryListAndThePlayingAudioCue)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::String error;
    ASSERT_TRUE (JackServer::ensureRunning (error)) << error;

    StatusBarPairRig rig;
    auto& core = *rig.model->getAudioCore();
    JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
    core.startAudio();
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");

    // A six-second file playing in the left list, a cue waiting out a minute in the right one.
    const auto file = makeAudioFile ({ "stopAllTone", "wav", 48000.0, 6.0, "sine", 440.0, { 0.5 } });
    ASSERT_TRUE (file.existsAsFile());
    auto* audio = new AudioCue();
    dynamic_cast<CueGroup*> (rig.band()->getCue (0))->insertCue (audio, -1, false);
    audio->setFile (rig.model.get(), file);

    auto* waiting = dynamic_cast<CueGroup*> (rig.video()->getCue (0))->getCue (0);
    waiting->setPreWait (60000);

    rig.band()->fireCue (audio, false);
    rig.video()->fireCue (waiting, false);
    ASSERT_TRUE (pumpUntil ([&] { return audio->getProgress() > 0.02f; }, 10000));
    ASSERT_TRUE (pumpUntil ([&] { return waiting->isRunning(); }));
    EXPECT_TRUE (audio->isPlayerActive());

    // The right list's "Stop All" stops both lists and the player.
    StatusBarPairRig::click (rig.right.getStatusBar().getStopAllButton());
    EXPECT_TRUE (pumpUntil ([&] { return ! audio->isPlayerActive(); }, 5000));
    EXPECT_TRUE (pumpUntil ([&] { return rig.band()->getNumRunningCues() == 0 && rig.video()->getNumRunningCues() == 0; }));
    EXPECT_FALSE (waiting->isRunning());
    EXPECT_FALSE (audio->isRunning());

    core.stopAudio();
}
