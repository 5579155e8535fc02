// The source page of an audio cue and its waveform on a real model whose audio core runs on the
// test rig's JACK dummy server, shown on the test display: choosing files through the chooser
// seam, missing, unreadable and damaged files (through the waveform, audition and GO), the shared
// waveform cache, play, pause and resume, typed start and end times, and the markers dragged and
// the waveform clicked with the real pointer.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/AudioCuePlayer.h"
#include "engine/AudioCueTestFiles.h"
#include "engine/DamagedAudioFiles.h"
#include "model/DataModule.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealKeyboard.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/AudioCueSourceEditor.h"

#include <optional>

using namespace velunor::test;

namespace
{
    /** A model with its audio core running on the JACK dummy server, a cue list with one group
        holding the audio cue "a1", and the test files: 3.0 s of WAV at 48 kHz and 2.0 s of
        FLAC at 44.1 kHz. */
    struct SourcePageRig
    {
        SourcePageRig()
        {
            juce::String error;
            running = JackServer::ensureRunning (error);
            EXPECT_TRUE (running) << error;

            auto& core = *model->getAudioCore();
            JackServer::retryWhileBusy (core, [&core] { core.loadAudioMidiSettings(); });
            core.startAudio();
            running = running && core.getCurrentAudioDevice() != nullptr;
            EXPECT_TRUE (running) << CapturingLogger::current().getLines().joinIntoString ("\n");

            group = new CueGroup();
            list->insertCue (group, -1, true);
            cue = new AudioCue();
            cue->setName ("a1");
            group->insertCue (cue, -1, true);
        }

        ~SourcePageRig()
        {
            model->getCueListManager()->stopAll();
            model->getAudioCore()->stopAudio();
        }

        static juce::File wav()    { return makeAudioFile ({ "threeSeconds", "wav", 48000.0, 3.0, "sine", 440.0, { 0.5 } }); }
        static juce::File flac()   { return makeAudioFile ({ "twoSeconds", "flac", 44100.0, 2.0, "sine", 660.0, { 0.5, 0.5 } }); }

        /** The centre of a marker's head, on the screen. */
        static juce::Point<int> headOf (AudioCueThumbnail::MarkerHead& marker)
        {
            return marker.localPointToGlobal (juce::Point<int> (marker.getWidth() / 2, AudioCueThumbnail::headHeight / 2));
        }

        /** Where a marker for that time sits on the waveform (its left edge). */
        static int markerXFor (AudioCueThumbnail& view, double seconds)
        {
            return view.getWaveformArea().getX() + view.timeToX (seconds) - AudioCueThumbnail::headHeight / 2;
        }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        CueList* list = model->getCueListManager()->addCueList();
        CueGroup* group = nullptr;
        AudioCue* cue = nullptr;
        bool running = false;
    };

    /** The columns of the waveform's head strip painted in the grid colour (the view's own
        colour) between the left and right margins. */
    juce::Array<int> sourcePageGridColumns (AudioCueThumbnail& view, int margin)
    {
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        juce::Array<int> columns;

        for (int x = margin; x < image.getWidth() - margin; ++x)
            if (image.getPixelAt (x, AudioCueThumbnail::headHeight / 2).getARGB() == 0xff3b3b3b)
                columns.add (x);

        return columns;
    }
}

