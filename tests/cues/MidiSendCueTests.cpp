// MIDI send cues: the hex form, the checks that keep invalid bytes from being taken or sent,
// the stored form, and a patch change reaching a MIDI output port through the device's node
// after one block.
#include <gtest/gtest.h>

#include "control/MidiDeviceTestHelpers.h"
#include "control/MidiHandler.h"
#include "control/MidiOutputDevice.h"
#include "control/MidiOutputDeviceList.h"
#include "cues/MidiSendCue.h"
#include "engine/Router.h"
#include "rig/ChangeCounter.h"
#include "control/TestMidiPorts.h"
#include "rig/RealtimeGuard.h"
#include "rig/ScriptedPrompts.h"

using namespace velunor::test;

namespace
{
    juce::var midiSendBlock (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;

        for (auto b : bytes)
            block.append (&b, 1);   // little-endian: the low byte

        return block;
    }

    std::vector<juce::uint8> midiSendBytes (const juce::MidiMessage& m)
    {
        return midiBytesOf (m);
    }
}

TEST (MidiSendCue, ANewCueHoldsAnEmptySysExAndTheHexFormRoundTrips)
{
    MidiSendCue cue;
    EXPECT_EQ (cue.getTypeId(), 23);
    EXPECT_EQ (cue.getDefaultName(), "Send Midi Data");
    EXPECT_EQ (cue.getMessageFormat(), 0);
    EXPECT_EQ (cue.getOutputId(), 0);
    EXPECT_EQ (cue.getMidiDataAsHex(), "f0 f7");
    EXPECT_EQ (cue.getExtraMessage (0), nullptr);

    EXPECT_TRUE (cue.setMidiDataFromHex ("F0 7E 7F 06 01 F7"));
    EXPECT_EQ (cue.getMidiDataAsHex(), "f0 7e 7f 06 01 f7");
    EXPECT_TRUE (cue.setMidiDataFromHex ("b0:07:7f"));
    EXPECT_EQ (cue.getMidiDataAsHex(), "b0 07 7f");

    // One- and two-byte messages are taken as their status byte says.
    EXPECT_TRUE (cue.setMidiDataFromHex ("C0 05"));
    EXPECT_EQ (cue.getMidiDataAsHex(), "c0 05");
    EXPECT_TRUE (cue.setMidiDataFromHex ("fa"));
    EXPECT_EQ (cue.getMidiDataAsHex(), "fa");
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), 0);
}

TEST (MidiSendCue, InvalidBytesAreRefusedWithAMessageWhenTyped)
{
    struct Case { const char* hex; const char* problem; };
    const Case cases[] {
        { "07 7f 7f",             "status byte" },      // running status: no status byte first
        { "f0 7e 7f 06 01",       "F7" },               // not closed
        { "f0 7e 90 06 f7",       "status byte" },      // a status byte inside
        { "b0 07 7f 01",          "needs 3 bytes" },    // longer than the status
        { "c0 05 06",             "needs 2 bytes" },
        { "90 3c 80",             "data byte" },
        { "f7 01 02",             "F7" },
        { "90 3c",                "needs 3 bytes" },    // short of its status
        { "7f 01",                "status byte" },
        { "90 3c 40 80 3c 40",    "needs 3 bytes" },    // two messages in a row
        { "",                     "no bytes" },
    };

    auto& prompts = ScriptedPrompts::current();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hex);
        MidiSendCue cue;
        const auto before = prompts.countOf (ModalPrompts::Kind::message);
        EXPECT_FALSE (cue.setMidiDataFromHex (c.hex));
        EXPECT_EQ (cue.getMidiDataAsHex(), "f0 f7");
        ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), before + 1);
        EXPECT_EQ (prompts.getRequests().back().title, "Invalid MIDI Data");
        EXPECT_TRUE (prompts.getRequests().back().message.contains (c.problem)) << prompts.getRequests().back().message;
    }

    // The same checks guard a whole message and the extra messages.
    MidiSendCue cue;
    const juce::uint8 truncated[] { 0x90, 0x3c };
    EXPECT_FALSE (cue.setMidiMessage (juce::MidiMessage (truncated, 2)));
    EXPECT_FALSE (cue.addExtraMessage (std::make_unique<juce::MidiMessage> (truncated, 2)));
    EXPECT_EQ (cue.getNumExtraMessages(), 0);
    EXPECT_TRUE (cue.setMidiMessage (juce::MidiMessage::controllerEvent (2, 1, 3)));
    EXPECT_EQ (cue.getMidiDataAsHex(), "b1 01 03");
}

