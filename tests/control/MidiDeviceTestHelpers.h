/*
 * Turns MIDI messages into plain bytes and records who received them, so that tests can compare
 * content and call order. Listeners hold a reference to their journal, which therefore has to
 * outlive them; when several share one, its entries show the order in which they were called.
 * Readers get copies taken under the lock.
 */
#pragma once

#include "control/MidiListener.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace velunor::test
{
    inline std::vector<juce::uint8> midiBytesOf (const juce::MidiMessage& m)
    {
        return std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    /** A MidiListener that notes, under a lock, every message it gets (with its own name, into
        a journal it may share with other listeners), and runs an optional action inside its call.
    */
    class RecordingMidiListener final : public MidiListener
    {
    public:
        struct Entry
        {
            juce::String listener;
            std::vector<juce::uint8> bytes;
            /* Not owned: it stays usable only as long as the device lives. */
            MidiInputDevice* source;
        };

        struct Journal
        {
            juce::CriticalSection lock;
            std::vector<Entry> entries;

            std::vector<Entry> get() const
            {
                const juce::ScopedLock sl (lock);
                return entries;
            }

            std::vector<juce::String> names() const
            {
                std::vector<juce::String> result;

                /* get() returns a copy, so the loop runs without holding the lock. */
                for (auto& e : get())
                    result.push_back (e.listener);

                return result;
            }

            void clear()
            {
                const juce::ScopedLock sl (lock);
                entries.clear();
            }
        };

        RecordingMidiListener (juce::String listenerName, Journal& sharedJournal)
            : name (std::move (listenerName)), journal (sharedJournal)
        {
        }

        void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override
        {
            {
                const juce::ScopedLock sl (journal.lock);
                journal.entries.push_back ({ name, midiBytesOf (message), &source });
            }

            /* The lock is released by now, so the action can wait for another thread that writes
               to the journal. */
            if (onMessage != nullptr)
                onMessage (source);
        }

        const juce::String name;
        Journal& journal;
        /* Read without the lock, so set it before messages can arrive on another thread. */
        std::function<void (MidiInputDevice&)> onMessage;
    };
}