//==============================================================================
TEST (GuiAudioCueSourceJack, ChosenFilesNameTheCueClampItsOutPointAndDrawTheirSeconds)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto wav = SourcePageRig::wav();
    const auto flac = SourcePageRig::flac();
    ASSERT_TRUE (wav.existsAsFile() && flac.existsAsFile());

    rig.cue->setOutPoint (10.0);   // no file yet: stored as given
    AudioCueSourceEditor page (rig.cue, *rig.model);
    EXPECT_EQ (page.getFilePathLabel().getText(), "No Audio File Selected");
    EXPECT_FALSE (page.getTimeCaption().isVisible() || page.getPositionLabel().isVisible());

    struct Case { juce::File file; const char* name; double length; juce::String endText; };

    // The out point of 10 s comes down to each file's length.
    for (const auto& c : { Case { wav, "threeSeconds", 3.0, "00:03:00" }, Case { flac, "twoSeconds", 2.0, "00:02:00" } })
    {
        ScriptedPrompts::current().expectFile (ModalPrompts::Kind::openFile, c.file);
        page.getFileButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return page.getFilePathLabel().getText() == c.file.getFullPathName(); })) << c.name;
        EXPECT_EQ (rig.cue->getName(), c.name);
        EXPECT_DOUBLE_EQ (rig.cue->getOutPoint(), c.length) << c.name;
        EXPECT_EQ (page.getEndTimeLabel().getText(), c.endText) << c.name;
        EXPECT_DOUBLE_EQ (page.getWaveform().getTotalLength(), c.length) << c.name;

        // One grid line a second: at 0 (under the start marker, left out here), 1, 2 ...
        ASSERT_TRUE (pumpUntil ([&] { return page.getWaveform().getThumbnail().isFullyLoaded(); })) << c.name;
        juce::Array<int> expected;

        for (int second = 1; second < (int) c.length; ++second)
            expected.add (page.getWaveform().timeToX (second));

        EXPECT_EQ (sourcePageGridColumns (page.getWaveform(), AudioCueThumbnail::headHeight), expected) << c.name;

        // A second refresh shows the same.
        page.refresh();
        EXPECT_EQ (page.getFilePathLabel().getText(), c.file.getFullPathName());
        EXPECT_EQ (page.getEndTimeLabel().getText(), c.endText);
    }

    const auto& request = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (request.title, "Please Select Audio File");
    EXPECT_EQ (request.filePatterns, "*.wav; *.aif; *.aiff; *.mp3; *.flac");
    EXPECT_EQ (request.initialFile, juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    // Cancelling the chooser changes nothing.
    ScriptedPrompts::current().expect (ModalPrompts::Kind::openFile, { 0, {}, {} });
    page.getFileButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return ScriptedPrompts::current().numUnanswered() == 0; }));
    EXPECT_TRUE (pumpPostedMessages());
    EXPECT_EQ (rig.cue->getFile(), flac);
}

TEST (GuiAudioCueSourceJack, MissingAndUnreadableFilesAndTheSharedWaveformCache)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    auto& cache = rig.model->getAudioCueEngine()->getThumbnailCache();
    const auto wav = SourcePageRig::wav();
    ASSERT_TRUE (wav.existsAsFile());

    // Reopening the page of a file read once takes its waveform from the cache at once.
    rig.cue->setFile (rig.model.get(), wav);
    {
        AudioCueSourceEditor first (rig.cue, *rig.model);
        ASSERT_TRUE (pumpUntil ([&] { return first.getWaveform().getThumbnail().isFullyLoaded(); }));
    }
    {
        AudioCueSourceEditor reopened (rig.cue, *rig.model);
        EXPECT_TRUE (reopened.getWaveform().getThumbnail().isFullyLoaded());
        EXPECT_EQ (reopened.getWaveform().getThumbnail().getNumChannels(), 1);
    }

    // A file deleted after it was chosen: "No Audio File Selected", the name and path kept.
    const auto gone = TestEnvironment::getScratchFolder().getChildFile ("gone.wav");
    ASSERT_TRUE (wav.copyFileTo (gone));
    rig.cue->setFile (rig.model.get(), gone);
    AudioCueSourceEditor page (rig.cue, *rig.model);
    ASSERT_EQ (page.getFilePathLabel().getText(), gone.getFullPathName());
    rig.model->getCueListManager()->stopAll();
    ASSERT_TRUE (gone.deleteFile());
    rig.cue->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return page.getFilePathLabel().getText() == "No Audio File Selected"; }));
    EXPECT_EQ (rig.cue->getName(), "gone");
    EXPECT_EQ (rig.cue->getFile(), gone);

    // A file that is no audio: an empty waveform of length 0 with every marker at the left edge,
    // nothing cached for it and the cue's points as they were.
    const auto broken = TestEnvironment::getScratchFolder().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF? not really"));
    rig.cue->setInPoint (0.0);
    rig.cue->setOutPoint (1.5);
    rig.cue->setFile (rig.model.get(), broken);
    EXPECT_TRUE (pumpUntil ([&] { return page.getFilePathLabel().getText() == broken.getFullPathName(); }));

    auto& view = page.getWaveform();
    EXPECT_EQ (view.getTotalLength(), 0.0);
    EXPECT_EQ (view.getThumbnail().getNumChannels(), 0);

    for (auto* marker : { &view.getStartMarker(), &view.getEndMarker(), &view.getPlayMarker() })
        EXPECT_EQ (marker->getX(), -AudioCueThumbnail::headHeight / 2) << marker->getName();

    view.markerMoved (view.getEndMarker());
    EXPECT_DOUBLE_EQ (rig.cue->getOutPoint(), 1.5);

    juce::AudioFormatManager formats;
    juce::AudioThumbnail probe (512, formats, cache);
    EXPECT_FALSE (cache.loadThumb (probe, juce::FileInputSource (broken, false).hashCode()));
}