TEST (MidiSendCue, StoredFormAndRefusedStoredData)
{
    MidiSendCue cue;
    cue.setMessageFormat (MidiSendCue::patchChange);
    cue.setOutputId (64);
    cue.setMidiMessage (juce::MidiMessage::controllerEvent (3, 0, 1));
    cue.addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::controllerEvent (3, 32, 5)));
    cue.addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::programChange (3, 10)));

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    EXPECT_EQ ((int) tree["MessageFormat"], 2);
    EXPECT_EQ ((juce::int64) tree["outputId"], 64);
    ASSERT_TRUE (tree["MidiData"].isBinaryData());
    const auto extras = tree.getChildWithName ("ExtraMessages");
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1), extras);
    ASSERT_EQ (extras.getNumProperties(), 2);
    EXPECT_EQ (extras.getPropertyName (0).toString(), "Extra0");

    MidiSendCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getMessageFormat(), 2);
    EXPECT_EQ (loaded.getOutputId(), 64);
    EXPECT_EQ (loaded.getMidiDataAsHex(), "b2 00 01");
    ASSERT_EQ (loaded.getNumExtraMessages(), 2);
    EXPECT_EQ (midiSendBytes (*loaded.getExtraMessage (1)), midiSendBytes (juce::MidiMessage::programChange (3, 10)));
    EXPECT_FALSE (loaded.hasRefusedData());

    // Leaving format 2 deletes the extra messages for good.
    loaded.setMessageFormat (0);
    loaded.setMessageFormat (2);
    EXPECT_EQ (loaded.getNumExtraMessages(), 0);

    // One stored byte gives the empty SysEx; entries that are short or no block are skipped.
    auto& prompts = ScriptedPrompts::current();
    tree.setProperty ("MidiData", midiSendBlock ({ 0x90 }), nullptr);
    tree.getChildWithName ("ExtraMessages").setProperty ("Extra0", "text", nullptr);
    tree.getChildWithName ("ExtraMessages").setProperty ("Extra1", midiSendBlock ({ 0xf8 }), nullptr);
    loaded.load (tree, false);
    EXPECT_EQ (loaded.getMidiDataAsHex(), "f0 f7");
    EXPECT_EQ (loaded.getNumExtraMessages(), 0);
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), 0);

    // Stored bytes that are no valid MIDI: reported, never sent, and written back as they were.
    tree.setProperty ("MidiData", midiSendBlock ({ 0x90, 0x3c }), nullptr);
    tree.setProperty ("CueNumber", "7", nullptr);
    MidiSendCue refused;
    refused.load (tree, false);
    EXPECT_TRUE (refused.hasRefusedData());
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("cue 7 Send Midi Data"));

    juce::ValueTree again ("VNCue");
    refused.save (again);
    EXPECT_EQ (*again["MidiData"].getBinaryData(), *tree["MidiData"].getBinaryData());

    AudioEngine::Router router;
    EXPECT_FALSE (refused.sendTo (router));

    EXPECT_TRUE (refused.setMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_FALSE (refused.hasRefusedData());
}

