/*
 * Catches one MIDI message for a learning object on whichever thread delivers it and hands it over
 * on the message thread. An offering thread counts itself in, reads the target and, if the object
 * accepts, packs the bytes into a 32-bit slot. The timer later detaches the target, empties the
 * slot, unpacks the bytes and notifies the listeners.
 */
#include "control/MidiLearnerSender.h"
#include "control/MidiLearnerObject.h"
#include "control/ShortMidiMessage.h"

#include <thread>

MidiLearnerSender::MidiLearnerSender() = default;

MidiLearnerSender::~MidiLearnerSender()
{
    stopLearning();
}

void MidiLearnerSender::startLearning (MidiLearnerObject& object, int tag, juce::Button* buttonToUse)
{
    // Gives an earlier button its text back first; otherwise restarting on the same button would
    // save "Listening.." as the text to restore.
    stopLearning();

    caughtMessage.store (0);
    learningTag = tag;
    learnButton = buttonToUse;

    if (buttonToUse != nullptr)
    {
        buttonTextBefore = buttonToUse->getButtonText();
        buttonToUse->setButtonText (juce::translate ("Listening.."));
    }

    addChangeListener (&object);
    // Published last, because offers can begin at once: the slot is already empty and the listener
    // and tag are in place.
    target.store (&object);
    startTimer (pickUpIntervalMs);
}

void MidiLearnerSender::stopLearning()
{
    stopTimer();

    // Detaching comes before the slot is cleared below, since an offer still running could fill it
    // again.
    if (auto* object = detachTarget())
        removeChangeListener (object);

    caughtMessage.store (0);
    restoreButtonText();
}

bool MidiLearnerSender::isLearning() const noexcept
{
    return target.load() != nullptr;
}

MidiLearnerObject* MidiLearnerSender::getLearningObject() const noexcept
{
    return target.load();
}

int MidiLearnerSender::getLearningTag() const noexcept
{
    return learningTag;
}

bool MidiLearnerSender::isOffered (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes <= 0 || numBytes > 3)
        return false;   // system exclusive (including MTC full frames) and empty events

    switch (data[0])
    {
        case 0xf1:   // MTC quarter frame
        case 0xf2:   // song position pointer
        case 0xf8:   // clock
        case 0xfe:   // active sensing
        case 0xff:
            return false;

        default:
            return data[0] >= 0x80;
    }
}

bool MidiLearnerSender::offer (MidiLearnerObject& object, const juce::uint8* data, int numBytes) noexcept
{
    if (caughtMessage.load() != 0)
        return true;

    if (! isOffered (data, numBytes) || ShortMidiMessage::isTruncated (data, numBytes))
        return false;

    const juce::MidiMessage message (data, numBytes);   // at most three bytes: no allocation

    if (! object.acceptsMessage (message))
        return false;

    // The bytes go in lowest first: 90 3C 64 becomes 0x83643C90, where 0x83 is the full bit plus
    // the length 3.
    auto packed = slotFullBit | ((juce::uint32) numBytes << 24);

    for (int i = 0; i < numBytes; ++i)
        packed |= (juce::uint32) data[i] << (8 * i);

    // Fills the slot only if it is still empty; on losing to another thread the result is still
    // true, as a message has been caught.
    juce::uint32 empty = 0;
    caughtMessage.compare_exchange_strong (empty, packed);
    return true;
}

void MidiLearnerSender::learnFromBuffer (const juce::MidiBuffer& buffer) noexcept
{
    if (target.load (std::memory_order_relaxed) == nullptr || buffer.isEmpty())
        return;

    // Counted in before the target is read: detachTarget clears the target and then waits for
    // the count, so it never returns while the object is being called here.
    offersInProgress.fetch_add (1);

    if (auto* object = target.load())
        for (const auto metadata : buffer)
            if (offer (*object, metadata.data, metadata.numBytes))
                break;

    offersInProgress.fetch_sub (1);
}

void MidiLearnerSender::midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message)
{
    if (target.load (std::memory_order_relaxed) == nullptr)
        return;

    offersInProgress.fetch_add (1);

    if (auto* object = target.load())
        offer (*object, message.getRawData(), message.getRawDataSize());

    offersInProgress.fetch_sub (1);
}

void MidiLearnerSender::timerCallback()
{
    if (caughtMessage.load() == 0)
        return;

    auto* object = detachTarget();
    // With the target detached no offer can write any more, so nothing stays behind for the next
    // learning.
    const auto packed = caughtMessage.exchange (0);
    stopTimer();
    restoreButtonText();

    if (object == nullptr || packed == 0)
        return;

    juce::uint8 bytes[3] {};
    // The mask drops the full bit: 0x83 gives 3.
    const auto numBytes = (int) ((packed >> 24) & 0x03);

    for (int i = 0; i < numBytes; ++i)
        bytes[i] = (juce::uint8) ((packed >> (8 * i)) & 0xff);

    learnedMessage = juce::MidiMessage (bytes, numBytes);
    learnedTag = learningTag;
    learnedObject = object;

    // The listeners run inside this call, so the object is still registered and learnedObject
    // still set while they read the result.
    sendSynchronousChangeMessage();

    learnedObject = nullptr;
    removeChangeListener (object);
}

MidiLearnerObject* MidiLearnerSender::detachTarget() noexcept
{
    auto* previous = target.exchange (nullptr);

    while (offersInProgress.load() > 0)
        std::this_thread::yield();

    return previous;
}

void MidiLearnerSender::restoreButtonText()
{
    if (auto* button = learnButton.getComponent())
        button->setButtonText (buttonTextBefore);

    learnButton = nullptr;
    buttonTextBefore.clear();
}