TEST (GuiAudioCueSourceJack, DamagedFilesAreRefusedWithAMessageOrDrawnAuditionedAndGoneAsFarAsTheyHold)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto files = makeDamagedAudioFiles();
    ASSERT_FALSE (files.empty()) << "sox or lame failed";

    AudioCueSourceEditor page (rig.cue, *rig.model);
    ShownComponent shown (page, { 20, 20 }, "Source");
    auto& prompts = ScriptedPrompts::current();

    const auto messagesNaming = [&prompts] (const juce::File& file)
    {
        int count = 0;

        for (const auto& r : prompts.getRequests())
            if (r.kind == ModalPrompts::Kind::message && r.title == "Audio File" && r.message.contains (file.getFullPathName().quoted()))
                ++count;

        return count;
    };

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.name);
        CapturingLogger::current().clear();

        // Chosen on the page: the waveform shows it, or a message says why it cannot be played.
        prompts.expectFile (ModalPrompts::Kind::openFile, f.file);
        page.getFileButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return prompts.numUnanswered() == 0 && rig.cue->getFile() == f.file; }));
        EXPECT_TRUE (pumpPostedMessages());
        auto& view = page.getWaveform();

        if (f.refused)
        {
            EXPECT_EQ (messagesNaming (f.file), 1);
            EXPECT_EQ (view.getTotalLength(), 0.0);
            EXPECT_EQ (view.getThumbnail().getNumChannels(), 0);
        }
        else
        {
            EXPECT_EQ (messagesNaming (f.file), 0) << rig.cue->getFileError();
            ASSERT_TRUE (pumpUntil ([&] { return view.getThumbnail().isFullyLoaded(); }));
            EXPECT_GE (view.getTotalLength(), f.minSeconds - 1.0e-9);
            EXPECT_LE (view.getTotalLength(), f.maxSeconds + 1.0e-9);
        }

        // Drawn without harm either way.
        EXPECT_TRUE (view.createComponentSnapshot (view.getLocalBounds()).isValid());

        if (f.name == "flac claiming 2^31 frames")
        {
            EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-cue-source-page-flac-claiming-2e31-frames").existsAsFile());
        }

        // Audition: plays to its end (where the player marks the cue's action done), or the
        // message again.
        rig.cue->setActionDone (false);
        page.getPlayButton().triggerClick();

        if (f.refused)
        {
            EXPECT_TRUE (pumpUntil ([&] { return messagesNaming (f.file) == 2; }));
            EXPECT_FALSE (rig.cue->isPlayerActive());
        }
        else
        {
            EXPECT_TRUE (pumpUntil ([&] { return rig.cue->isActionDone() && ! rig.cue->isPlayerActive(); }, 10000))
                << "not played to its end";
        }

        // GO: the cue runs and its run ends; a file that cannot be played is named in the log,
        // never in a box in the middle of a show.
        rig.list->setNextCue (rig.cue);
        rig.list->go();
        EXPECT_TRUE (pumpUntil ([&] { return ! rig.list->isRunningCue (rig.cue) && ! rig.cue->isPlayerActive(); }, 10000));
        EXPECT_EQ (messagesNaming (f.file), f.refused ? 2 : 0);
        EXPECT_EQ (CapturingLogger::current().contains ("AudioCuePlayer: The audio file " + f.file.getFullPathName().quoted()), f.refused);
        rig.model->getCueListManager()->stopAll();
    }
}

