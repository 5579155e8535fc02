/*
 * Applies a processor's MIDI settings to each buffer, and copies, saves and restores those
 * settings. An event has to pass the channel mask, mute, filter and key zone in that order before
 * the modifiers change it; the survivors gather in workBuffer and go back into the caller's
 * buffer. The keyboard state then records the resulting notes and inserts any queued note-offs.
 * Setters reach the pass through atomics, while the channels array is reflected in channelMask by
 * publishChannels. Call prepare before the first pass, so that the work buffers already have their
 * storage.
 */
#include "model/ProcessorMidiProperties.h"

#include "control/ShortMidiMessage.h"

#include <cstring>

namespace
{
    /** Note-offs (also note-ons with velocity 0), sustain-pedal and sostenuto releases: what
        still passes while MIDI is muted, so that sounding notes can end. */
    bool isRelease (const juce::MidiMessage& message) noexcept
    {
        if (message.isNoteOff (true))
            return true;

        if (message.isController())
        {
            const auto controller = message.getControllerNumber();
            // Pedal values from 0 to 63 mean up and from 64 to 127 down, so only the lifting of a
            // pedal passes.
            return (controller == 64 || controller == 66) && message.getControllerValue() < 64;
        }

        return false;
    }

    /** The messages the keyboard state reads: note-ons, note-offs and all-notes-off. */
    bool isKeyboardEvent (const juce::MidiMessageMetadata& event) noexcept
    {
        // All the kinds wanted here are exactly three bytes long, and the check also makes reading
        // data[1] valid.
        if (event.numBytes != 3)
            return false;

        const auto kind = event.data[0] & 0xf0;
        return kind == 0x80 || kind == 0x90 || (kind == 0xb0 && event.data[1] == 123);
    }

    /** Adds every event of source to destination at its own sample position. */
    void addAllEvents (juce::MidiBuffer& destination, const juce::MidiBuffer& source) noexcept
    {
        for (const auto event : source)
            destination.addEvent (event.data, event.numBytes, event.samplePosition);
    }

    bool isSameEvent (const juce::MidiMessageMetadata& a, const juce::MidiMessageMetadata& b) noexcept
    {
        // The sizes are compared before the bytes, so memcmp never reads past the shorter event.
        return a.samplePosition == b.samplePosition && a.numBytes == b.numBytes
            && std::memcmp (a.data, b.data, (size_t) a.numBytes) == 0;
    }

    /** How many held notes a release can queue without the keyboard state growing its queue on
        the audio thread. */
    constexpr int releaseQueueCapacity = 256;
}

ProcessorMidiProperties::ProcessorMidiProperties()
{
    // juce::MidiKeyboardState queues the note-offs of allNotesOff in a buffer that starts without
    // storage. Grow it here, before any audio pass can run, so that releaseHeldNotes does not
    // allocate: the storage stays when the queue is emptied.
    for (int i = 0; i < releaseQueueCapacity; ++i)
        keyboardState.noteOn (1 + i / 128, i % 128, 1.0f);

    // Forgets the 256 notes pressed above, which filled channel 1 and then channel 2 (i = 130 is
    // channel 2, note 2), so that the first pass starts with no held note.
    keyboardState.reset();
}

ProcessorMidiProperties::~ProcessorMidiProperties()
{
    // Members still exist while this body runs, so the zone can leave its sender whichever of the
    // two is destroyed first.
    keyZone.stopLearning();
}

void ProcessorMidiProperties::prepare()
{
    // Clearing a MidiBuffer keeps its storage, so the space reserved here serves the later passes
    // too.
    workBuffer.ensureSize ((size_t) workBufferBytes);
    keyboardBuffer.ensureSize ((size_t) workBufferBytes);
}

