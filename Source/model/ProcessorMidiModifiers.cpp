/*
 * Keeps the transpose and channel change in separate atomics that the audio pass can load at any
 * moment. A setter refuses a value out of range without storing or announcing it; otherwise it
 * stores first and lets finishChange inform the owner.
 */
#include "model/ProcessorMidiModifiers.h"
#include "model/ProcessorMidiProperties.h"

ProcessorMidiModifiers::ProcessorMidiModifiers (ProcessorMidiProperties* ownerToUse) noexcept
    : owner (ownerToUse)
{
}

bool ProcessorMidiModifiers::isEnabled() const noexcept      { return enabled.load(); }
int ProcessorMidiModifiers::getTranspose() const noexcept    { return transpose.load(); }
int ProcessorMidiModifiers::getChannelChange() const noexcept { return channelChange.load(); }

void ProcessorMidiModifiers::setEnabled (bool shouldBeEnabled, bool requestNoteRelease, int notification)
{
    enabled.store (shouldBeEnabled);
    finishChange (requestNoteRelease, notification);
}

void ProcessorMidiModifiers::setTranspose (int semitones, bool requestNoteRelease, int notification)
{
    if (semitones < -maxTranspose || semitones > maxTranspose)
        return;

    transpose.store (semitones);
    finishChange (requestNoteRelease, notification);
}

void ProcessorMidiModifiers::setChannelChange (int channel, bool requestNoteRelease, int notification)
{
    if (channel < 0 || channel > 16)
        return;

    channelChange.store (channel);
    finishChange (requestNoteRelease, notification);
}

void ProcessorMidiModifiers::copyFrom (const ProcessorMidiModifiers& other, int notification)
{
    // The switch is stored last, so a pass that sees it newly turned on also loads the copied
    // transpose and channel. No note release is requested on this path.
    channelChange.store (other.getChannelChange());
    transpose.store (other.getTranspose());
    enabled.store (other.isEnabled());

    if (owner != nullptr)
        owner->notifyChange (notification);
}

void ProcessorMidiModifiers::finishChange (bool requestNoteRelease, int notification)
{
    if (owner == nullptr)
        return;

    // The request only raises a flag in the owner; the held notes end later, when releaseHeldNotes
    // runs.
    if (requestNoteRelease)
        owner->requestNoteRelease();

    owner->notifyChange (notification);
}
