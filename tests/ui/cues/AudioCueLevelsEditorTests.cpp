// The levels page of audio and audio fade cues and the stop page of audio stop cues, made on real
// cues of a real cue list and shown on the test display: what the faders write, where the strips
// sit in each mode, which cues the fade and stop choosers offer, targets that are deleted, and a
// cue deleted while its levels page is open.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/AudioStopCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/AudioCueLevelsEditor.h"
#include "ui/cues/StopAudioCueEditor.h"

using namespace velunor::test;

namespace
{
    /** A cue list "G1[Intro, fade, stop] G2[Outro, Sub[Deep]]": three audio cues (no files),
        one of them in a nested group, an audio fade cue and an audio stop cue. */
    struct LevelsPagesRig
    {
        LevelsPagesRig()
        {
            g1 = addGroupNamed (*list, "G1");
            intro = addCue<AudioCue> (*g1, "Intro");
            fade = addCue<AudioFadeCue> (*g1, "fade");
            stop = addCue<AudioStopCue> (*g1, "stop");
            g2 = addGroupNamed (*list, "G2");
            outro = addCue<AudioCue> (*g2, "Outro");
            sub = addGroupNamed (*g2, "Sub");
            deep = addCue<AudioCue> (*sub, "Deep");
        }

        static CueGroup* addGroupNamed (CueGroup& parent, const juce::String& name)
        {
            auto* group = new CueGroup();
            group->setName (name);
            parent.insertCue (group, -1, true);
            return group;
        }

        template <typename Kind>
        static Kind* addCue (CueGroup& group, const juce::String& name)
        {
            auto* cue = new Kind();
            cue->setName (name);
            group.insertCue (cue, -1, true);
            return cue;
        }

        static juce::StringArray itemTexts (juce::ComboBox& box)
        {
            juce::StringArray texts;

            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));

            return texts;
        }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        CueList* list = model->getCueListManager()->addCueList();
        CueGroup* g1 = nullptr;
        CueGroup* g2 = nullptr;
        CueGroup* sub = nullptr;
        AudioCue* intro = nullptr;
        AudioCue* outro = nullptr;
        AudioCue* deep = nullptr;
        AudioFadeCue* fade = nullptr;
        AudioStopCue* stop = nullptr;
    };
}

//==============================================================================
TEST (GuiAudioCueLevelsPage, FadersWriteTheCuesLevelsAndShowThemInDecibels)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    LevelsPagesRig rig;
    auto& levels = rig.intro->getLevelMatrix();
    AudioCueLevelsEditor page (rig.intro, *rig.model, AudioCueLevelsEditor::playbackMode);

    struct Case { const char* what; int pair; double value; double master; float first, second; const char* shown; };

    // pair -1 is the master strip; the pair's two channels are channels 2 × pair and 2 × pair + 1.
    for (const auto& c : { Case { "pair 1/2 at the bottom", 0, 0.0, 1.0, 0.0f, 0.0f, "-oodB" },
                           Case { "pair 3/4 at half", 1, 0.5, 1.0, 0.5f, 0.5f, "-6.02dB" },
                           Case { "pair 15/16 at the top", 7, 2.0, 1.0, 2.0f, 2.0f, "6.02dB" },
                           Case { "the master", -1, 0.25, 0.25, 1.0f, 1.0f, "-12.04dB" } })
    {
        levels.setMasterLevel (1.0, false);

        for (int channel = 0; channel < AudioCueLevelMatrix::numChannels; ++channel)
            levels.setChannelLevel (channel, 1.0f, false);

        auto& strip = c.pair < 0 ? page.getMasterStrip() : page.getPairStrip (c.pair);
        strip.getFader().setValue (c.value, juce::sendNotificationSync);

        const auto first = juce::jmax (0, 2 * c.pair);
        EXPECT_DOUBLE_EQ (levels.getMasterLevel(), c.master) << c.what;
        EXPECT_FLOAT_EQ (levels.getChannelLevel (first), c.first) << c.what;
        EXPECT_FLOAT_EQ (levels.getChannelLevel (first + 1), c.second) << c.what;
        EXPECT_EQ (strip.getValueLabel().getText(), c.shown) << c.what;

        for (int channel = 0; channel < AudioCueLevelMatrix::numChannels; ++channel)
        {
            if (c.pair < 0 || (channel != first && channel != first + 1))
            {
                EXPECT_FLOAT_EQ (levels.getChannelLevel (channel), 1.0f) << c.what << ", channel " << channel;
            }
        }
    }

    // A pair whose channels differ shows its first channel.
    levels.setChannelLevel (2, 0.25f, false);
    levels.setChannelLevel (3, 1.5f, false);
    page.refresh();
    EXPECT_DOUBLE_EQ (page.getPairStrip (1).getFader().getValue(), 0.25);
    EXPECT_EQ (page.getPairStrip (1).getValueLabel().getText(), "-12.04dB");

    // Alt and a double click with the real pointer bring a fader at the bottom back to unity.
    page.getPairStrip (0).getFader().setValue (0.0, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (levels.getChannelLevel (1), 0.0f);
    ShownComponent shown (page, { 20, 20 }, "Levels");
    auto& fader = page.getPairStrip (0).getFader();
    ASSERT_TRUE (clickPointerAt (fader.getScreenBounds().getCentre(), { 1, 2, "alt" }));
    EXPECT_TRUE (pumpUntil ([&] { return levels.getChannelLevel (0) == 1.0f && levels.getChannelLevel (1) == 1.0f; }));
    EXPECT_EQ (page.getPairStrip (0).getValueLabel().getText(), "0.00dB");

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-cue-levels-page").existsAsFile());
}