TEST (GuiAudioCueSourceJack, PlayAdvancesThePositionPauseHoldsItAndPlayResumesThere)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto wav = SourcePageRig::wav();
    const auto flac = SourcePageRig::flac();
    ASSERT_TRUE (wav.existsAsFile() && flac.existsAsFile());
    rig.cue->setFile (rig.model.get(), wav);

    // A second cue plays on beside it as the clock of the pause: its position moves only with
    // the blocks the device runs.
    auto* clock = new AudioCue();
    rig.group->insertCue (clock, -1, true);
    clock->setFile (rig.model.get(), flac);
    clock->setLooping (true);

    AudioCueSourceEditor page (rig.cue, *rig.model);
    ShownComponent shown (page, { 20, 20 }, "Source");
    auto& view = page.getWaveform();
    auto& play = page.getPlayButton();
    const auto markerAtStart = view.getPlayMarker().getX();

    // Play: the position and the play marker move on, the button shows pause.
    ASSERT_TRUE (clickPointerAt (play.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return rig.cue->getPlayPosition() > 0.5; }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return view.getPlayMarker().getX() > markerAtStart + 20; }));
    EXPECT_TRUE (pumpUntil ([&] { return play.getToggleState(); }));

    // Pause: the position stays while the clock cue plays on for half a second.
    ASSERT_TRUE (clickPointerAt (play.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return rig.cue->isPaused(); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! play.getToggleState(); }));
    const auto pausedAt = rig.cue->getPlayPosition();
    rig.model->getAudioCueEngine()->playCue (*clock);
    ASSERT_TRUE (pumpUntil ([&] { return clock->isPlayerActive() && clock->getPlayPosition() > 0.1; }, 10000));
    const auto clockFrom = clock->getPlayPosition();
    ASSERT_TRUE (pumpUntil ([&] { return clock->getPlayPosition() > clockFrom + 0.5 || clock->getPlayPosition() < clockFrom; }, 10000));
    EXPECT_NEAR (rig.cue->getPlayPosition(), pausedAt, 2.0 * JackServer::getBlockSize() / JackServer::sampleRate);   // a block in flight at the pause
    EXPECT_TRUE (rig.cue->isPaused());

    // Play again: it goes on from where it paused, not from the in point.
    ASSERT_TRUE (clickPointerAt (play.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.cue->isPaused() && rig.cue->isPlayerActive(); }));
    EXPECT_GE (rig.cue->getPlayPosition(), pausedAt - 0.01);
    EXPECT_TRUE (pumpUntil ([&] { return rig.cue->getPlayPosition() > pausedAt + 0.2; }, 10000));

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-cue-source-page-playing").existsAsFile());
}

