#pragma once

#include "engine/BuiltInProcessor.h"

/** The listen (PFL) bus: the built-in node 158 that plays what the processor in listen hands it.

    This is its first form: a node with two outputs that renders silence. The slots that the
    processor in listen pushes its buffer into, and their lock-free hand-over to this node, come
    with the listen work.
*/
class ListenProcessor final : public BuiltInProcessor
{
public:
    /** The bus's fixed processor id. */
    static constexpr int processorId = 158;

    explicit ListenProcessor (DataModule* dataModule);
    ~ListenProcessor() override;

    //==============================================================================
    const juce::String getName() const override   { return "Listen Bus"; }

    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;


    //==============================================================================
    bool hasAudioInput() const override    { return false; }
    bool hasAudioOutput() const override   { return true; }
    juce::String getControllableType() override   { return "Listen-Bus-Processor"; }

    using VnProcessorBase::getParameterName;
    using VnProcessorBase::getParameterText;
    const juce::String getParameterName (int parameterId) override;
    const juce::String getParameterText (int parameterId) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenProcessor)
};
