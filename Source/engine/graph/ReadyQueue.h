#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace graph
{
    /** A bounded queue of node indices that any number of threads push to and pop from at once,
        without locks. Each slot carries a sequence number that says whose turn it is: a pusher
        claims the tail position with a compare-and-swap (a batch claims all its positions with
        one) and publishes the slot through its sequence number; a popper does the same at the
        head.

        The capacity is set before use (message thread) and is a power of two at least as large
        as asked; a graph sizes it to its node count, so a push within one block never fails.
    */
    class ReadyQueue final
    {
    public:
        ReadyQueue();
        ~ReadyQueue();

        /** Allocates the slots and empties the queue. Not while other threads use it. */
        void setCapacity (int minimumCapacity);
        int getCapacity() const noexcept   { return (int) (mask + 1); }

        /** False when the queue is full. */
        // audio thread: no locks, no allocation
        bool push (int value) noexcept;

        /** Pushes the values in their order, claiming their places at once; false (nothing
            pushed) when they do not all fit. */
        // audio thread: no locks, no allocation
        bool pushAll (const int* values, int count) noexcept;

        /** False when the queue is empty. */
        // audio thread: no locks, no allocation
        bool pop (int& value) noexcept;

        /** True when nothing was waiting at the moment of the look (other threads may push or pop
            right after). */
        // audio thread: no locks, no allocation
        bool isEmpty() const noexcept;

    private:
        struct Slot
        {
            std::atomic<std::size_t> sequence { 0 };
            int value = 0;
        };

        std::unique_ptr<Slot[]> slots;
        std::size_t mask = 0;
        alignas (64) std::atomic<std::size_t> tail { 0 };
        alignas (64) std::atomic<std::size_t> head { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadyQueue)
    };
}