TEST (GuiAudioCueLevelsPage, EachModePlacesItsStripsAndShowsItsControls)
{
    LevelsPagesRig rig;

    struct Case { const char* what; Cue* cue; int mode; int top; bool chooser; bool stopToggle; };

    for (const auto& c : { Case { "playback", rig.intro, AudioCueLevelsEditor::playbackMode, 4, false, false },
                           Case { "fade", rig.fade, AudioCueLevelsEditor::fadeMode, 30, true, true } })
    {
        AudioCueLevelsEditor page (c.cue, *rig.model, c.mode);
        EXPECT_EQ (page.getMode(), c.mode);
        EXPECT_EQ (page.getTargetChooser().isVisible(), c.chooser) << c.what;
        EXPECT_EQ (page.getStopAfterFadeButton().isVisible(), c.stopToggle) << c.what;
        EXPECT_EQ (page.getMasterStrip().getBounds(), juce::Rectangle<int> (4, c.top, 52, 400 - c.top - 4)) << c.what;
        EXPECT_EQ (page.getMasterStrip().getComponentID(), "GrandMaster");

        for (int i = 0; i < AudioCueLevelsEditor::numPairStrips; ++i)
        {
            auto& strip = page.getPairStrip (i);
            EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (85 + 44 * i, c.top, 52, 400 - c.top - 4)) << c.what << ", strip " << i;
            EXPECT_EQ (strip.getComponentID(), "ChMaster" + juce::String (2 * i));
            EXPECT_EQ (strip.getCaption().getText(), juce::String (2 * i + 1) + "/" + juce::String (2 * i + 2));
            EXPECT_EQ (strip.getFader().getTooltip(), "Output " + strip.getCaption().getText());
        }
    }
}