//==============================================================================
void ProcessorMidiProperties::processMidi (juce::MidiBuffer& buffer) noexcept
{
    // Comes before any event is dropped, so a note outside the current zone can still be learned.
    learnSender.learnFromBuffer (buffer);

    workBuffer.clear();
    const auto transpose = getTransposeIfEnabled();

    const auto mask = channelMask.load();
    const auto muted = midiMute.load();
    const auto filterOn = filter.isEnabled();
    const auto zoneOn = keyZone.isEnabled();
    const auto modifiersOn = modifiers.isEnabled();

    // When no setting is active the buffer stays untouched and only the keyboard state reads it.
    if (mask != 0 || muted || filterOn || zoneOn || modifiersOn)
    {
        // Lives for the whole loop, so all events of this buffer are judged by the same list of
        // entries.
        const ProcessorMidiFilter::AudioReader filterEntries (filter);
        const auto channelChange = modifiersOn ? modifiers.getChannelChange() : 0;
        int lowerNote = 0, upperNote = 127;
        keyZone.getRange (lowerNote, upperNote);

        for (const auto event : buffer)
        {
            const auto status = event.data[0];
            const auto isChannelMessage = status >= 0x80 && status < 0xf0;

            // Mask 0 lets everything through. With channels 1 and 10 selected the mask is 0x201,
            // and status 0x99 tests bit 9 and passes. System messages have no channel, so they are
            // dropped as soon as any channel is selected.
            if (mask != 0 && ! (isChannelMessage && (mask & (1u << (status & 0x0f))) != 0))
                continue;

            if (event.numBytes > 3)
            {
                // System exclusive: no release, no filter type, no note. Only messages of up to
                // three bytes become juce::MidiMessage objects, which keeps them off the heap.
                if (! muted)
                    workBuffer.addEvent (event.data, event.numBytes, event.samplePosition);

                continue;
            }

            // A message shorter than its status needs has no note or value to read: dropped.
            if (ShortMidiMessage::isTruncated (event.data, event.numBytes))
                continue;

            juce::MidiMessage message (event.data, event.numBytes);

            if (muted && ! isRelease (message))
                continue;

            // Runs ahead of the modifiers, so entries compare the numbers as they arrived, not the
            // transposed ones.
            if (filterOn && filterEntries.matches (message))
                continue;

            if (zoneOn && message.isNoteOnOrOff())
            {
                // The zone limits apply to the incoming note, but the held-note lookup needs the
                // outgoing one: with a transpose of 12, note 48 is looked up as 60. The mask
                // 0xffff asks about all 16 channels, because a channel change may have moved the
                // note.
                const auto note = message.getNoteNumber();

                // The release of a note that was held before the zone changed still passes; the
                // keyboard state holds the note as it left the modifiers.
                if ((note < lowerNote || note > upperNote)
                    && ! keyboardState.isNoteOnForChannels (0xffff, (note + transpose) & 0x7f))
                    continue;
            }

            if (modifiersOn && isChannelMessage)
            {
                // setNoteNumber keeps the low seven bits, so 120 + 12 = 132 becomes 4. The lookup
                // above wraps with 0x7f in the same way; the two must agree or a held note would
                // not be found.
                if (transpose != 0 && message.isNoteOnOrOff())
                    message.setNoteNumber (message.getNoteNumber() + transpose);

                // Applies to every channel message, so controllers and pitch wheel move along with
                // the notes.
                if (channelChange != 0)
                    message.setChannel (channelChange);
            }

            workBuffer.addEvent (message, event.samplePosition);
        }

        // The result is never larger than what the buffer held, so it fits its storage.
        buffer.clear();
        addAllEvents (buffer, workBuffer);
    }

    // Needed even when no setting is active: a later release can only end notes that the keyboard
    // state has seen.
    applyKeyboardState (buffer);
}

