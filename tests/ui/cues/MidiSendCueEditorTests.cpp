// The "Send Midi Message" page on a MIDI send cue of a real model, shown on the test display: the
// raw hexadecimal field, Learn from a MIDI input of the test port layer, the output menu and its
// label, the bank editor, and a fired cue's bytes reaching a test output port.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiOutputDevice.h"
#include "control/MidiOutputDeviceList.h"
#include "cues/CueList.h"
#include "cues/MidiSendCue.h"
#include "engine/AudioCore.h"
#include "rig/ChangeCounter.h"
#include "rig/MidiMessageHelpers.h"
#include "rig/RealKeyboard.h"
#include "rig/RealPointer.h"
#include "control/TestMidiPorts.h"
#include "rig/ScriptedPrompts.h"
#include "ui/cues/SendPagesTestRig.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/cues/MidiSendCueEditor.h"
#include "ui/cues/PatchBankEditor.h"

using namespace velunor::test;

namespace
{
    /** A MIDI send cue of the rig's list, a MIDI handler on the model's router over test ports
        (the input "Keys" and the output "Synth"), and the cue's page once opened. */
    struct MidiSendPageRig : SendPagesRig
    {
        MidiSendPageRig()
        {
            midi.createDefaultDevices();
        }

        ~MidiSendPageRig()
        {
            shown.reset();
            page.reset();
        }

        /** Makes the page on the cue, as the editor does, and shows it. */
        MidiSendCueEditor& open()
        {
            page.emplace (cue, *model);
            page->setMidiSource (&midi);
            show (*page);
            return *page;
        }

        std::shared_ptr<MidiOutputDevice> synth() const   { return midi.getOutputDeviceList().getDevice (0); }

        /** Fires the cue's action and returns what reached the output port "Synth" after the
            device's next block, once expected messages are there. */
        std::vector<std::vector<juce::uint8>> fireAndReadSynth (size_t expected)
        {
            cue->tickAction (nullptr, model.get());
            juce::AudioBuffer<float> audio (0, 256);
            juce::MidiBuffer buffer;
            buffer.ensureSize (1024);
            synth()->processBlock (audio, buffer);

            std::vector<std::vector<juce::uint8>> written;

            if (ports->waitForWritten ("Synth", expected))
                for (const auto& w : ports->getWritten ("Synth"))
                    written.push_back (w.bytes);

            return written;
        }

        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray { "Synth" });
        MidiHandler midi { model->getAudioCore()->getRouter(), ports };
        MidiSendCue* cue = add<MidiSendCue>();
        std::optional<MidiSendCueEditor> page;
    };
}

