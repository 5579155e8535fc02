#pragma once

#include "model/ProcessorMidiFilterEntry.h"

#include <atomic>
#include <memory>
#include <vector>

class ProcessorMidiProperties;

/** The message filter of a processor's MIDI properties: while enabled, the MIDI pass drops every
    message that one of the entries matches.

    The entries are edited on the message thread. Every edit publishes a new immutable copy of the
    whole list with one atomic exchange; the audio pass reads the copy it found at its start
    (AudioReader), so it never sees a half-edited list. A replaced copy is deleted on the message
    thread only, at a later edit, and only once the audio pass is no longer reading it (the
    reader announces the copy it uses in a hazard slot before it touches it).
*/
class ProcessorMidiFilter final
{
public:
    /** The owner broadcasts the change messages; without one nothing is broadcast. */
    explicit ProcessorMidiFilter (ProcessorMidiProperties* owner = nullptr);

    /** No audio pass may run any more. */
    ~ProcessorMidiFilter();

    bool isEnabled() const noexcept;   // audio thread: no locks, no allocation
    void setEnabled (bool shouldBeEnabled, int notification);

    int getNumEntries() const noexcept;

    /** The entry at index; null when out of range. Message thread. Entries change only through
        addEntry, removeEntry, replaceEntries, clear and copyFrom, which publish them to the audio
        pass; nothing writes an entry in place. */
    const ProcessorMidiFilterEntry* getEntry (int index) const noexcept;

    /** Copies of all entries, in order: what an editor changes and hands to replaceEntries. */
    std::vector<ProcessorMidiFilterEntry> getEntries() const;

    /** Stores a copy at the end. */
    void addEntry (const ProcessorMidiFilterEntry& entry, int notification);

    /** Deletes the entry at index; nothing happens when index is out of range. */
    void removeEntry (int index, int notification);

    /** Deletes all entries. */
    void clear (int notification);

    /** Replaces all entries with copies of newEntries, published to the audio pass at once. */
    void replaceEntries (const std::vector<ProcessorMidiFilterEntry>& newEntries, int notification);

    /** True when any entry matches the message. Message thread (the audio pass uses an
        AudioReader). */
    bool matches (const juce::MidiMessage& message) const noexcept;

    /** The enabled flag and copies of all entries of other. */
    void copyFrom (const ProcessorMidiFilter& other, int notification);

private:
    struct Snapshot
    {
        std::vector<ProcessorMidiFilterEntry> entries;
    };

public:
    /** The entries as the audio pass sees them, held for the reader's lifetime. One reader at a
        time per filter: the processor's audio pass. */
    class AudioReader final
    {
    public:
        explicit AudioReader (const ProcessorMidiFilter& filter) noexcept;   // audio thread: no locks, no allocation
        ~AudioReader();                                                         // audio thread: no locks, no allocation

        /** True when any published entry matches the message. */
        bool matches (const juce::MidiMessage& message) const noexcept;   // audio thread: no locks, no allocation

    private:
        const ProcessorMidiFilter& filter;
        const Snapshot* snapshot = nullptr;

        JUCE_DECLARE_NON_COPYABLE (AudioReader)
    };

private:
    void publish();
    void deleteUnusedSnapshots();
    void notify (int notification);

    ProcessorMidiProperties* const owner;
    std::atomic<bool> enabled { false };
    juce::OwnedArray<ProcessorMidiFilterEntry> entries;   // the message thread's list, in insertion order

    std::atomic<const Snapshot*> published { nullptr };     // null: no entries
    mutable std::atomic<const Snapshot*> inUseByAudio { nullptr };
    std::vector<std::unique_ptr<const Snapshot>> retired;  // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorMidiFilter)
};
