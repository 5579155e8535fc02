// The audio and MIDI options pages on the rig's JACK server (dummy backend, 48 kHz, 8 in, 8 out):
// the device page's status, the channel tables (switching, labels, virtual rows, default labels,
// setup files), the thread options while audio runs and the timecode reader's input.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "control/LTCreader.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "ui/options/AdvancedOptions.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/TimeCodeInputTab.h"

using velunor::test::JackServer;
using velunor::test::pumpUntil;
using velunor::test::ScriptedPrompts;

namespace
{
    /** The model root on the test's JACK server, audio running, all 8 inputs and outputs on. */
    struct OptionsJackRig
    {
        // The order matters: the JACK server has to run before the model's core opens a device on
        // it, and audio starts after the settings are loaded. EXPECT_TRUE reports a server that
        // did not start but lets construction go on, so each test asserts isReady() before it
        // relies on the device.
        OptionsJackRig()
        {
            juce::String error;
            EXPECT_TRUE (JackServer::ensureRunning (error)) << error;
            model = new DataModule (velunor::test::TestAppContext::make());
            auto& c = core();
            // The load is handed over as a callable so that the helper can run it again;
            // startAudio() stays outside and runs once.
            JackServer::retryWhileBusy (c, [&c] { c.loadAudioMidiSettings(); });
            c.startAudio();
        }

        /** The device is JACK's with 8 active channels a side, and the core has seen it. */
        bool isReady()
        {
            // The conditions short-circuit from cheap to slow: without a device or with another
            // device type the answer is false at once. Otherwise up to 10 seconds are allowed for
            // the active channels, channel counts and label counts to reach 8 on both sides. The
            // posted messages are pumped last, so work queued by those changes is done before a
            // test builds its page.
            auto& c = core();
            return c.getCurrentAudioDevice() != nullptr && c.getCurrentAudioDeviceType() == "JACK"
                && pumpUntil ([&c] { return c.getNumActiveInputChannels (false) == 8 && c.getNumActiveOutputChannels (false) == 8
                                         && c.getNumInputChannels() == 8 && c.getNumOutputChannels() == 8
                                         && c.getNumInputLabels() == 8 && c.getNumOutputLabels() == 8; }, 10000)
                && velunor::test::pumpPostedMessages();
        }

        // The reference is into the model, so it is good for as long as the rig holds the model.
        AudioCore& core() const   { return *model->getAudioCore(); }

        // This reference keeps the model alive for the length of the test; pages built after the
        // rig are destroyed before it, while the core they refer to still exists.
        DataModule::Ptr model;
    };

    // Builds a left-button event at a fixed point, with the target as both the event component and
    // the original one, so that a mouse handler can be called directly. The click count is for
    // handlers that tell clicks apart: 1 for a press, 2 for a double click. The last argument says
    // that the mouse was not dragged.
    juce::MouseEvent optionsJackMouseEvent (juce::Component& target, int numberOfClicks)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                 juce::Time::getCurrentTime(), numberOfClicks, false);
    }

    // The indices come out in ascending order, so the result can be compared directly with a
    // literal array: inputs 0, 4 and 6 on gives { 0, 4, 6 }.
    juce::Array<int> optionsJackActiveInputs (const AudioCore& core)
    {
        juce::Array<int> active;

        for (int i = 0; i < core.getNumInputChannels(); ++i)
            if (core.isInputChannelActive (i))
                active.add (i);

        return active;
    }

    // triggerClick() posts the click instead of running it, so the messages are pumped before
    // returning and the button's handler has run by then. An ASSERT in this helper ends the
    // helper, not the test that called it; the failure is still recorded there.
    void optionsJackClick (AudioChannelOptionsComp& page, const juce::String& name)
    {
        auto* button = page.findButton (name);
        ASSERT_NE (button, nullptr) << name;
        button->triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }

    /** The "IOdeviceProperties" block of a channel-setup file without its required counts, which
        follow the audio core's own counting rule: the device type and names and the channel
        sets. */
    std::unique_ptr<juce::XmlElement> optionsJackDeviceBlock (const juce::File& file)
    {
        // parseXML() gives null for text that is not well formed, and a file with another root tag
        // or without the block gives null too. Callers therefore assert the result before using
        // it.
        auto xml = juce::parseXML (file);

        if (xml == nullptr || ! xml->hasTagName ("AudioChannels") || xml->getChildByName ("IOdeviceProperties") == nullptr)
            return nullptr;

        // The child belongs to the parsed document, which is deleted when this function returns,
        // so the block is copied before its attributes are removed.
        auto block = std::make_unique<juce::XmlElement> (*xml->getChildByName ("IOdeviceProperties"));
        block->removeAttribute ("RequiredInputs");
        block->removeAttribute ("RequiredOutputs");
        return block;
    }
}

