#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The settings the chain dialogs, the new-chain dialog and the chain settings container exchange
    with a chain (ProcessorChain::ChainSettings). The first* fields and numberOfChains are used for
    new chains only; delayMode is one of ProcessorChain::DelayMode.

    A header of its own, so that what only passes settings around (the chain manager, the settings
    container of a global snapshot, the chain dialogs) does not include the chain.
*/
struct ChainSettings
{
    juce::Colour chainColour { 0x00000000 };
    juce::AudioProcessor::BusesLayout busesLayout;
    int firstInputNodeId = 0;
    int firstOutputNodeId = 0;
    int firstInputChannel = -1;
    int firstOutputChannel = -1;
    int numberOfChains = 1;
    juce::String chainName;
    bool muteAffectsInput = false;
    int delayMode = 0;
    int adcGroup = 0;
    float manualDelayMs = 0.0f;
};