TEST (GuiAudioCueLevelsPage, TheFadeChooserListsAudioCuesOnlyAndTakesTheTargetsLevels)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    LevelsPagesRig rig;
    rig.outro->getLevelMatrix().setMasterLevel (0.5, false);
    rig.outro->getLevelMatrix().setChannelLevel (4, 0.25f, false);
    AudioCueLevelsEditor page (rig.fade, *rig.model, AudioCueLevelsEditor::fadeMode);
    auto& chooser = page.getTargetChooser();

    // Audio cues inside groups, nested ones too, in list order; no groups, no other kinds.
    EXPECT_EQ (LevelsPagesRig::itemTexts (chooser), juce::StringArray ({ "Intro", "Outro", "Deep" }));
    EXPECT_EQ (chooser.getSelectedId(), 0);

    // Choosing "Outro" stores its uid; the fade cue takes its levels and the faders show them.
    chooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.fade->getTargetCueId(), rig.outro->getUid());
    EXPECT_TRUE (pumpUntil ([&] { return page.getMasterStrip().getFader().getValue() == 0.5; }));
    EXPECT_EQ (page.getPairStrip (2).getValueLabel().getText(), "-12.04dB");

    // Moving a fader writes the fade's levels, not the target's.
    page.getPairStrip (0).getFader().setValue (0.125, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.fade->getLevelMatrix().getChannelLevel (1), 0.125f);
    EXPECT_FLOAT_EQ (rig.outro->getLevelMatrix().getChannelLevel (1), 1.0f);

    // "Stop cue after fade" follows the click.
    page.getStopAfterFadeButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig.fade->getFadeAndStop());

    {
        ShownComponent shown (page, { 20, 20 }, "Fade levels");
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-fade-levels-page").existsAsFile());
    }

    // A target deleted elsewhere leaves nothing selected; its uid stays until another is chosen.
    rig.g2->removeCue (rig.outro, true);
    rig.fade->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return chooser.getNumItems() == 2; }));
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (chooser.getText(), "");
    EXPECT_NE (rig.fade->getTargetCueId(), 0);
}

TEST (GuiStopAudioCuePage, ListsAudioCuesAndGroupsAndKeepsADeletedTargetUnselected)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    LevelsPagesRig rig;
    StopAudioCueEditor page (rig.stop, *rig.model);
    auto& chooser = page.getTargetChooser();

    EXPECT_EQ (LevelsPagesRig::itemTexts (chooser), juce::StringArray ({ "G1", "Intro", "G2", "Outro", "Sub", "Deep" }));
    EXPECT_EQ (chooser.getSelectedId(), 0);

    // A group and an audio cue can be chosen.
    struct Case { int itemId; Cue* target; };

    for (const auto& c : { Case { 5, rig.sub }, Case { 2, rig.intro } })
    {
        chooser.setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (rig.stop->getTargetCueId(), c.target->getUid()) << c.target->getName();
        EXPECT_TRUE (pumpUntil ([&] { return chooser.getSelectedId() == c.itemId; }));
    }

    {
        ShownComponent shown (page, { 20, 20 }, "Stop");
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-stop-page").existsAsFile());
    }

    // The chosen cue deleted elsewhere: nothing selected, the uid kept.
    const auto introUid = rig.intro->getUid();
    rig.g1->removeCue (rig.intro, true);
    rig.stop->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return chooser.getNumItems() == 5; }));
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (rig.stop->getTargetCueId(), introUid);

    // A stop cue outside any list has nothing to offer.
    AudioStopCue loose;
    StopAudioCueEditor empty (&loose, *rig.model);
    EXPECT_EQ (empty.getTargetChooser().getNumItems(), 0);
    EXPECT_EQ (empty.getTargetChooser().getTextWhenNoChoicesAvailable(), "(no choices)");
}

TEST (GuiAudioCueLevelsPage, ACueDeletedWhileItsPageIsOpenIsNeverWrittenTo)
{
    LevelsPagesRig rig;

    struct Case { const char* what; Cue* cue; int mode; };

    for (const auto& c : { Case { "audio cue", rig.intro, AudioCueLevelsEditor::playbackMode },
                           Case { "fade cue", rig.fade, AudioCueLevelsEditor::fadeMode } })
    {
        AudioCueLevelsEditor page (c.cue, *rig.model, c.mode);
        rig.g1->removeCue (c.cue, true);
        EXPECT_EQ (page.getCue(), nullptr) << c.what;

        // Under AddressSanitizer a write into the deleted cue's levels would stop the test here.
        page.getMasterStrip().getFader().setValue (0.5, juce::sendNotificationSync);
        page.getPairStrip (3).getFader().setValue (0.0, juce::sendNotificationSync);
        EXPECT_EQ (page.getPairStrip (3).getValueLabel().getText(), "-oodB") << c.what;
        page.refresh();
        EXPECT_TRUE (pumpPostedMessages());
    }
}