TEST (GuiMidiSendCueEditor, AStandardMessageEditedInTheMessageEditorReachesTheCueAndTheOutput)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    MidiSendPageRig rig;
    rig.cue->setOutputId (rig.synth()->getDeviceId());
    auto& page = rig.open();
    sendPagesSettle();

    // A new cue opens in the default format with the message editor.
    EXPECT_EQ (rig.cue->getMessageFormat(), MidiSendCue::standardMessage);
    EXPECT_EQ (sendPagesChild<juce::ComboBox> (page, "comboCommandType").getText(), "Standard Midi Message");
    auto& editor = sendPagesChildOfType<MidiMessageEditor> (page);
    ASSERT_TRUE (editor.isVisible());

    const auto clickOn = [&editor] (const char* name)
    {
        auto& button = sendPagesChild<juce::Button> (editor, name);
        return clickPointerAt (button.getScreenBounds().getCentre());
    };

    // A slider's number typed into its text box with the real keyboard, then Return.
    const auto typeInto = [&editor] (const char* sliderName, const juce::String& number)
    {
        auto& box = sendPagesChildOfType<juce::Label> (sendPagesChild<juce::Slider> (editor, sliderName));
        return clickPointerAt (box.getScreenBounds().getCentre())
            && pumpUntil ([&box] { return box.getCurrentTextEditor() != nullptr; })
            && focusForRealKeys (*box.getCurrentTextEditor())
            && pressRealKey (*box.getCurrentTextEditor(), "ctrl+a")
            && typeRealKeys (*box.getCurrentTextEditor(), number)
            && pressRealKey (*box.getCurrentTextEditor(), "Return");
    };

    using Bytes = std::vector<juce::uint8>;

    struct Step { const char* what; std::function<bool()> edit; Bytes held; bool fire; };
    const Step steps[] = {
        { "\"Controller\" clicked",        [&] { return clickOn ("msgTypeController"); },    { 0xb0, 0x00, 0x00 }, false },
        { "controller number 7 typed",      [&] { return typeInto ("msgNumberSlider", "7"); }, { 0xb0, 0x07, 0x00 }, false },
        { "value 99 typed",                 [&] { return typeInto ("msgValueSlider", "99"); }, { 0xb0, 0x07, 0x63 }, true },
        { "channel 3 chosen",               [&] { sendPagesChild<juce::ComboBox> (editor, "comboCh").setSelectedId (3, juce::sendNotificationSync);
                                                  return true; },                            { 0xb2, 0x07, 0x63 }, true },
        { "\"Note On\" clicked",           [&] { return clickOn ("msgTypeNoteOn"); },        { 0x92, 0x07, 0x63 }, false },
        { "velocity 100 typed",             [&] { return typeInto ("msgValueSlider", "100"); }, { 0x92, 0x07, 0x64 }, true },
        { "\"Note Off\" clicked while GO's change message of the cue is on its way",
          [&] { rig.cue->getCueList()->setNextCue (rig.cue);
                sendPagesChild<juce::Button> (editor, "msgTypeNoteOff").setToggleState (true, juce::sendNotificationSync);
                return true; },                                                                 { 0x82, 0x07, 0x64 }, true },
    };

    std::vector<Bytes> fired;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (step.edit());

        const auto held = [&] { return bytesOf (rig.cue->getMidiMessage()); };
        EXPECT_TRUE (pumpUntil ([&] { return held() == step.held; })) << rig.cue->getMidiDataAsHex();
        sendPagesSettle();
        EXPECT_EQ (held(), step.held) << "the page's refresh kept it";

        // Fired, the output has every message fired so far, this one last.
        if (step.fire)
        {
            fired.push_back (step.held);
            EXPECT_EQ (rig.fireAndReadSynth (fired.size()), fired);
        }
    }

    rig.shoot ("GuiMidiSendCueEditor-standard-edited");
}

TEST (GuiMidiSendCueEditor, RawTextTakesOneWellFormedMessageAndThenShowsWhatTheCueHolds)
{
    MidiSendPageRig rig;
    rig.cue->setMessageFormat (MidiSendCue::rawData);
    auto& page = rig.open();
    sendPagesSettle();

    auto& field = sendPagesChild<juce::TextEditor> (page, "midiDataEditor");
    EXPECT_TRUE (field.isVisible());
    EXPECT_FALSE (sendPagesChildOfType<MidiMessageEditor> (page).isVisible());
    EXPECT_FALSE (sendPagesChildOfType<PatchBankEditor> (page).isVisible());
    EXPECT_EQ (field.getText(), "f0 f7");
    rig.shoot ("GuiMidiSendCueEditor-raw");

    struct Case { const char* typed; const char* held; };   // held: null when refused
    const Case cases[] {
        { "F0 7E 7F 09 01 F7",  "f0 7e 7f 09 01 f7" },
        { "c0 05",              "c0 05" },
        { "f07e7f0901f7",       "f0 7e 7f 09 01 f7" },
        { "90 3C",              nullptr },
        { "7F 01",              nullptr },
        { "90 3C 40 80 3C 40",  nullptr },
    };

    auto& prompts = ScriptedPrompts::current();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto before = rig.cue->getMidiDataAsHex();
        const auto warnings = prompts.countOf (ModalPrompts::Kind::message);

        sendPagesType (field, c.typed);
        sendPagesSettle();

        const auto held = c.held != nullptr ? juce::String (c.held) : before;
        EXPECT_EQ (rig.cue->getMidiDataAsHex(), held);
        EXPECT_EQ (field.getText(), held) << "the field shows what the cue holds";
        ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), warnings + (c.held == nullptr ? 1 : 0));

        if (c.held == nullptr)
        {
            EXPECT_EQ (prompts.getRequests().back().title, "Invalid MIDI Data");
        }
    }

    // Leaving the field untouched takes nothing and warns of nothing.
    const auto warnings = prompts.countOf (ModalPrompts::Kind::message);
    field.grabKeyboardFocus();
    sendPagesChild<juce::ComboBox> (page, "comboCommandType").grabKeyboardFocus();
    sendPagesSettle();
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), warnings);
    EXPECT_EQ (rig.cue->getMidiDataAsHex(), "f0 7e 7f 09 01 f7");
}

