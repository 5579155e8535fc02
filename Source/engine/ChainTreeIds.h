#pragma once

#include <juce_core/juce_core.h>

/** The keys of a chain's stored tree (a project's "Chain" child, or the root "VelunorChain" of a
    "*.chain" file), shared by the chain file, the chain's settings and the check of stored
    chains. */
namespace ChainTree
{
    inline const juce::Identifier chainViewOrder { "ChainViewOrder" };
    inline const juce::Identifier chainSettings { "ChainSettings" };
    inline const juce::Identifier chainPlugins { "ChainPlugins" };
    inline const juce::Identifier plugin { "Plugin" };
    inline const juce::Identifier chainSnapshotList { "ChainSnapshotList" };
    inline const juce::Identifier velunorChain { "VelunorChain" };
    inline const juce::Identifier pluginUid { "pluginUid" };
}

/** The keys of a chain's "ChainSettings" child. */
namespace ChainSettingsTree
{
    inline const juce::Identifier adcGroup { "ChainADCgroup" };
    inline const juce::Identifier colour { "ChainColour" };
    inline const juce::Identifier delayMode { "DelayMode" };
    inline const juce::Identifier manualDelayMs { "ManualDelayMs" };
    inline const juce::Identifier inputCount { "ChainInputCount" };
    inline const juce::Identifier outputCount { "ChainOutputCount" };
    inline const juce::Identifier inputConfig { "ChainMainInputBusConfig" };
    inline const juce::Identifier outputConfig { "ChainMainOutputBusConfig" };
    inline const juce::Identifier sideChainCount { "SideChainCount" };
    inline const juce::Identifier auxCount { "AuxCount" };
    inline const juce::Identifier muteAffectsInput { "MuteAffectsInput" };
    inline const juce::Identifier legacyCount { "ChainIOcount" };   // read, never written
    inline const juce::Identifier processorOrder { "ProcessorOrder" };
    inline const juce::Identifier plug { "plug" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier type { "type" };
}