TEST (GuiAudioCueSourceJack, TypedTimesSetTheInAndOutPointsWithinTheFile)
{
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto wav = SourcePageRig::wav();
    ASSERT_TRUE (wav.existsAsFile());
    rig.cue->setFile (rig.model.get(), wav);
    AudioCueSourceEditor page (rig.cue, *rig.model);

    struct Case { bool start; const char* typed; double in, out; const char* startText; const char* endText; };

    // Each case starts from in 0.5 s and out 2.5 s of the 3.0 s file.
    for (const auto& c : { Case { true, "00:01:50", 1.5, 2.5, "00:01:50", "00:02:50" },
                           Case { true, "00:05:00", 2.5, 2.5, "00:02:50", "00:02:50" },     // held at the out point
                           Case { false, "1:05:00:00", 0.5, 3.0, "00:00:50", "00:03:00" },  // an hour on: the file's end
                           Case { false, "00:00:10", 0.5, 0.5, "00:00:50", "00:00:50" },    // before the in point
                           Case { false, "2.25", 0.5, 2.25, "00:00:50", "00:02:25" },
                           Case { false, "abc", 0.5, 2.5, "00:00:50", "00:02:50" },         // no number: the range stays
                           Case { false, "", 0.5, 2.5, "00:00:50", "00:02:50" },
                           Case { true, ":", 0.5, 2.5, "00:00:50", "00:02:50" } })
    {
        rig.cue->setOutPoint (2.5);
        rig.cue->setInPoint (0.5);
        auto& label = c.start ? page.getStartTimeLabel() : page.getEndTimeLabel();
        label.setText (c.typed, juce::sendNotificationSync);

        EXPECT_NEAR (rig.cue->getInPoint(), c.in, 1.0e-9) << c.typed;
        EXPECT_NEAR (rig.cue->getOutPoint(), c.out, 1.0e-9) << c.typed;
        EXPECT_TRUE (pumpUntil ([&] { return page.getStartTimeLabel().getText() == c.startText
                                             && page.getEndTimeLabel().getText() == c.endText; }))
            << c.typed << ": " << page.getStartTimeLabel().getText() << " " << page.getEndTimeLabel().getText();
    }
}

TEST (GuiAudioCueSourceJack, AnEndTimeBeingTypedStaysWhileThePlayerBroadcastsAndReturnSetsIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto wav = SourcePageRig::wav();
    ASSERT_TRUE (wav.existsAsFile());
    rig.cue->setFile (rig.model.get(), wav);
    AudioCueSourceEditor page (rig.cue, *rig.model);
    ShownComponent shown (page, { 20, 20 }, "Source");
    auto& end = page.getEndTimeLabel();
    ASSERT_EQ (end.getText(), "00:03:00");

    // "1.5" typed into "End:" with the real keyboard, then the cue plays: its player's change
    // messages refresh the page, and the edit stays open with the keys in it.
    end.showEditor();
    auto* editor = end.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (focusForRealKeys (*editor));
    ASSERT_TRUE (pressRealKey (*editor, "ctrl+a"));
    ASSERT_TRUE (typeRealKeys (*editor, "1.5"));

    ChangeCounter changes (*rig.cue);
    rig.model->getAudioCueEngine()->playCue (*rig.cue);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0 && rig.cue->isPlayerActive(); }));
    ASSERT_TRUE (pumpPostedMessages());
    ASSERT_TRUE (end.isBeingEdited());
    EXPECT_EQ (end.getCurrentTextEditor()->getText(), "1.5");
    EXPECT_DOUBLE_EQ (rig.cue->getOutPoint(), 3.0);

    // The field tells the label of Return and Escape a message later.
    ASSERT_TRUE (pressRealKey (*end.getCurrentTextEditor(), "Return"));
    EXPECT_TRUE (pumpUntil ([&] { return rig.cue->getOutPoint() == 1.5; })) << rig.cue->getOutPoint();
    EXPECT_TRUE (pumpUntil ([&] { return end.getText() == "00:01:50"; })) << end.getText();

    // An edit left with Escape sets nothing, and the label shows the time stored meanwhile.
    end.showEditor();
    ASSERT_TRUE (focusForRealKeys (*end.getCurrentTextEditor()));
    ASSERT_TRUE (typeRealKeys (*end.getCurrentTextEditor(), "9"));
    rig.cue->setOutPoint (2.0);   // a marker dragged elsewhere, say
    ASSERT_TRUE (pumpPostedMessages());
    ASSERT_TRUE (end.isBeingEdited());
    ASSERT_TRUE (pressRealKey (*end.getCurrentTextEditor(), "Escape"));
    EXPECT_TRUE (pumpUntil ([&] { return ! end.isBeingEdited(); }));
    EXPECT_DOUBLE_EQ (rig.cue->getOutPoint(), 2.0);
    EXPECT_TRUE (pumpUntil ([&] { return end.getText() == "00:02:00"; })) << end.getText();
}

