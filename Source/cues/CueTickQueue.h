#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** A fixed ring that carries work from a real-time thread to the message thread: the action
    steps the cue tick requests and the cues its MIDI triggers fire, and the frames the timecode
    reader decodes on the audio thread.

    All storage is part of the object, so a push never allocates; a push into a full ring
    (capacity - 1 entries pending) returns false and changes nothing.

    Producer: one thread at a time, the users ordering them. The cue-list manager's producers hold
    its lock (the tick thread during a pass, the message thread while a group steps its
    children); the timecode reader's producer is its node's block, which the processing graph
    runs once at a time. Consumer: the message thread; it alone moves the read position and may
    rewrite pending entries (forEachPending), which the producer never touches again until they
    are read.
*/
template <typename Element, int capacity>
class CueTickQueue final
{
public:
    static_assert (capacity > 1, "one slot always stays free");

    CueTickQueue() = default;

    /** Producer. */
    bool push (const Element& element) noexcept
    {
        const auto write = writePosition.load (std::memory_order_relaxed);
        const auto nextWrite = (write + 1) % capacity;

        if (nextWrite == readPosition.load (std::memory_order_acquire))
            return false;

        slots[(size_t) write] = element;
        writePosition.store (nextWrite, std::memory_order_release);
        return true;
    }

    /** Consumer: moves the oldest entry into out; false when none is pending. */
    bool pop (Element& out) noexcept
    {
        const auto read = readPosition.load (std::memory_order_relaxed);

        if (read == writePosition.load (std::memory_order_acquire))
            return false;

        out = slots[(size_t) read];
        readPosition.store ((read + 1) % capacity, std::memory_order_release);
        return true;
    }

    /** Consumer: calls the function with a reference to every pending entry, oldest first. */
    template <typename Function>
    void forEachPending (Function&& function) noexcept
    {
        const auto write = writePosition.load (std::memory_order_acquire);

        for (auto i = readPosition.load (std::memory_order_relaxed); i != write; i = (i + 1) % capacity)
            function (slots[(size_t) i]);
    }

    /** Either side; exact only while the producer is still. */
    int getNumPending() const noexcept
    {
        const auto pending = writePosition.load() - readPosition.load();
        return pending >= 0 ? pending : pending + capacity;
    }

private:
    std::array<Element, (size_t) capacity> slots {};
    std::atomic<int> readPosition { 0 }, writePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (CueTickQueue)
};
