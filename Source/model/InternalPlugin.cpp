/*
 * Describes the built-in plug-in types to JUCE; subclasses that keep this method share one
 * identifier and one unique id.
 */
#include "model/InternalPlugin.h"

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    const juce::String identifier (internalIdentifier);

    description.pluginFormatName = "internal";
    description.descriptiveName = "internal";
    description.fileOrIdentifier = identifier;
    description.uniqueId = identifier.hashCode();
    description.category = "Effect";
}