void ProcessorMidiProperties::applyKeyboardState (juce::MidiBuffer& buffer) noexcept
{
    // The keyboard state turns every event it reads into a juce::MidiMessage, which allocates for
    // system exclusive; it therefore reads a copy of the note events only. The events it inserts
    // (the note-offs of a release) are then moved into the buffer.
    keyboardBuffer.clear();
    // Compared with the event count after the keyboard state has run; an equal count means that
    // nothing was inserted.
    int numNoteEvents = 0;

    for (const auto event : buffer)
    {
        if (isKeyboardEvent (event))
        {
            keyboardBuffer.addEvent (event.data, event.numBytes, event.samplePosition);
            ++numNoteEvents;
        }
    }

    // Queued note-offs are placed from start up to start + length - 1: events at 10 and 50 give 10
    // to 49. An empty buffer reports 0 for both times, and the minimum length of 1 then puts them
    // at position 0.
    const auto start = buffer.getFirstEventTime();
    const auto length = juce::jmax (1, buffer.getLastEventTime() - start);
    // The last argument makes the keyboard state insert its queued events, including the note-offs
    // from releaseHeldNotes, and empty the queue.
    keyboardState.processNextMidiBuffer (keyboardBuffer, start, length, true);

    if (keyboardBuffer.getNumEvents() == numNoteEvents)
        return;

    // The inserted events follow every event of the same or an earlier position, so the copies
    // of the buffer's own events appear in the keyboard buffer in their order; what is left over
    // was inserted.
    workBuffer.clear();
    // Both buffers are walked side by side. If the buffer holds note events A and B and the
    // keyboard buffer holds A, X, B, then A matches and original moves on to B; X differs from B
    // and is collected; B matches.
    auto original = buffer.cbegin();
    const auto end = buffer.cend();

    const auto skipToNoteEvent = [&]
    {
        // Other events were never copied to the keyboard buffer, so comparing against one would
        // stall the walk.
        while (original != end && ! isKeyboardEvent (*original))
            ++original;
    };

    skipToNoteEvent();

    for (const auto event : keyboardBuffer)
    {
        if (original != end && isSameEvent (*original, event))
        {
            ++original;
            skipToNoteEvent();
        }
        else
        {
            // Collected first and added after the loop, because adding to buffer here could
            // invalidate original and end. workBuffer is free for this, as processMidi has already
            // copied its content back.
            workBuffer.addEvent (event.data, event.numBytes, event.samplePosition);
        }
    }

    addAllEvents (buffer, workBuffer);
}

//==============================================================================
void ProcessorMidiProperties::selectChannel (int channel, bool exclusive, int notification)
{
    // An empty list stands for all channels and is published as mask 0.
    if (channel == allChannels)
    {
        channels.clearQuick();
    }
    else if (isValidChannel (channel))
    {
        if (exclusive)
        {
            channels.clearQuick();
            channels.add (channel);
        }
        else
        {
            channels.addIfNotAlreadyThere (channel);
        }
    }
    else
    {
        // An invalid channel leaves the selection as it was and sends no message.
        return;
    }

    // Publishing precedes the notification, so a listener that asks isChannelEnabled gets the new
    // answer.
    publishChannels();
    notifyChange (notification);
}

void ProcessorMidiProperties::setChannels (const juce::Array<int>& newChannels, int notification)
{
    channels.clearQuick();

    // Invalid channels are skipped and duplicates kept once. If nothing valid remains, the list is
    // empty and all channels pass.
    for (auto channel : newChannels)
        if (isValidChannel (channel))
            channels.addIfNotAlreadyThere (channel);

    publishChannels();
    notifyChange (notification);
}

bool ProcessorMidiProperties::isChannelEnabled (int channel) const noexcept
{
    const auto mask = channelMask.load();

    // Only this query reports the "all" state; with mask 0 a single channel returns false,
    // although the pass lets it through.
    if (channel == allChannels)
        return mask == 0;

    return isValidChannel (channel) && (mask & (1u << (channel - 1))) != 0;
}

juce::Array<int> ProcessorMidiProperties::getChannels() const
{
    return channels;
}

juce::String ProcessorMidiProperties::getChannelsText() const
{
    if (channels.isEmpty())
        return juce::translate ("All");

    if (channels.size() == 1)
        return juce::String (channels.getFirst());

    if (channels.size() <= 4)
    {
        // Each number is followed by a space, the last one included: channels 1, 5 and 10 give "1
        // 5 10 ".
        juce::String text;

        for (auto channel : channels)
            text << channel << ' ';

        return text;
    }

    return juce::translate ("Multiple");
}

void ProcessorMidiProperties::publishChannels() noexcept
{
    // Built in a local and stored once, so the audio pass never sees half a selection. Channel 1
    // sets bit 0 and channel 16 bit 15; the shift relies on the list holding valid channels only.
    juce::uint32 mask = 0;

    for (auto channel : channels)
        mask |= 1u << (channel - 1);

    channelMask.store (mask);
}

//==============================================================================
bool ProcessorMidiProperties::isMidiMuted() const noexcept
{
    return midiMute.load();
}