TEST (GuiAudioCueWaveformJack, TheRealPointerDragsTheMarkersAndClicksThePlayPosition)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    SourcePageRig rig;
    ASSERT_TRUE (rig.running);
    const auto wav = SourcePageRig::wav();
    ASSERT_TRUE (wav.existsAsFile());
    rig.cue->setFile (rig.model.get(), wav);
    rig.cue->setOutPoint (2.5);
    rig.cue->setInPoint (0.5);

    AudioCueSourceEditor page (rig.cue, *rig.model);
    ShownComponent shown (page, { 20, 20 }, "Waveform");
    auto& view = page.getWaveform();
    auto& start = view.getStartMarker();
    auto& end = view.getEndMarker();
    ASSERT_EQ (view.getTotalLength(), 3.0);
    ASSERT_EQ (start.getX(), SourcePageRig::markerXFor (view, 0.5));
    ASSERT_EQ (end.getX(), SourcePageRig::markerXFor (view, 2.5));

    // Dragged straight down, the start marker returns to the head strip at its time.
    ASSERT_TRUE (dragPointer (SourcePageRig::headOf (start), SourcePageRig::headOf (start) + juce::Point<int> (0, 90)));
    EXPECT_TRUE (pumpUntil ([&] { return start.getY() == 0; }));
    EXPECT_NEAR (rig.cue->getInPoint(), 0.5, view.getTotalLength() / view.getWaveformArea().getWidth());
    EXPECT_NEAR (start.getX(), SourcePageRig::markerXFor (view, 0.5), 1);

    // A click on the waveform moves the play position there; the play marker follows.
    const auto clickAt = view.getWaveformArea().getCentre();
    ASSERT_TRUE (clickPointerAt (view.localPointToGlobal (clickAt)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.cue->getPlayPosition() - view.xToTime (clickAt.x)) < 0.01; }))
        << rig.cue->getPlayPosition();
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (view.getPlayMarker().getX() - SourcePageRig::markerXFor (view, view.xToTime (clickAt.x))) <= 1; }));

    // The start marker dragged past the end marker: the in point stops at the out point, and so
    // does the marker once the pointer lets go.
    ASSERT_TRUE (dragPointer (SourcePageRig::headOf (start), SourcePageRig::headOf (end) + juce::Point<int> (60, 0)));
    EXPECT_DOUBLE_EQ (rig.cue->getInPoint(), 2.5);
    EXPECT_TRUE (pumpUntil ([&] { return start.getX() == end.getX() && start.getY() == 0; }));

    // The end marker dragged past the left edge stores the in point, not 0 (the whole file).
    rig.cue->setInPoint (0.5);
    rig.cue->sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return start.getX() == SourcePageRig::markerXFor (view, 0.5); }));
    ASSERT_TRUE (dragPointer (SourcePageRig::headOf (end), view.localPointToGlobal (juce::Point<int> (-15, AudioCueThumbnail::headHeight / 2))));
    EXPECT_DOUBLE_EQ (rig.cue->getOutPoint(), 0.5);
    EXPECT_DOUBLE_EQ (rig.cue->getInPoint(), 0.5);
    EXPECT_TRUE (pumpUntil ([&] { return end.getX() == SourcePageRig::markerXFor (view, 0.5); }));
    EXPECT_TRUE (pumpUntil ([&] { return page.getEndTimeLabel().getText() == "00:00:50"; }));

    EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-cue-source-page").existsAsFile());
}
