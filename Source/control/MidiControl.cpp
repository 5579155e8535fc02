/*
 * Converts between MIDI messages and control values in both directions, with the stored message as
 * the pattern. On the way in, learnMessage replaces the pattern and handleMessage scales the data
 * to 0..1, relying on the caller to have matched the message first. On the way out, sendFeedback
 * passes the value to the owning controller, which comes back to createFeedbackMessage for the
 * bytes to send.
 */
#include "MidiControl.h"

#include "ControllerIds.h"
#include "VnController.h"

#include <cmath>

namespace
{
    /** v × 127 to the nearest integer, halves to the even neighbour, kept to a data byte. */
    int toDataByte (float value) noexcept
    {
        return juce::jlimit (0, 127, (int) std::nearbyint ((double) value * 127.0));
    }
}

MidiControl::MidiControl (VnController* owner)
    : VnControl (owner),
      message (defaultMessage())
{
}

juce::MidiMessage MidiControl::defaultMessage()
{
    const juce::uint8 bytes[] = { 0xf0, 0xf7 };
    return juce::MidiMessage (bytes, 2);
}

//==============================================================================
void MidiControl::sendFeedback (float value)
{
    VnControl::sendFeedback (value);

    // The base call above has already run by now, so a held value is kept back from the controller
    // only.
    if (holdFeedbackValue (value))
        return;

    if (auto* owner = getController())
        owner->sendFeedback (this, value);
}

void MidiControl::writeState (juce::ValueTree& node) const
{
    VnControl::writeState (node);
    node.setProperty (ControllerIds::midiData, juce::var (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize())), nullptr);
}

void MidiControl::readState (const juce::ValueTree& node)
{
    VnControl::readState (node);

    const auto* data = node.getProperty (ControllerIds::midiData).getBinaryData();

    if (data == nullptr)
        return;

    if (data->getSize() < 2)
        message = defaultMessage();
    else
        message = juce::MidiMessage (data->getData(), (int) data->getSize());
}

void MidiControl::setMidiMessage (const juce::MidiMessage& newMessage)
{
    message = newMessage;
    sendChangeMessage();
}

//==============================================================================
bool MidiControl::isIgnoredWhileLearning (const juce::MidiMessage& incoming)
{
    return incoming.isActiveSense()
        || incoming.isMetaEvent()
        || incoming.isMidiClock()
        || incoming.isQuarterFrame()
        || incoming.isFullFrame()
        || incoming.isSongPositionPointer();
}

void MidiControl::learnMessage (const juce::MidiMessage& incoming)
{
    if (isIgnoredWhileLearning (incoming))
        return;

    message = incoming;

    // toggleLearning flips the state, so without this check a call outside learning would switch
    // learning on.
    if (isLearning())
        toggleLearning();

    if (getControlStyle() == button)
    {
        if (message.isProgramChange())
        {
            getTransform().setToggle (true);
        }
        else if (message.isNoteOn())
        {
            // A note-on with velocity 0 counts as a note-off and does not get here, so the maximum
            // input is at least 1 / 127; velocity 100 gives about 0.787.
            getTransform().setToggle (true);
            getTransform().setMaxInputValue ((float) message.getVelocity() / 127.0f);
        }
    }

    sendChangeMessage();
}

void MidiControl::handleMessage (const juce::MidiMessage& incoming)
{
    float x = 0.0f;

    if (incoming.isProgramChange())
    {
        if (getControlStyle() == button)
        {
            // Program changes carry no value of their own, so a button reacts only to its own
            // program number and then takes the top of its output range. Other styles use the
            // number as a position: program 64 gives 64 / 127, about 0.504.
            if (! message.isProgramChange() || incoming.getProgramChangeNumber() != message.getProgramChangeNumber())
                return;

            x = getTransform().getMaxOutputValue();
        }
        else
        {
            x = (float) incoming.getProgramChangeNumber() / 127.0f;
        }
    }
    else if (incoming.isNoteOff())   // note-offs and zero-velocity note-ons
    {
        x = 0.0f;
    }
    else if (incoming.isNoteOn())
    {
        x = (float) incoming.getVelocity() / 127.0f;
    }
    else if (incoming.isController())
    {
        x = (float) incoming.getControllerValue() / 127.0f;
    }
    else if (incoming.isPitchWheel())
    {
        x = (float) incoming.getPitchWheelValue() / 16383.0f;
    }

    // The hold starts before the value is set, so feedback sent from within setValue already falls
    // under it.
    startFeedbackHold();
    setValue (x);
}

juce::MidiMessage MidiControl::createFeedbackMessage (float value)
{
    const auto n = toDataByte (value);
    // getChannel gives 0 for a message without a channel, such as F0 F7, while the factory
    // functions below need 1 to 16.
    const auto channel = juce::jmax (1, message.getChannel());

    if (message.isController())
        return juce::MidiMessage::controllerEvent (channel, message.getControllerNumber(), n);

    if (message.isNoteOnOrOff())
    {
        // The first two bytes keep status, channel and note; only the velocity changes. A value of
        // 0 leaves a note-on status with velocity 0, which isNoteOnOrOff still accepts next time.
        const auto* raw = message.getRawData();
        message = juce::MidiMessage ((int) raw[0], (int) raw[1], n);
        return message;
    }

    if (message.isProgramChange())
        return juce::MidiMessage::programChange (channel, n);

    if (message.isPitchWheel())
    {
        // The cast cuts off the fraction, unlike toDataByte: 0.5 gives 8191.5 and is sent as 8191.
        const auto position = juce::jlimit (0, 16383, (int) ((double) value * 16383.0));
        return juce::MidiMessage::pitchWheel (channel, position);
    }

    return defaultMessage();
}