void ProcessorMidiProperties::setMidiMuted (bool shouldBeMuted) noexcept
{
    midiMute.store (shouldBeMuted);
}

bool ProcessorMidiProperties::isMidiThru() const noexcept
{
    return midiThru.load();
}

void ProcessorMidiProperties::setMidiThru (bool shouldPassThrough) noexcept
{
    // exchange returns the previous state, so the flag is raised only on a change from on to off,
    // not when thru was already off.
    if (midiThru.exchange (shouldPassThrough) && ! shouldPassThrough)
        thruOffPending.store (true);
}

bool ProcessorMidiProperties::consumeThruOffPending() noexcept
{
    // Reading and clearing are one step, so each request is reported once and one raised at the
    // same moment is not lost.
    return thruOffPending.exchange (false);
}

void ProcessorMidiProperties::requestNoteRelease() noexcept
{
    noteReleaseRequest.store (true);
}

bool ProcessorMidiProperties::consumeNoteReleaseRequest() noexcept
{
    return noteReleaseRequest.exchange (false);
}

void ProcessorMidiProperties::releaseHeldNotes() noexcept
{
    // Cleared before the notes are released, so a request that arrives meanwhile stays set for the
    // next time.
    noteReleaseRequest.store (false);
    // Channel 0 means all channels. The note-offs are only queued here; the next
    // applyKeyboardState puts them into a buffer.
    keyboardState.allNotesOff (0);
}

int ProcessorMidiProperties::getTransposeIfEnabled() const noexcept
{
    return modifiers.isEnabled() ? modifiers.getTranspose() : 0;
}

//==============================================================================
void ProcessorMidiProperties::copyFrom (const ProcessorMidiProperties& other, int notification)
{
    copySelected (other, true, true, true, true, true, true, notification);
}

void ProcessorMidiProperties::copySelected (const ProcessorMidiProperties& other, bool copyChannels,
                                            bool copyModifiers, bool copyFilter, bool copyKeyZone,
                                            bool copyMute, bool copyThru, int notification)
{
    // Copying from itself changes nothing but still sends the notification below.
    if (&other != this)
    {
        if (copyChannels)
        {
            channels = other.channels;
            publishChannels();
        }

        if (copyMute)
            midiMute.store (other.isMidiMuted());

        if (copyThru)
            midiThru.store (other.isMidiThru());

        // The parts are copied with notification 0, so the whole copy is announced once, at the
        // end.
        if (copyModifiers)
            modifiers.copyFrom (other.modifiers, 0);

        if (copyFilter)
            filter.copyFrom (other.filter, 0);

        if (copyKeyZone)
            keyZone.copyFrom (other.keyZone, 0);
    }

    notifyChange (notification);
}

//==============================================================================
void ProcessorMidiProperties::writeToValueTree (juce::ValueTree tree) const
{
    // A ValueTree refers to shared data, so the caller's tree is filled although it is passed by
    // value. Children are appended, not replaced, and reading takes the first of each name, so the
    // tree should not contain them yet.
    tree.setProperty ("midiMute", isMidiMuted(), nullptr);
    tree.setProperty ("midiThru", isMidiThru(), nullptr);

    juce::ValueTree channelsTree ("midiChannels");

    // Channels 1 and 10 become index0 = 1 and index1 = 10. With no channel selected the child is
    // still written, and reading it back restores "all".
    for (int i = 0; i < channels.size(); ++i)
        channelsTree.setProperty ("index" + juce::String (i), channels[i], nullptr);

    tree.appendChild (channelsTree, nullptr);

    juce::ValueTree modifiersTree ("modifiers");
    modifiersTree.setProperty ("modifiersEnabled", modifiers.isEnabled(), nullptr);
    modifiersTree.setProperty ("transpose", modifiers.getTranspose(), nullptr);
    modifiersTree.setProperty ("channelChange", modifiers.getChannelChange(), nullptr);
    tree.appendChild (modifiersTree, nullptr);

    juce::ValueTree keyZoneTree ("keyzone");
    keyZoneTree.setProperty ("keyZoneEnabled", keyZone.isEnabled(), nullptr);
    keyZoneTree.setProperty ("upperNote", keyZone.getUpperNote(), nullptr);
    keyZoneTree.setProperty ("lowerNote", keyZone.getLowerNote(), nullptr);
    tree.appendChild (keyZoneTree, nullptr);

    juce::ValueTree filterTree ("filter");
    filterTree.setProperty ("filterEnabled", filter.isEnabled(), nullptr);

    for (int i = 0; i < filter.getNumEntries(); ++i)
    {
        const auto* entry = filter.getEntry (i);
        juce::ValueTree entryTree ("filterEntry");
        entryTree.setProperty ("messageType", entry->messageType, nullptr);
        entryTree.setProperty ("filterMode", entry->filterMode, nullptr);
        entryTree.setProperty ("rangeStart", entry->rangeStart, nullptr);
        entryTree.setProperty ("rangeEnd", entry->rangeEnd, nullptr);
        entryTree.setProperty ("msgNumber", entry->messageNumber, nullptr);
        filterTree.appendChild (entryTree, nullptr);
    }

    tree.appendChild (filterTree, nullptr);
}