//==============================================================================
TEST (AudioMidiOptionsJack, TheDevicePageShowsWhatJackReportsAndNoDeviceWithoutRateAndBuffer)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady()) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    auto& core = rig.core();

    AudioHardwareOptionsComp page (core, *rig.model);
    // A component has no size until it is given one, and its layout runs on that call; the panel
    // position checked below is read after it.
    page.setSize (676, 620);

    ASSERT_NE (page.getDeviceTypeBox(), nullptr) << "JACK and ALSA";
    EXPECT_EQ (page.getDeviceTypeBox()->getText(), "JACK");
    EXPECT_EQ (page.getSettingsPanel()->getY(), 62);
    auto& panel = *page.getSettingsPanel();
    // The status is waited for first, because the labels and boxes after it are read once, without
    // waiting.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getStatusLabel().getText() == "Audio Device is active"; }));

    auto* device = core.getCurrentAudioDevice();
    EXPECT_EQ (panel.getChannelCountLabel().getText(), "8 outputs available, 8 activated\n8 inputs available, 8 activated");
    // The expected text is worked out from the device's own latencies, since they depend on the
    // running server. Samples times 1000 over the rate gives milliseconds with two decimals: 1024
    // samples at 48 kHz would read 21.33 ms.
    EXPECT_EQ (panel.getLatencyLabel().getText(),
               "Inputs > Velunor: " + juce::String (device->getInputLatencyInSamples() * 1000.0 / JackServer::sampleRate, 2)
                   + " ms\nVelunor > Outputs: " + juce::String (device->getOutputLatencyInSamples() * 1000.0 / JackServer::sampleRate, 2) + " ms");
    ASSERT_NE (panel.getBufferSizeBox(), nullptr);
    // The item ids of these two boxes are the values themselves, the buffer size in samples and
    // the rate in Hz, so the selected id can be compared without parsing the item's text.
    EXPECT_EQ (panel.getBufferSizeBox()->getSelectedId(), JackServer::getBlockSize());
    EXPECT_EQ (panel.getSampleRateBox()->getSelectedId(), (int) JackServer::sampleRate);
    ASSERT_NE (panel.getInputBox(), nullptr) << "JACK lists inputs and outputs apart";
    EXPECT_EQ (panel.getOutputBox()->getText(), device->getName());

    // "<< none >>": no device, and neither rate nor buffer boxes.
    panel.getOutputBox()->setSelectedId (-1, juce::sendNotificationSync);
    // Choosing no output may already have moved the input box to none, so it is set only if it
    // still names a device. The synchronous notification runs the box's handler before the call
    // returns.
    if (panel.getInputBox()->getSelectedId() != -1)
        panel.getInputBox()->setSelectedId (-1, juce::sendNotificationSync);

    // From here on the local device pointer must not be used: the core has let its device go.
    ASSERT_TRUE (pumpUntil ([&] { return core.getCurrentAudioDevice() == nullptr && panel.getStatusLabel().getText() == "No Audio Device"; }));
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);
    EXPECT_EQ (panel.getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel.getChannelCountLabel().getText(), "");
    // Going without a device is a normal choice, so no message box or other prompt may have been
    // asked for.
    EXPECT_TRUE (ScriptedPrompts::current().getRequests().empty());
}