TEST (GuiMidiSendCueEditor, LearnChoosesTheFormatByKindAndTheOutputMenuSetsTheOutput)
{
    MidiSendPageRig rig;
    auto& page = rig.open();
    auto& learn = sendPagesChild<juce::Button> (page, "learnButton");
    auto& formatBox = sendPagesChild<juce::ComboBox> (page, "comboCommandType");
    auto& output = sendPagesChild<juce::Label> (page, "labelMidiOutput");
    EXPECT_EQ (output.getText(), "No Device Selected");
    EXPECT_FALSE (sendPagesChild<juce::Button> (page, "btnManualStop").isVisible());

    // A pitch bend is no standard message: raw, its three bytes in the field.
    learn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page.isLearning(); }));
    EXPECT_EQ (learn.getButtonText(), "Listening..");
    ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::pitchWheel (3, 0x2000) }), 1);
    ASSERT_TRUE (pumpUntil ([&] { return rig.cue->getMessageFormat() == MidiSendCue::rawData; }));
    sendPagesSettle();
    EXPECT_EQ (formatBox.getText(), "Raw Midi Data (Sysex)");
    EXPECT_EQ (sendPagesChild<juce::TextEditor> (page, "midiDataEditor").getText(), "e2 00 40");
    EXPECT_EQ (learn.getButtonText(), "Learn");

    // A controller: standard, shown in the message editor.
    learn.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page.isLearning(); }));
    ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::controllerEvent (2, 7, 99) }), 1);
    ASSERT_TRUE (pumpUntil ([&] { return rig.cue->getMessageFormat() == MidiSendCue::standardMessage; }));
    sendPagesSettle();
    EXPECT_EQ (formatBox.getText(), "Standard Midi Message");
    EXPECT_TRUE (rig.cue->getMidiMessage().isControllerOfType (7));
    EXPECT_EQ (rig.cue->getMidiMessage().getChannel(), 2);
    EXPECT_FALSE (sendPagesChild<juce::TextEditor> (page, "midiDataEditor").isVisible());
    EXPECT_EQ ((int) sendPagesChild<juce::Slider> (page, "msgValueSlider").getValue(), 99);

    // The output menu: "Not Connected", the enabled outputs, then the processors that take MIDI.
    auto& prompts = ScriptedPrompts::current();
    juce::String offered;
    prompts.onMenu = [&] (const juce::PopupMenu& menu) { offered = sendPagesMenuTexts (menu); };
    prompts.expectMenuItem (rig.synth()->getDeviceId());
    page.mouseDown (sendPagesClick (output));
    sendPagesSettle();
    EXPECT_EQ (offered, "Not Connected|Synth|[Other Plugins]");
    EXPECT_EQ (rig.cue->getOutputId(), rig.synth()->getDeviceId());
    EXPECT_EQ (output.getText(), "Synth");
    rig.shoot ("GuiMidiSendCueEditor-standard");

    // Fired, the controller reaches the output.
    EXPECT_EQ (rig.fireAndReadSynth (1), (std::vector<std::vector<juce::uint8>> { { 0xb1, 0x07, 0x63 } }));

    // A dismissed menu changes nothing; "Not Connected" stores 0.
    prompts.expectMenuItem (0);
    page.mouseDown (sendPagesClick (output));
    EXPECT_EQ (rig.cue->getOutputId(), rig.synth()->getDeviceId());
    prompts.expectMenuItem (-1);
    page.mouseDown (sendPagesClick (output));
    sendPagesSettle();
    EXPECT_EQ (rig.cue->getOutputId(), 0);
    EXPECT_EQ (output.getText(), "No Device Selected");

    // An output whose node was removed.
    const auto gone = rig.synth()->getDeviceId();
    rig.cue->setOutputId (gone);
    rig.midi.removeOutputDevice (0);
    page.refresh();
    EXPECT_EQ (output.getText(), "Device Not Found");
}

