#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor::test
{
    /** Writes the program's plug-in list ("PluginsX64.xml" in its application-data folder)
        holding the one VST2 plug-in file, as a scan would leave it. Returns the plug-in type's
        name, empty when the file cannot be read. */
    inline juce::String writeKnownPluginsFile (const juce::File& vst2PluginFile, const juce::File& appDataFolder)
    {
        juce::VSTPluginFormat vst;
        juce::OwnedArray<juce::PluginDescription> found;
        vst.findAllTypesForFile (found, vst2PluginFile.getFullPathName());

        if (found.isEmpty())
            return {};

        juce::KnownPluginList list;
        list.addType (*found.getFirst());

        juce::XmlElement root ("PROPERTIES");
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "KnownPluginList");
        entry->setAttribute ("val", list.createXml()->toString());
        appDataFolder.createDirectory();
        root.writeTo (appDataFolder.getChildFile ("PluginsX64.xml"));
        return found.getFirst()->name;
    }
}
