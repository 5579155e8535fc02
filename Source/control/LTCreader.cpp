#include "control/LTCreader.h"

LTCreader::LTCreader (DataModule* root)
    : BuiltInProcessor (root)
{
    setPlayConfigDetails (1, 0, getSampleRate(), getBlockSize());
    setProcessorId (processorId);
}

LTCreader::~LTCreader() = default;

void LTCreader::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
}

void LTCreader::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void LTCreader::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void LTCreader::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}
