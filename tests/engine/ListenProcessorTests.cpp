// The listen bus in its first form: the built-in node 158 with two silent outputs.
#include <gtest/gtest.h>

#include "engine/ListenProcessor.h"
#include "rig/RealtimeGuard.h"

TEST (ListenProcessor, IsTheBuiltInNode158WithTwoOutputs)
{
    ListenProcessor bus (nullptr);

    EXPECT_EQ (bus.getProcessorId(), 158);
    EXPECT_EQ (bus.getName(), "Listen Bus");
    EXPECT_EQ (bus.getControllableType(), "Listen-Bus-Processor");
    EXPECT_EQ (bus.getProcessorType(), VnProcessorBase::builtInNode);
    EXPECT_EQ (bus.getParameterName (VnProcessorBase::audioMuteId), "PFL");
    EXPECT_EQ (bus.getParameterText (VnProcessorBase::audioMuteId), "");
    EXPECT_FALSE (bus.hasAudioInput());
    EXPECT_TRUE (bus.hasAudioOutput());
    EXPECT_FALSE (bus.hasMidiInput());
    EXPECT_FALSE (bus.hasMidiOutput());
    EXPECT_FALSE (bus.acceptsMidi());
    EXPECT_EQ (bus.getNumPrograms(), 0);
    EXPECT_EQ (bus.getTotalNumOutputChannels(), 2);
}

TEST (ListenProcessor, PlaysSilenceWhateverReachesItsInputs)
{
    ListenProcessor bus (nullptr);
    bus.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 3; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.7f, 256);

        {
            velunor::test::RealtimeGuard guard;
            bus.processBlock (buffer, midi);
        }

        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f) << block;
    }
}