TEST (GuiMidiSendCueEditor, TheBankEditorShowsProgramsFromOneAndOpeningThePageNeverWritesTheCue)
{
    // A patch change on channel 5 with program 0 stored, made before its page.
    MidiSendPageRig rig;
    auto* cue = rig.cue;
    cue->setMessageFormat (MidiSendCue::patchChange);
    cue->setMidiMessage (juce::MidiMessage::controllerEvent (5, 0, 2));
    cue->addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::controllerEvent (5, 32, 3)));
    cue->addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::programChange (5, 0)));
    sendPagesSettle();

    juce::ValueTree stored ("VNCue");
    cue->save (stored);
    ChangeCounter changes (*cue);

    auto& page = rig.open();
    sendPagesSettle();

    juce::ValueTree afterOpening ("VNCue");
    cue->save (afterOpening);
    EXPECT_TRUE (afterOpening.isEquivalentTo (stored)) << "opening the page wrote to the cue";
    EXPECT_EQ (changes.takeDispatched(), 0);

    auto& bank = sendPagesChildOfType<PatchBankEditor> (page);
    auto& msb = sendPagesChild<juce::Slider> (bank, "sliderMSB");
    auto& lsb = sendPagesChild<juce::Slider> (bank, "sliderLSB");
    auto& program = sendPagesChild<juce::Slider> (bank, "sliderPRG");
    auto& channel = sendPagesChild<juce::ComboBox> (bank, "comboCh");
    EXPECT_TRUE (bank.isVisible());
    EXPECT_EQ ((int) msb.getValue(), 2);
    EXPECT_EQ ((int) lsb.getValue(), 3);
    EXPECT_EQ ((int) program.getValue(), 1) << "program 0 is shown as 1";
    EXPECT_EQ (channel.getText(), "5");
    rig.shoot ("GuiMidiSendCueEditor-bank");

    // Program 10 as shown is the data byte 9; a new channel moves all three messages.
    program.setValue (10.0, juce::sendNotificationSync);
    ASSERT_NE (cue->getExtraMessage (1), nullptr);
    EXPECT_EQ (cue->getExtraMessage (1)->getProgramChangeNumber(), 9);
    channel.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (cue->getMidiMessage().getChannel(), 7);
    EXPECT_EQ (cue->getExtraMessage (0)->getChannel(), 7);
    EXPECT_EQ (cue->getExtraMessage (1)->getChannel(), 7);
    sendPagesSettle();
    EXPECT_EQ ((int) program.getValue(), 10);

    // Away to another format and back: the sub-bank and program start again, and the cue holds
    // what the bank editor shows.
    auto& formatBox = sendPagesChild<juce::ComboBox> (page, "comboCommandType");
    formatBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_EQ (cue->getNumExtraMessages(), 0);
    EXPECT_FALSE (bank.isVisible());
    formatBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    sendPagesSettle();
    EXPECT_TRUE (bank.isVisible());
    EXPECT_EQ ((int) lsb.getValue(), 0);
    EXPECT_EQ ((int) program.getValue(), 1);
    EXPECT_EQ ((int) msb.getValue(), 2);

    // Fired, the three messages reach the output in order.
    cue->setOutputId (rig.synth()->getDeviceId());
    EXPECT_EQ (rig.fireAndReadSynth (3),
               (std::vector<std::vector<juce::uint8>> { { 0xb6, 0x00, 0x02 }, { 0xb6, 0x20, 0x00 }, { 0xc6, 0x00 } }));
}