void ProcessorMidiProperties::readFromValueTree (const juce::ValueTree& tree)
{
    // A missing mute or thru property resets that flag to false, whereas a missing child tree
    // further down leaves its settings as they are. Nothing here is broadcast; that is left to the
    // caller.
    midiMute.store ((bool) tree.getProperty ("midiMute", false));
    midiThru.store ((bool) tree.getProperty ("midiThru", false));

    if (const auto channelsTree = tree.getChildWithName ("midiChannels"); channelsTree.isValid())
    {
        channels.clearQuick();

        for (int i = 0; i < channelsTree.getNumProperties(); ++i)
        {
            // A missing index yields a void value, which is skipped rather than read as channel 0.
            const auto& value = channelsTree.getProperty ("index" + juce::String (i));

            if (! value.isVoid() && isValidChannel ((int) value))
                channels.addIfNotAlreadyThere ((int) value);
        }

        publishChannels();
    }

    if (const auto modifiersTree = tree.getChildWithName ("modifiers"); modifiersTree.isValid())
    {
        modifiers.setEnabled ((bool) modifiersTree.getProperty ("modifiersEnabled"), false, 0);
        // The setter ignores a stored value out of range, such as 200, and the previous transpose
        // stays.
        modifiers.setTranspose ((int) modifiersTree.getProperty ("transpose"), false, 0);
        modifiers.setChannelChange ((int) modifiersTree.getProperty ("channelChange"), false, 0);
    }

    if (const auto keyZoneTree = tree.getChildWithName ("keyzone"); keyZoneTree.isValid())
    {
        keyZone.setEnabled ((bool) keyZoneTree.getProperty ("keyZoneEnabled"), 0);
        // The setters push each other's note, yet any ordered pair arrives intact: from 0 to 20,
        // loading 60 and 72 gives 60 to 60 and then 60 to 72.
        keyZone.setLowerNote ((int) keyZoneTree.getProperty ("lowerNote"), 0);
        keyZone.setUpperNote ((int) keyZoneTree.getProperty ("upperNote"), 0);
    }

    if (const auto filterTree = tree.getChildWithName ("filter"); filterTree.isValid())
    {
        filter.setEnabled ((bool) filterTree.getProperty ("filterEnabled"), 0);

        // Gathered aside and handed over in one call, so the audio pass moves from the old list to
        // the complete new one.
        std::vector<ProcessorMidiFilterEntry> entries;

        for (const auto& child : filterTree)
        {
            if (! child.hasType ("filterEntry"))
                continue;

            // Taken over unchecked; an entry with an unknown type or mode simply matches nothing.
            entries.emplace_back ((int) child.getProperty ("messageType"),
                                  (int) child.getProperty ("filterMode"),
                                  (int) child.getProperty ("rangeStart"),
                                  (int) child.getProperty ("rangeEnd"),
                                  (int) child.getProperty ("msgNumber"));
        }

        // Also called with an empty list, which removes the entries held before.
        filter.replaceEntries (entries, 0);
    }
}

void ProcessorMidiProperties::notifyChange (int notification)
{
    // Any value other than 0 has the same effect, and listeners are called later on the message
    // thread, not within this call.
    if (notification != 0)
        sendChangeMessage();
}