// "Play Test Tone" plays the audio core's own tone: a second of 440 Hz at half scale on the
// outputs, its buffer made before and released after on the message thread (TestTonePlayer),
// never in the device callback.
TEST (AudioMidiOptionsJack, PlayTestTonePlaysTheCoresToneOnTheOutputsAndReleasesItOnTheMessageThread)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady()) << velunor::test::CapturingLogger::current().getLines().joinIntoString ("\n");
    auto& core = rig.core();
    auto& tone = core.getGraphProcessor().getTestTone();
    // The graph is given up to 10 seconds to become ready, so that a missing tone later is not
    // down to a graph still being built.
    ASSERT_TRUE (pumpUntil ([&] { return core.getProcessingGraph().isGraphReady(); }, 10000));

    velunor::test::JackToneClient listener ("velunor-test-tone", 0.0, 0.0f, 60.0);
    ASSERT_TRUE (listener.isOpen()) << listener.getError();
    ASSERT_TRUE (listener.connectToProgram());

    AudioHardwareOptionsComp page (core, *rig.model);
    auto* button = page.getSettingsPanel()->getTestButton();
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->isEnabled());

    // Recording starts before the click, so the beginning of the tone is caught as well.
    listener.startRecording();
    button->triggerClick();
    // Seeing the buffer held first gives the later wait its meaning: without it, "not playing and
    // no buffer" would also be true before the tone had started.
    ASSERT_TRUE (pumpUntil ([&] { return tone.holdsTone(); }));

    // The tone comes back from both outputs; then it ends and its buffer is let go.
    const auto peakOf = [&listener] (int port)
    {
        // Each call scans the recording from its start again, so calls made while it grows take in
        // the newly recorded samples. Absolute values let the negative half of the wave count too.
        float peak = 0.0f;
        const auto& recorded = listener.getRecorded (port);
        for (int i = 0; i < listener.getNumRecorded(); ++i)
            peak = juce::jmax (peak, std::abs (recorded[(size_t) i]));
        return peak;
    };

    // At 48 kHz one period of 440 Hz is about 109 samples, so some sample lies very close to the
    // 0.5 crest. The bound of 0.45 leaves room below that and still fails for silence or a clearly
    // weaker tone.
    EXPECT_TRUE (pumpUntil ([&] { return peakOf (0) > 0.45f && peakOf (1) > 0.45f; }, 10000)) << peakOf (0) << " " << peakOf (1);
    EXPECT_TRUE (pumpUntil ([&] { return ! tone.isPlaying() && ! tone.holdsTone(); }, 10000));
    // The small excess over 0.5 allows for float rounding. A tone mixed in twice would peak near
    // 1.0 and fail here.
    EXPECT_LE (peakOf (0), 0.5001f);
}

TEST (AudioMidiOptionsJack, UseClicksSwitchTheSelectedRowsOrOneRowAndKeepTheSelection)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady());
    auto& core = rig.core();
    AudioChannelOptionsComp page (core);
    page.setSize (676, 620);
    auto& inputs = page.getInputList();
    auto& model = inputs.getChannelModel();
    // The names are read from the device itself, so the check of the device label column does not
    // depend on how JACK names its ports.
    const auto deviceNames = core.getCurrentAudioDevice()->getInputChannelNames();

    EXPECT_EQ (inputs.getNumRows(), 8);
    EXPECT_EQ (page.getOutputList().getNumRows(), 8);
    EXPECT_EQ (model.getDeviceLabelText (0), deviceNames[0]);
    EXPECT_EQ (optionsJackActiveInputs (core), juce::Array<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 }));

    // The range includes both ends: rows 1, 2 and 3 are selected, while rows 5 and 6 stay outside
    // for the cases below.
    inputs.selectRangeOfRows (1, 3);
    const auto selection = inputs.getSelectedRows();
    ASSERT_EQ (selection.size(), 3);

    // The cases build on each other and must keep their order. From all eight on, a click on
    // selected row 2 turns 1, 2 and 3 off and leaves 0, 4, 5, 6, 7. Row 5 then goes off alone,
    // leaving 0, 4, 6, 7. A click on row 1 brings 1 to 3 back, and the two label columns leave
    // that set as it is.
    struct Case { int row, column; juce::Array<int> active; const char* what; };
    const Case cases[] {
        { 2, 1, { 0, 4, 5, 6, 7 },          "a selected row: all selected rows off" },
        { 5, 1, { 0, 4, 6, 7 },             "another row: that row alone" },
        { 1, 1, { 0, 1, 2, 3, 4, 6, 7 },    "a selected row again: all selected rows on" },
        { 6, 2, { 0, 1, 2, 3, 4, 6, 7 },    "the user label column switches nothing" },
        { 6, 3, { 0, 1, 2, 3, 4, 6, 7 },    "nor the device label column" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model.cellClicked (c.row, c.column, optionsJackMouseEvent (inputs, 1));
        // The active set is polled while messages are pumped, since the switch need not have
        // reached the device when cellClicked() returns.
        EXPECT_TRUE (pumpUntil ([&] { return optionsJackActiveInputs (core) == c.active; })) << optionsJackActiveInputs (core).size();
        EXPECT_EQ (inputs.getSelectedRows(), selection);
    }

    // The "Use" cell takes a press itself: the selection stays, all its rows switch.
    auto* useCell = inputs.getCellComponent (AudioChannelSelectionList::useColumn, 3);
    // Row 3 is part of the selection and on at this point, so a press on its cell takes 1, 2 and 3
    // off together: 0, 1, 2, 3, 4, 6, 7 becomes 0, 4, 6, 7.
    ASSERT_NE (useCell, nullptr);
    useCell->mouseDown (optionsJackMouseEvent (*useCell, 1));
    EXPECT_TRUE (pumpUntil ([&] { return optionsJackActiveInputs (core) == juce::Array<int> ({ 0, 4, 6, 7 }); }));
    EXPECT_EQ (inputs.getSelectedRows(), selection);

    // "Enable All" and "Enable Selected" switch the device channels on again.
    optionsJackClick (page, "btnEnableSelected");
    // Input 5 is off and not selected, so it stays off here. It comes back with "Enable All" in
    // the next step, which is what tells the two buttons apart.
    EXPECT_TRUE (pumpUntil ([&] { return optionsJackActiveInputs (core) == juce::Array<int> ({ 0, 1, 2, 3, 4, 6, 7 }); }));
    optionsJackClick (page, "btnEnableAllInputs");
    EXPECT_TRUE (pumpUntil ([&] { return optionsJackActiveInputs (core).size() == 8; }));

    // A double click on a user label edits it; the text becomes the channel's label.
    auto* label = dynamic_cast<juce::Label*> (inputs.getCellComponent (AudioChannelSelectionList::userLabelColumn, 0));
    // The cast gives null if the cell holds another kind of component, hence the assertion before
    // the label is used.
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), core.getChannelDisplayName (0, true));
    // Label declares its mouse handlers protected while Component has them public. Calling through
    // the base class gets past that, and the virtual call still runs the label's own handler.
    static_cast<juce::Component*> (label)->mouseDoubleClick (optionsJackMouseEvent (*label, 2));
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("Kick", false);
    // False means that the typed text is not discarded: the editor closes and its content is taken
    // over, as when the user finishes editing. The core can therefore be asked for the label on
    // the next line.
    label->hideEditor (false);
    EXPECT_EQ (core.getInputChannelLabel (0), "Kick");
    EXPECT_EQ (core.getChannelDisplayName (0, true), "Kick");
}

