#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** A queue of MIDI messages from the threads that receive or produce them to the one thread that
    handles them (the cue tick, a timer of the message thread, or the audio thread).

    It holds at most 1023 pending messages in 1024 slots (one slot always stays free). A message's
    bytes, size and time stamp are copied into preallocated storage, never into a juce::MidiMessage
    (which would allocate for anything longer than 8 bytes): messages of up to maxInlineBytes
    bytes live in their slot, longer ones (SysEx) in a byte pool allocated with the queue. A push
    that finds no free slot, or no contiguous room for a long message in the pool, drops the new
    message; the pending messages stay queued in their order.

    Producers: any number of threads. Pushes are serialised by a spin lock that only producers
    take, so several MIDI input threads may feed one queue.
    Consumer: one thread at a time. The consumer side takes no lock and never waits for a
    producer.

    Every consumer drains the same way: while getNumReady() is above 0, pop one message and
    handle it.
*/
class MidiMessageFifo final
{
public:
    static constexpr int numSlots = 1024;
    static constexpr int maxPending = numSlots - 1;
    static constexpr int maxInlineBytes = 16;
    static constexpr int defaultLongMessageBytes = 32768;

    /** Builds the empty queue with all its storage: 1024 slots and a pool of longMessageBytes
        bytes for messages longer than maxInlineBytes. A longer message than fits in the pool is
        always dropped.
    */
    explicit MidiMessageFifo (int longMessageBytes = defaultLongMessageBytes);
    ~MidiMessageFifo();

    /** Queues a copy of the message's bytes and time stamp. Returns false when the message was
        dropped: the queue is full (1023 pending), the message is empty, or it is long and the pool
        has no contiguous room for it.

        Any producer thread; never allocates; waits only while another producer pushes.
    */
    bool push (const juce::MidiMessage& message) noexcept;

    /** The same for a message given as its bytes (a juce::MidiBuffer event, for instance), so
        that an audio-thread producer needs no juce::MidiMessage. */
    bool push (const juce::uint8* data, int numBytes, double timeStamp) noexcept;   // audio thread: no allocation

    /** The number of pending messages, 0 to 1023. Either side. */
    int getNumReady() const noexcept;   // audio thread: no locks, no allocation

    /** Moves the oldest pending message into out; false, leaving out and the queue unchanged,
        when nothing is pending.

        Consumer thread only. This allocates whenever the message is longer than 8 bytes (a
        juce::MidiMessage keeps such data on the heap) and frees when out held such a message:
        the audio thread uses popInto.
    */
    bool pop (juce::MidiMessage& out);

    /** Hands the oldest pending message to the function as (const juce::uint8* bytes, int
        numBytes, double timeStamp) and takes it out of the queue; false, calling nothing, when
        nothing is pending. The bytes are valid during the call only.

        Consumer thread only; no allocation, whatever the message's length (the cue tick reads
        MIDI Show Control and other system-exclusive messages this way).
    */
    template <typename Function>
    bool popBytes (Function&& function) noexcept   // audio thread: no locks, no allocation
    {
        return consumeOldest (function);
    }

    /** Moves the oldest pending message into destination at samplePosition (its time stamp is
        not used); false, leaving destination and the queue unchanged, when nothing is pending.

        Consumer thread only. Allocation-free as long as destination has room for the event: the
        caller reserves it beforehand with juce::MidiBuffer::ensureSize (its current content plus
        getMidiBufferBytesForFullDrain() covers draining the whole queue).
    */
    bool popInto (juce::MidiBuffer& destination, int samplePosition);   // audio thread: no locks, no allocation

    /** Drops every pending message; returns how many. Consumer thread only. */
    int discardPending() noexcept;   // audio thread: no locks, no allocation

    /** Drops the pending messages, oldest first, up to the first whose time stamp is timeStamp or
        later; returns how many. Consumer thread only. */
    int discardPendingBefore (double timeStamp) noexcept;   // audio thread: no locks, no allocation

    /** Bytes of juce::MidiBuffer storage that draining a full queue into one buffer can take at
        most.
    */
    int getMidiBufferBytesForFullDrain() const noexcept;

private:
    struct Slot
    {
        double timeStamp = 0.0;
        int numBytes = 0;
        int poolOffset = -1;           // where the bytes start in the pool; -1 when they are inline
        juce::uint64 poolEnd = 0;      // the pool's write count just past this message
        juce::uint8 inlineBytes[maxInlineBytes] {};
    };

    template <typename Consumer>
    bool consumeOldest (Consumer&& consumer);

    // The slot ring: the consumer owns readPosition, the producers (under producerLock) own
    // writePosition; equal positions mean empty, and one slot always stays free. Plain atomics
    // rather than juce::AbstractFifo keep every ordering in this class's own inline code, where
    // a thread sanitizer build checks it.
    std::atomic<int> readPosition { 0 }, writePosition { 0 };
    juce::HeapBlock<Slot> slots;
    juce::HeapBlock<juce::uint8> pool;
    const int poolSize;

    // The pool is a ring addressed by running byte counts: producers own poolWritten (under
    // producerLock), the consumer moves poolReleased forward once it has read a long message.
    // A long message never wraps: the bytes left at the end are skipped when it does not fit there.
    juce::uint64 poolWritten = 0;
    std::atomic<juce::uint64> poolReleased { 0 };

    juce::SpinLock producerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageFifo)
};

template <typename Consumer>
inline bool MidiMessageFifo::consumeOldest (Consumer&& consumer)
{
    const auto readIndex = readPosition.load (std::memory_order_relaxed);

    if (readIndex == writePosition.load (std::memory_order_acquire))
        return false;

    const auto& slot = slots[readIndex];
    const auto isLong = slot.poolOffset >= 0;

    consumer (isLong ? pool + slot.poolOffset : slot.inlineBytes, slot.numBytes, slot.timeStamp);

    if (isLong)
        poolReleased.store (slot.poolEnd, std::memory_order_release);

    readPosition.store ((readIndex + 1) % numSlots, std::memory_order_release);
    return true;
}
