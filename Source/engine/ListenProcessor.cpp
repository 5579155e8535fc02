#include "engine/ListenProcessor.h"

ListenProcessor::ListenProcessor (DataModule* root)
    : BuiltInProcessor (root)
{
    setPlayConfigDetails (2, 2, getSampleRate(), getBlockSize());
    setProcessorId (processorId);
}

ListenProcessor::~ListenProcessor() = default;

void ListenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Nothing is pushed to the bus yet, and what the graph delivers to its inputs is never
    // played: the bus is silent.
    buffer.clear();
}

const juce::String ListenProcessor::getParameterName (int)
{
    return "PFL";
}

const juce::String ListenProcessor::getParameterText (int)
{
    return {};
}
