/*
 * Implements a ring of slots in which head and tail are positions that only grow, and the mask
 * turns a position into a slot. Pushers and poppers meet only through each slot's sequence number,
 * which tells them whether the slot is free, filled or already passed. The compare-and-swap on
 * head or tail settles who owns a position; the sequence store afterwards hands the slot over.
 */
#include "ReadyQueue.h"

namespace graph
{
    ReadyQueue::ReadyQueue()
    {
        // Allocates a slot at once, so pop and isEmpty have one to read before a real size is set.
        setCapacity (1);
    }

    ReadyQueue::~ReadyQueue() = default;

    void ReadyQueue::setCapacity (int minimumCapacity)
    {
        // Rounds up to a power of two, so 5 gives 8 slots and mask 7.
        std::size_t capacity = 1;
        while (capacity < (std::size_t) juce::jmax (1, minimumCapacity))
            capacity <<= 1;

        slots = std::make_unique<Slot[]> (capacity);
        mask = capacity - 1;

        for (std::size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);

        tail.store (0, std::memory_order_relaxed);
        head.store (0, std::memory_order_relaxed);
    }

    bool ReadyQueue::push (int value) noexcept
    {
        return pushAll (&value, 1);
    }

    bool ReadyQueue::pushAll (const int* values, int count) noexcept
    {
        if (count <= 0)
            return true;

        if ((std::size_t) count > mask + 1)
            return false;

        auto pos = tail.load (std::memory_order_relaxed);

        for (;;)
        {
            // Every place from the tail on must be free for this lap; a place another pusher has
            // taken means the tail has moved on.
            bool tailMoved = false;

            for (int i = 0; i < count; ++i)
            {
                const auto seq = slots[(pos + (std::size_t) i) & mask].sequence.load (std::memory_order_acquire);
                const auto diff = (std::ptrdiff_t) seq - (std::ptrdiff_t) (pos + (std::size_t) i);

                // The slot has not been released from the previous lap. Nothing is claimed yet, so
                // the queue stays unchanged.
                if (diff < 0)
                    return false;

                if (diff > 0)
                {
                    tailMoved = true;
                    break;
                }
            }

            if (tailMoved)
            {
                pos = tail.load (std::memory_order_relaxed);
                continue;
            }

            // Success proves the checked places are still free, since taking one moves the tail.
            // Failure reloads pos and the checks run again.
            if (tail.compare_exchange_weak (pos, pos + (std::size_t) count, std::memory_order_relaxed))
            {
                for (int i = 0; i < count; ++i)
                {
                    auto& slot = slots[(pos + (std::size_t) i) & mask];
                    slot.value = values[i];
                    // Release makes the value visible to the popper that acquires this number.
                    slot.sequence.store (pos + (std::size_t) i + 1, std::memory_order_release);
                }

                return true;
            }
        }
    }

    bool ReadyQueue::pop (int& value) noexcept
    {
        auto pos = head.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[pos & mask];
            const auto seq = slot.sequence.load (std::memory_order_acquire);
            const auto diff = (std::ptrdiff_t) seq - (std::ptrdiff_t) (pos + 1);

            if (diff == 0)
            {
                if (head.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    value = slot.value;
                    // Frees the slot for the next lap: with 4 slots, popping position 2 stores 6.
                    slot.sequence.store (pos + mask + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                // Also reached when a pusher has claimed this position but not yet published it.
                return false;
            }
            else
            {
                pos = head.load (std::memory_order_relaxed);
            }
        }
    }

    bool ReadyQueue::isEmpty() const noexcept
    {
        const auto pos = head.load (std::memory_order_relaxed);
        const auto seq = slots[pos & mask].sequence.load (std::memory_order_acquire);
        return (std::ptrdiff_t) seq - (std::ptrdiff_t) (pos + 1) < 0;
    }
}
