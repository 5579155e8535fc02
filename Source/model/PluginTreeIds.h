#pragma once

#include <juce_core/juce_core.h>

/** The keys of a plug-in's stored tree ("Plugin"), shared by the plug-in node that writes and
    reads it and the processor manager that makes plug-ins from it. */
namespace PluginTree
{
    inline const juce::Identifier pluginTypeId { "pluginTypeId" };
    inline const juce::Identifier pluginTypeName { "pluginTypeName" };
    inline const juce::Identifier pluginUid { "pluginUid" };
    inline const juce::Identifier bussesLayout { "bussesLayout" };
    inline const juce::Identifier pluginCopy { "pluginCopy" };
    inline const juce::Identifier pluginSnapshot { "PluginSnapshot" };
}

/** The keys of a plug-in's stored bus layout (the "bussesLayout" child of its tree), shared by
    the plug-in node and the check of stored chains. */
namespace PluginBusTree
{
    inline const juce::Identifier bussesLayout { "bussesLayout" };
    inline const juce::Identifier inputBusses { "inputBusses" };
    inline const juce::Identifier outputBusses { "outputBusses" };
    inline const juce::Identifier inputBus { "inputBus" };
    inline const juce::Identifier outputBus { "outputBus" };
    inline const juce::Identifier channelCount { "channelCount" };
    inline const juce::Identifier index { "index" };
    inline const juce::Identifier busLayoutName { "busLayoutName" };
}
