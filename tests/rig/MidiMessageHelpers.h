/*
 * Copies a MIDI message's bytes into a vector that stays valid after the message is gone.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace velunor::test
{
    /** The raw bytes of a message. */
    inline std::vector<juce::uint8> bytesOf (const juce::MidiMessage& message)
    {
        return std::vector<juce::uint8> (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }
}