TEST (AudioMidiOptionsJack, VirtualRowsAreAddedRemovedAndCleared)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady());
    auto& core = rig.core();
    AudioChannelOptionsComp page (core);
    page.setSize (676, 620);

    // The same steps run for inputs and outputs; the list is held by reference so that each case
    // looks at the page's live table.
    struct Case { const char* add; const char* remove; const char* clear; AudioChannelSelectionList& list; };
    const Case cases[] {
        { "btnAddVirtualInput", "btnRemoveVirtualIn", "btnClearVirtualIn", page.getInputList() },
        { "btnAddVirtualOut", "btnRemoveVirtualOut", "btnClearVirtualOut", page.getOutputList() },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.add);
        auto& list = c.list;
        optionsJackClick (page, c.add);
        optionsJackClick (page, c.add);
        // Each click adds one row after the 8 device channels, so two clicks give 10. Row indices
        // start at 0 and the names at 1, hence "Virtual 9" for row 8.
        ASSERT_TRUE (pumpUntil ([&] { return list.getNumRows() == 10; })) << list.getNumRows();
        EXPECT_EQ (list.getChannelModel().getDeviceLabelText (8), "Virtual 9");
        EXPECT_EQ (list.getChannelModel().getDeviceLabelText (9), "Virtual 10");

        optionsJackClick (page, c.remove);
        // Remove takes a single row, 10 to 9, and leaves one for the clear button, which brings
        // the table back to 8.
        EXPECT_TRUE (pumpUntil ([&] { return list.getNumRows() == 9; }));
        optionsJackClick (page, c.clear);
        EXPECT_TRUE (pumpUntil ([&] { return list.getNumRows() == 8; }));

        // None left: nothing happens.
        optionsJackClick (page, c.remove);
        // An unwanted change cannot be waited for, so the queue is pumped once more before the row
        // count is read.
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (list.getNumRows(), 8);
        // The core's own count is compared besides the table's rows, so a row that vanished from
        // view but stayed in the core would show.
        EXPECT_EQ (list.isInputSide() ? core.getNumVirtualInputChannels() : core.getNumVirtualOutputChannels(), 0);
    }
}

