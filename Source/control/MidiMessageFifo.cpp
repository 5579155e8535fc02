#include "MidiMessageFifo.h"

#include <cstring>
#include <thread>

namespace
{
    /** Holds a spin lock, spinning on tryEnter and yielding between tries. Unlike
        juce::SpinLock::enter, whose loop is compiled inside the JUCE library, everything here is
        inline, so a thread sanitizer build sees the lock's acquire and release.
    */
    class ScopedSpin final
    {
    public:
        explicit ScopedSpin (const juce::SpinLock& l) noexcept  : lock (l)
        {
            while (! lock.tryEnter())
                std::this_thread::yield();
        }

        ~ScopedSpin() noexcept  { lock.exit(); }

    private:
        const juce::SpinLock& lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedSpin)
    };
}

MidiMessageFifo::MidiMessageFifo (int longMessageBytes)
    : slots ((size_t) numSlots, true),
      pool ((size_t) juce::jmax (1, longMessageBytes), true),
      poolSize (juce::jmax (0, longMessageBytes))
{
    jassert (longMessageBytes >= 0);
}

MidiMessageFifo::~MidiMessageFifo() = default;

bool MidiMessageFifo::push (const juce::MidiMessage& message) noexcept
{
    return push (message.getRawData(), message.getRawDataSize(), message.getTimeStamp());
}

bool MidiMessageFifo::push (const juce::uint8* data, int numBytes, double timeStamp) noexcept
{
    if (data == nullptr || numBytes <= 0)
        return false;

    if (numBytes > maxInlineBytes && numBytes > poolSize)
        return false;

    const ScopedSpin lock (producerLock);

    const auto writeIndex = writePosition.load (std::memory_order_relaxed);
    const auto nextWriteIndex = (writeIndex + 1) % numSlots;

    if (nextWriteIndex == readPosition.load (std::memory_order_acquire))
        return false;

    auto& slot = slots[writeIndex];

    if (numBytes <= maxInlineBytes)
    {
        std::memcpy (slot.inlineBytes, data, (size_t) numBytes);
        slot.poolOffset = -1;
    }
    else
    {
        // Counts from poolReleased on are taken; the new bytes must stay within poolSize counts of
        // it. An empty pool takes any message that fits in it: the bytes skipped at the end are
        // then counted as taken until this message is popped, which only ever errs on the side
        // of dropping.
        const auto used = (juce::int64) (poolWritten - poolReleased.load (std::memory_order_acquire));
        const auto offset = (int) (poolWritten % (juce::uint64) poolSize);
        const auto bytesToEnd = poolSize - offset;
        const auto skipped = numBytes <= bytesToEnd ? 0 : bytesToEnd;

        if (used > 0 && skipped + numBytes > poolSize - used)
            return false;

        const auto start = skipped == 0 ? offset : 0;
        std::memcpy (pool + start, data, (size_t) numBytes);
        poolWritten += (juce::uint64) (skipped + numBytes);

        slot.poolOffset = start;
        slot.poolEnd = poolWritten;
    }

    slot.numBytes = numBytes;
    slot.timeStamp = timeStamp;

    writePosition.store (nextWriteIndex, std::memory_order_release);
    return true;
}

int MidiMessageFifo::getNumReady() const noexcept
{
    const auto readIndex = readPosition.load (std::memory_order_acquire);
    const auto writeIndex = writePosition.load (std::memory_order_acquire);
    return (writeIndex - readIndex + numSlots) % numSlots;
}

bool MidiMessageFifo::pop (juce::MidiMessage& out)
{
    return consumeOldest ([&out] (const juce::uint8* data, int numBytes, double timeStamp)
    {
        const juce::MidiMessage message (data, numBytes, timeStamp);

        // Copy-assigned on purpose: JUCE 7.0.5's move assignment overwrites out's heap pointer
        // without freeing it, which would leak whenever out held a long message.
        out = message;
    });
}

bool MidiMessageFifo::popInto (juce::MidiBuffer& destination, int samplePosition)
{
    return consumeOldest ([&destination, samplePosition] (const juce::uint8* data, int numBytes, double)
    {
        destination.addEvent (data, numBytes, samplePosition);
    });
}

int MidiMessageFifo::discardPending() noexcept
{
    int numDiscarded = 0;

    while (consumeOldest ([] (const juce::uint8*, int, double) {}))
        ++numDiscarded;

    return numDiscarded;
}

int MidiMessageFifo::discardPendingBefore (double timeStamp) noexcept
{
    int numDiscarded = 0;

    for (;;)
    {
        const auto readIndex = readPosition.load (std::memory_order_relaxed);

        if (readIndex == writePosition.load (std::memory_order_acquire) || ! (slots[readIndex].timeStamp < timeStamp))
            return numDiscarded;

        consumeOldest ([] (const juce::uint8*, int, double) {});
        ++numDiscarded;
    }
}

int MidiMessageFifo::getMidiBufferBytesForFullDrain() const noexcept
{
    // A juce::MidiBuffer event takes a 4-byte sample position and a 2-byte size besides its data.
    // At most maxPending events, each inline one with at most maxInlineBytes of data, and the
    // long ones holding together at most the whole pool.
    constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    return maxPending * (eventHeaderBytes + maxInlineBytes) + poolSize;
}
