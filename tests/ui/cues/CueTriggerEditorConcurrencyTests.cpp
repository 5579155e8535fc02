// The MIDI trigger editor against the cue tick: while a MIDI input thread feeds the list and the
// real 5 ms tick matches what it queued against the trigger, the message thread stores learned
// messages into that trigger, system-exclusive ones among them (a copy that allocates). Under
// ThreadSanitizer this shows that the editor never writes the message the tick is reading.
#include <gtest/gtest.h>

#include "cues/CueTestHelpers.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/cues/CueMidiTriggerEditor.h"

#include <atomic>
#include <thread>

TEST (CueTriggerEditorConcurrency, TheTickMatchesATriggerWhileTheEditorStoresSysexAndNotesIntoIt)
{
    DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
    auto& manager = *model->getCueListManager();
    manager.startTimer();
    auto& list = *manager.addCueList();
    auto* cue = velunor::test::addCountingCue (list, "1");

    const juce::uint8 sysexBytes[] { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xf7 };
    const juce::MidiMessage sysex (sysexBytes, (int) sizeof (sysexBytes));
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    cue->getMidiTrigger().setMessage (sysex);
    cue->setTriggerActive (CueTrigger::midiKind, true);
    ASSERT_TRUE (list.isTriggerRegistered (&cue->getMidiTrigger()));

    CueMidiTriggerEditor editor (*model, cue);

    std::atomic<bool> running { true };
    std::thread midiThread ([&]
    {
        while (running.load())
        {
            list.queueTriggerMessage (note);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Alternately a system-exclusive message (which the tick compares with and never matches)
    // and the note (which it matches, firing the cue on the message thread).
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + 2000.0;

    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < endMs; ++round)
    {
        editor.midiMessageLearned (round % 2 == 0 ? sysex : note, 11);
        velunor::test::pumpFor (3);
    }

    running.store (false);
    midiThread.join();

    editor.midiMessageLearned (sysex, 11);
    EXPECT_TRUE (cue->getMidiTrigger().getMessage().isSysEx());
    EXPECT_GT (cue->startActions.load(), 0) << "the tick matched the note while it was stored";
    EXPECT_EQ (velunor::test::ScriptedPrompts::current().getRequests().size(), 0u) << "no other cue holds either message";

    manager.clear();
}