TEST (AudioMidiOptionsJack, DefaultLabelsAndChannelSetupFilesRoundTripAndABadFileChangesNothing)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady());
    auto& core = rig.core();
    auto& prompts = ScriptedPrompts::current();
    AudioChannelOptionsComp page (core);
    page.setSize (676, 620);

    // Default labels: saved, changed, loaded back.
    core.setInputChannelName (0, "Kick");
    core.setOutputChannelName (1, "Main R");
    optionsJackClick (page, "SaveDefaultButton");
    EXPECT_TRUE (velunor::test::TestEnvironment::getAppDataFolder().getChildFile ("DefaultAudioLabels.xml").existsAsFile());
    core.setInputChannelName (0, "Snare");
    // One label is replaced by another text and one is emptied, so the restore has to both
    // overwrite a label and fill in a missing one.
    core.setOutputChannelName (1, {});
    optionsJackClick (page, "RestoreDefaultButton");
    EXPECT_EQ (core.getInputChannelLabel (0), "Kick");
    EXPECT_EQ (core.getOutputChannelLabel (1), "Main R");

    // A setup saved under a name without extension gets ".xml"; loaded after changes, it brings
    // back an equal block.
    core.setInputChannelActive (5, false);
    // The channel must really be off before the setup is saved, since the file is expected to
    // bring that state back.
    ASSERT_TRUE (pumpUntil ([&] { return ! core.isInputChannelActive (5); }));

    const auto folder = velunor::test::TestEnvironment::getScratchFolder();
    // The answer is queued before the click, because the file chooser is asked for while the click
    // is handled.
    prompts.expectFile (ModalPrompts::Kind::saveFile, folder.getChildFile ("stage setup"));
    optionsJackClick (page, "saveChannelsButton");
    const auto saved = folder.getChildFile ("stage setup.xml");
    ASSERT_TRUE (saved.existsAsFile());
    // This block, with input 5 off and label 0 as "Kick", is the reference for the later
    // comparisons in this test.
    const auto block = optionsJackDeviceBlock (saved);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (prompts.getRequests().back().title, "Save Audio Channels Settings");
    EXPECT_EQ (prompts.getRequests().back().filePatterns, "*.xml");

    core.setInputChannelName (0, "Changed");
    core.setInputChannelActive (5, true);
    // Waiting until input 5 is on again makes the next wait meaningful: it can go off after this
    // only through the loaded file.
    ASSERT_TRUE (pumpUntil ([&] { return core.isInputChannelActive (5); }));

    prompts.expectFile (ModalPrompts::Kind::openFile, saved);
    optionsJackClick (page, "loadChannelsButton");
    ASSERT_TRUE (pumpUntil ([&] { return ! core.isInputChannelActive (5); }));

    const auto again = folder.getChildFile ("again.xml");
    // The core's present state is written out and read back through the same helper, so both sides
    // of the comparison have been through the same export.
    ASSERT_TRUE (core.exportIODeviceProperties (again));
    const auto reloaded = optionsJackDeviceBlock (again);
    ASSERT_NE (reloaded, nullptr);
    // True ignores the order of the attributes; their names and values and the child elements
    // still have to match.
    EXPECT_TRUE (reloaded->isEquivalentTo (block.get(), true)) << reloaded->toString() << "\n" << block->toString();

    // A file that is no XML, and one of another kind: the message, nothing changed.
    const auto corrupt = folder.getChildFile ("corrupt.xml");
    const auto foreign = folder.getChildFile ("foreign.xml");
    // The first text breaks off inside a tag and cannot be parsed. The second is well-formed XML
    // with a different root, so it gets past the parser and has to be turned down for its content.
    ASSERT_TRUE (corrupt.replaceWithText ("<AudioChannels><IOdeviceProperties"));
    ASSERT_TRUE (foreign.replaceWithText ("<KeyMappings/>"));

    for (const auto& file : { corrupt, foreign })
    {
        SCOPED_TRACE (file.getFileName());
        // The count is taken anew for each file, so exactly one message per bad file is required,
        // whatever was shown before.
        const auto messages = prompts.countOf (ModalPrompts::Kind::message);
        prompts.expectFile (ModalPrompts::Kind::openFile, file);
        optionsJackClick (page, "loadChannelsButton");
        EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), messages + 1);

        ASSERT_TRUE (core.exportIODeviceProperties (again));
        const auto after = optionsJackDeviceBlock (again);
        ASSERT_NE (after, nullptr);
        // The export is compared with the block saved earlier, not merely with the state before
        // this file, so a change left by the first bad file would still show in the second round.
        EXPECT_TRUE (after->isEquivalentTo (block.get(), true));
        EXPECT_EQ (page.getInputList().getNumRows(), 8);
    }

    // Cancelled choosers do nothing.
    prompts.expect (ModalPrompts::Kind::saveFile, {});
    optionsJackClick (page, "saveChannelsButton");
    prompts.expect (ModalPrompts::Kind::openFile, {});
    optionsJackClick (page, "loadChannelsButton");
    // An empty answer stands for a cancelled chooser. None left over means that both buttons did
    // ask for a file, so the cancelled paths were really taken.
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (AudioMidiOptionsJack, TheThreadSliderCountsTheDeviceThreadAndAppliesWhileAudioRuns)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady());
    auto& core = rig.core();
    ASSERT_TRUE (core.isProcessingRunning());

    core.setNumberOfThreads (3);
    AdvancedOptions options (*rig.model);
    // The slider shows one more than the core's number, as it counts the device thread too: 3 in
    // the core reads 4, slider 1 means 0, and slider 3 means 2.
    EXPECT_EQ (options.getThreadSlider().getValue(), 4.0);

    options.getThreadSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (core.getNumberOfThreads(), 0);
    // The fallback of -1 tells a missing setting from a stored 0, so this passes only if the value
    // was written.
    EXPECT_EQ (velunor::test::TestAppContext::settings().getIntValue (SettingsKeys::numberOfThreads, -1), 0);

    options.getThreadSlider().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (core.getNumberOfThreads(), 2);
    // The thread count was changed twice without stopping audio, so both the core's processing and
    // the device must still be running.
    EXPECT_TRUE (core.isProcessingRunning());
    EXPECT_TRUE (core.getCurrentAudioDevice()->isPlaying());
}