TEST (MidiSendCue, RefusedStoredExtraMessagesAreReportedOnceAndWrittenBackAsTheyWere)
{
    auto& prompts = ScriptedPrompts::current();
    juce::ValueTree tree ("VNCue", { { "MessageFormat", 2 }, { "CueNumber", "3" },
                                     { "MidiData", juce::var (juce::MemoryBlock (juce::MidiMessage::controllerEvent (1, 0, 1).getRawData(), 3)) } });
    juce::ValueTree extras ("ExtraMessages", { { "Extra0", midiSendBlock ({ 0xb0, 0x20, 0x05 }) },
                                               { "Extra1", midiSendBlock ({ 0xc0, 0x90 }) },          // a data byte of 90 hex
                                               { "Extra2", midiSendBlock ({ 0xf0, 0x01, 0x02 }) } }); // SysEx without its end
    tree.appendChild (extras, nullptr);

    MidiSendCue cue;
    cue.load (tree, false);
    EXPECT_TRUE (cue.hasRefusedData());
    EXPECT_EQ (cue.getNumExtraMessages(), 1) << "the valid one is read";
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1) << "one warning for the cue";

    AudioEngine::Router router;
    EXPECT_FALSE (cue.sendTo (router)) << "a cue with refused data sends nothing";

    // Saved (also after another edit that leaves the extras alone), the refused entries are there
    // byte for byte, where they were.
    cue.setMidiMessage (juce::MidiMessage::controllerEvent (1, 0, 2));
    EXPECT_TRUE (cue.hasRefusedData()) << "the extras are still refused";
    juce::ValueTree saved ("VNCue");
    cue.save (saved);
    EXPECT_TRUE (saved.getChildWithName ("ExtraMessages").isEquivalentTo (extras));

    // Setting the extra messages again replaces the refused ones.
    cue.setExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::programChange (1, 9)), 1);
    EXPECT_FALSE (cue.hasRefusedData());
    juce::ValueTree edited ("VNCue");
    cue.save (edited);
    EXPECT_EQ (edited.getChildWithName ("ExtraMessages").getNumProperties(), 2);
}

TEST (MidiSendCue, APatchChangeReachesTheOutputPortInOrderAfterOneBlock)
{
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    AudioEngine::Router router;
    MidiHandler handler (router, ports);
    handler.createDefaultDevices();
    auto device = handler.getOutputDeviceList().getDevice (0);
    ASSERT_NE (device, nullptr);

    // Bank 1, sub-bank 5, program 10 on channel 3, as the editor builds it.
    MidiSendCue cue;
    cue.setMessageFormat (MidiSendCue::patchChange);
    cue.setMidiMessage (juce::MidiMessage::controllerEvent (3, 0, 1));
    cue.addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::controllerEvent (3, 32, 5)));
    cue.addExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::programChange (3, 10)));

    // No destination yet, then one that names no node: nothing is queued.
    EXPECT_FALSE (cue.sendTo (router));
    cue.setOutputId (4711);
    EXPECT_FALSE (cue.sendTo (router));
    EXPECT_EQ (device->getNumPendingMidiMessages(), 0);

    cue.setOutputId (device->getDeviceId());
    ASSERT_TRUE (cue.sendTo (router));
    EXPECT_EQ (device->getNumPendingMidiMessages(), 3);
    EXPECT_TRUE (ports->getWritten ("Synth").empty()) << "nothing leaves before the node's block";

    juce::AudioBuffer<float> audio (0, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    {
        const RealtimeGuard guard;
        device->processBlock (audio, midi);
    }

    ASSERT_TRUE (ports->waitForWritten ("Synth", 3));
    std::vector<std::vector<juce::uint8>> written;
    for (const auto& w : ports->getWritten ("Synth"))
        written.push_back (w.bytes);

    EXPECT_EQ (written, (std::vector<std::vector<juce::uint8>> { { 0xb2, 0x00, 0x01 }, { 0xb2, 0x20, 0x05 }, { 0xc2, 0x0a } }));
}
