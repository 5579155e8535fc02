#pragma once

#include "model/VnProcessorBase.h"

/** The listen (PFL) bus: the built-in node 158 that plays what the processor in listen hands it.

    This is its first form: a node with two outputs that renders silence. The slots that the
    processor in listen pushes its buffer into, and their lock-free hand-over to this node, come
    with the listen work.
*/
class ListenProcessor final : public VnProcessorBase
{
public:
    /** The bus's fixed processor id. */
    static constexpr int processorId = 158;

    explicit ListenProcessor (DataModule* dataModule);
    ~ListenProcessor() override;

    //==============================================================================
    const juce::String getName() const override   { return "Listen Bus"; }
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override   { return 0.0; }
    bool acceptsMidi() const override              { return false; }
    bool producesMidi() const override             { return false; }
    juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
    bool hasEditor() const override                { return false; }
    int getNumPrograms() override                  { return 0; }
    int getCurrentProgram() override               { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override   { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    //==============================================================================
    bool hasAudioInput() const override    { return false; }
    bool hasAudioOutput() const override   { return true; }
    bool hasMidiInput() const override     { return false; }
    bool hasMidiOutput() const override    { return false; }
    int getProcessorType() const override  { return builtInNode; }
    juce::String getControllableType() override   { return "Listen-Bus-Processor"; }

    using VnProcessorBase::getParameterName;
    using VnProcessorBase::getParameterText;
    const juce::String getParameterName (int parameterId) override;
    const juce::String getParameterText (int parameterId) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenProcessor)
};
