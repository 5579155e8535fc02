/*
 * Keeps an editable list of MIDI filter entries and gives the audio thread immutable copies of it.
 * Each change to the list publishes a fresh snapshot and then notifies the owner. An AudioReader
 * announces the snapshot it uses for as long as it lives, and replaced snapshots wait in a retired
 * list until a later publish finds them unannounced. There is one announcement slot, so
 * AudioReaders on the same filter must not overlap.
 */
#include "model/ProcessorMidiFilter.h"
#include "model/ProcessorMidiProperties.h"

#include <algorithm>

ProcessorMidiFilter::ProcessorMidiFilter (ProcessorMidiProperties* ownerToUse)
    : owner (ownerToUse)
{
}

ProcessorMidiFilter::~ProcessorMidiFilter()
{
    // The published snapshot is held as a raw pointer and must be deleted by hand, while retired
    // ones are owned by smart pointers.
    delete published.exchange (nullptr);
}

bool ProcessorMidiFilter::isEnabled() const noexcept
{
    return enabled.load();
}

void ProcessorMidiFilter::setEnabled (bool shouldBeEnabled, int notification)
{
    enabled.store (shouldBeEnabled);
    notify (notification);
}

int ProcessorMidiFilter::getNumEntries() const noexcept
{
    return entries.size();
}

const ProcessorMidiFilterEntry* ProcessorMidiFilter::getEntry (int index) const noexcept
{
    return entries[index];
}

std::vector<ProcessorMidiFilterEntry> ProcessorMidiFilter::getEntries() const
{
    std::vector<ProcessorMidiFilterEntry> copies;
    copies.reserve ((size_t) entries.size());

    for (auto* e : entries)
        copies.push_back (*e);

    return copies;
}

void ProcessorMidiFilter::addEntry (const ProcessorMidiFilterEntry& entry, int notification)
{
    entries.add (new ProcessorMidiFilterEntry (entry));
    publish();
    notify (notification);
}

void ProcessorMidiFilter::removeEntry (int index, int notification)
{
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return;

    entries.remove (index);
    publish();
    notify (notification);
}

void ProcessorMidiFilter::clear (int notification)
{
    entries.clear();
    publish();
    notify (notification);
}

// Tests the editable list itself, not the snapshot, and does not consult the enabled flag; an
// empty list matches nothing.
bool ProcessorMidiFilter::matches (const juce::MidiMessage& message) const noexcept
{
    return std::any_of (entries.begin(), entries.end(),
                        [&message] (const ProcessorMidiFilterEntry* e) { return e->matches (message); });
}

void ProcessorMidiFilter::copyFrom (const ProcessorMidiFilter& other, int notification)
{
    if (&other == this)
        return;

    // Stored directly instead of through setEnabled, so that the whole copy sends one
    // notification.
    enabled.store (other.isEnabled());
    replaceEntries (other.getEntries(), notification);
}

// Publishes once after the list is rebuilt, so a reader sees the old entries or the new ones,
// never a partial list.
void ProcessorMidiFilter::replaceEntries (const std::vector<ProcessorMidiFilterEntry>& newEntries, int notification)
{
    entries.clear();

    for (auto& e : newEntries)
        entries.add (new ProcessorMidiFilterEntry (e));

    publish();
    notify (notification);
}

void ProcessorMidiFilter::publish()
{
    // Stays null for an empty list, which AudioReader::matches answers with false.
    std::unique_ptr<Snapshot> snapshot;

    if (! entries.isEmpty())
    {
        snapshot = std::make_unique<Snapshot>();
        snapshot->entries.reserve ((size_t) entries.size());

        for (auto* e : entries)
            snapshot->entries.push_back (*e);
    }

    // The exchange must come before the announcement is read in deleteUnusedSnapshots, otherwise a
    // reader could still confirm a copy about to be deleted.
    if (auto* previous = published.exchange (snapshot.release()))
        retired.emplace_back (previous);

    deleteUnusedSnapshots();
}

void ProcessorMidiFilter::deleteUnusedSnapshots()
{
    // A retired copy is no longer published, so a reader that has not announced it yet will find
    // the newer one when it checks again; only the one announced now may still be in use.
    const auto* inUse = inUseByAudio.load();

    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [inUse] (const std::unique_ptr<const Snapshot>& s) { return s.get() != inUse; }),
                   retired.end());
}

void ProcessorMidiFilter::notify (int notification)
{
    if (owner != nullptr)
        owner->notifyChange (notification);
}

//==============================================================================
ProcessorMidiFilter::AudioReader::AudioReader (const ProcessorMidiFilter& filterToRead) noexcept
    : filter (filterToRead)
{
    // Announce the copy, then make sure it is still the published one: the message thread deletes
    // only copies that are neither published nor announced.
    auto* candidate = filter.published.load();

    for (;;)
    {
        // Example: the reader loads A, the message thread publishes B and deletes the unannounced
        // A; the reader then announces A, loads B, and retries without having dereferenced A.
        filter.inUseByAudio.store (candidate);
        auto* current = filter.published.load();

        if (current == candidate)
            break;

        candidate = current;
    }

    snapshot = candidate;
}

ProcessorMidiFilter::AudioReader::~AudioReader()
{
    // Only withdraws the announcement; the memory is freed by a later publish, not on the audio
    // thread.
    filter.inUseByAudio.store (nullptr);
}

bool ProcessorMidiFilter::AudioReader::matches (const juce::MidiMessage& message) const noexcept
{
    if (snapshot == nullptr)
        return false;

    for (auto& e : snapshot->entries)
        if (e.matches (message))
            return true;

    return false;
}
