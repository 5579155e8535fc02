// The real program while one of its prompts waits: a file chooser held open (as a user takes
// their time in it, the program's messages dispatched meanwhile) while the show goes on. The
// program runs on the AddressSanitizer core where the build has that copy, so that a deleted
// page touched when the chooser returns ends the run with a report.
#include <gtest/gtest.h>

#include "app/CommandTable.h"
#include "app/UiComponent.h"
#include "cues/AudioCue.h"
#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/JackServer.h"
#include "rig/RealPointer.h"
#include "rig/TestAppContext.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramWait.h"
#include "smoke/app/SanitizedProgramRun.h"
#include "storage/StoredFileWriter.h"

using velunor::test::TestPortClient;

namespace
{
    /** A show whose list "Show" holds group 1, a cue-list cue that arms "Show" itself, and group
        2 with an audio cue "Tone Cue" that has no file yet; a second list "Other". */
    void writeArmListShow (const juce::File& file)
    {
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        UiComponent content (model.get());
        auto& lists = *model->getCueListManager();
        auto* show = lists.addCueList();
        show->setName ("Show");
        auto* other = lists.addCueList();
        other->setName ("Other");

        auto* armGroup = new CueGroup();
        armGroup->setCueNumber ("1");
        armGroup->setName ("Arm Show");
        show->insertCue (armGroup, -1, false);
        auto* arm = new CueControlCue();
        arm->setControlAction (CueControlCue::armList);
        arm->setExternalListId (show->getUid());
        armGroup->insertCue (arm, -1, false);

        auto* toneGroup = new CueGroup();
        toneGroup->setCueNumber ("2");
        toneGroup->setName ("Sound");
        show->insertCue (toneGroup, -1, false);
        auto* tone = new AudioCue();
        tone->setName ("Tone Cue");
        toneGroup->insertCue (tone, -1, false);

        juce::ValueTree root (Project::projectFileType);
        model->getProjectManager()->getProject().writeState (root);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }

    /** A second of a 440 Hz tone as a WAV file. */
    bool writePromptsTestTone (const juce::File& file)
    {
        juce::AudioBuffer<float> tone (1, 48000);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));

        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    struct PromptsProgram
    {
        juce::var state (const juce::String& id)
        {
            return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
        }

        juce::String text (const juce::String& id)   { return state (id)["text"].toString(); }
        bool showing (const juce::String& id)        { return (bool) state (id)["showing"]; }

        juce::Rectangle<int> screenBounds (const juce::String& id)
        {
            const auto parts = juce::StringArray::fromTokens (state (id)["screen-bounds"].toString(), " ", {});
            return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue())
                                     : juce::Rectangle<int>();
        }

        bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
        {
            return velunor::test::waitForProgram (condition, timeoutMs);
        }

        bool command (juce::CommandID id)
        {
            return (bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", juce::String::toHexString ((int) id) } }))["success"];
        }

        velunor::test::SanitizedProgramRun run;
        TestPortClient port;
    };
}

class GuiProgramPromptsOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    }
};

// The audio cue's "Audio File" chooser is open when GO fires an "Arm List" cue: the list's
// change rebuilds the cue editor, deleting the page that asked. The file chosen afterwards
// reaches the cue all the same, and the program goes on.
TEST_F (GuiProgramPromptsOnJack, AFileChosenForAnAudioCueWhileAnArmListCueFiresReachesTheCue)
{
    PromptsProgram program;
    const auto show = program.run.home.getChildFile ("shows/Arm List.rack2");
    writeArmListShow (show);
    const auto tone = program.run.home.getChildFile ("Audio/Tone.wav");
    tone.getParentDirectory().createDirectory();
    ASSERT_TRUE (writePromptsTestTone (tone));

    ASSERT_TRUE (program.run.start (program.port)) << program.run.output().loadFileAsString();
    ASSERT_TRUE ((bool) program.port.send ("LoadProject", TestPortClient::args ({ { "projectPath", show.getFullPathName() } }), 60000)["success"]);

    // The live view shows the list "Show"; the audio cue's row clicked opens its pages.
    ASSERT_TRUE (program.command (CommandIDs::viewLiveCueList));
    ASSERT_TRUE (program.waitUntil ([&] { return program.showing ("comboList"); }));
    ASSERT_TRUE ((bool) program.port.send ("key-press", TestPortClient::args ({ { "key", "cursor down" }, { "component-id", "comboList" } }))["success"]);
    ASSERT_TRUE (program.waitUntil ([&] { return program.showing ("cue-row-Tone Cue"); })) << program.text ("comboList");
    ASSERT_TRUE (velunor::test::clickPointerAt (program.screenBounds ("cue-row-Tone Cue").getCentre()));
    ASSERT_TRUE (program.waitUntil ([&] { return program.showing ("audio-cue-file-button"); }));
    EXPECT_EQ (program.text ("audio-cue-file-path"), "No Audio File Selected");

    // The show's first list starts armed: "Armed" off, so that the cue can arm it again.
    if ((bool) program.state ("armButton")["toggled"])
    {
        ASSERT_TRUE ((bool) program.port.send ("click-component", TestPortClient::args ({ { "component-id", "armButton" } }))["success"]);
        ASSERT_TRUE (program.waitUntil ([&] { return ! (bool) program.state ("armButton")["toggled"]; }));
        ASSERT_TRUE (program.waitUntil ([&] { return program.showing ("audio-cue-file-button"); }));
    }

    // "Audio File": the chooser waits.
    ASSERT_TRUE ((bool) program.port.send ("ChooseFile", TestPortClient::args ({ { "path", tone.getFullPathName() }, { "hold", true } }))["success"]);
    ASSERT_TRUE ((bool) program.port.send ("click-component", TestPortClient::args ({ { "component-id", "audio-cue-file-button" } }))["success"]);
    ASSERT_TRUE (program.waitUntil ([&] { return (bool) program.port.send ("ChooseFile")["waiting"]; }));

    // GO fires group 1, whose cue arms the list: its change rebuilds the cue editor. The list's
    // change message goes out before the cue-list manager's, which turns "Armed" on.
    ASSERT_TRUE ((bool) program.port.send ("click-component", TestPortClient::args ({ { "component-id", "goButton" } }))["success"]);
    ASSERT_TRUE (program.waitUntil ([&] { return (bool) program.state ("armButton")["toggled"]; }));
    EXPECT_EQ (program.text ("active-cue-label"), "1");
    ASSERT_TRUE ((bool) program.port.send ("ChooseFile")["waiting"]) << "the chooser still waits";

    // The file is chosen: it reaches the cue, and the rebuilt page shows it.
    EXPECT_TRUE ((bool) program.port.send ("ChooseFile", TestPortClient::args ({ { "release", true } }))["released"]);
    EXPECT_TRUE (program.waitUntil ([&] { return program.text ("audio-cue-file-path") == tone.getFullPathName(); }))
        << program.text ("audio-cue-file-path");
    EXPECT_TRUE (program.waitUntil ([&] { return program.showing ("cue-row-Tone"); })) << "the cue takes its file's name";

    EXPECT_TRUE (program.command (CommandIDs::exitApplication));
    EXPECT_EQ (program.run.waitForExit (60000), 0) << program.run.output().loadFileAsString();
}