TEST (AudioMidiOptionsJack, TheTimecodePageShowsTheReadersInputAndAChoiceChangesTheRouterAtOnce)
{
    OptionsJackRig rig;
    ASSERT_TRUE (rig.isReady());
    auto& router = rig.core().getRouter();
    const auto input = AudioEngine::Router::hardwareInputNodeId;
    // The connection is made before the page exists, so the page has to read it from the router
    // when it is built. Channels count from 0: this is hardware input 3 into the reader's single
    // channel.
    ASSERT_TRUE (router.addConnection (input, LTCreader::processorId, 2, 0, true));

    TimeCodeInputTab tab (*rig.model);
    tab.setSize (676, 620);
    auto& rows = tab.getPatchComponent().getInputs();
    ASSERT_EQ (rows.getNumChannelRows(), 1);
    // Both texts are lambdas so that they are read afresh at each check, also after the choice has
    // changed the connection.
    const auto shownText = [&] { return rows.getChannelRow (0)->getText(); };
    const auto connectionText = [&]
    {
        return "01 - " + AudioEngine::RoutingMenus (router).getInputConnectionText (LTCreader::processorId, 0, true, nullptr);
    };
    EXPECT_EQ (shownText(), connectionText());
    // The comparison above would also hold if both texts said that nothing was connected; this
    // rules that out.
    EXPECT_NE (shownText(), "01 - Not Connected");

    // Input 6 in its place, through the row's menu.
    ScriptedPrompts::current().expectMenuItem ((router.getNodeIndex (input) + 1) * 65536 + 5);
    // The menu item queued above carries its node and channel in one id: the node index plus one,
    // times 65536, plus the channel from 0. For node index 0 and channel 5 that is 65541. The
    // added one keeps the first id away from 0, which JUCE menus return when nothing was chosen.
    rows.showChannelMenu (0);
    // The router is asked straight after the call, without pumping, so the change must be complete
    // when showChannelMenu() returns. The old input has to be gone as well, as the choice replaces
    // it; the row's text may follow later and is waited for.
    EXPECT_TRUE (router.isConnected (input, 5, LTCreader::processorId, 0));
    EXPECT_FALSE (router.isConnected (input, 2, LTCreader::processorId, 0));
    EXPECT_TRUE (pumpUntil ([&] { return shownText() == connectionText(); }));
}
