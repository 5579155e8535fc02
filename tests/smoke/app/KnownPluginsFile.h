#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor::test
{
    /** Writes the program's plug-in list ("PluginsX64.xml" in its application-data folder)
        holding the types of the plug-in files (each of the format's kind), as a scan would leave
        it. Returns the first type's name, empty when a file cannot be read. */
    inline juce::String writeKnownPluginsFile (juce::AudioPluginFormat& format, const juce::Array<juce::File>& pluginFiles,
                                               const juce::File& appDataFolder)
    {
        juce::KnownPluginList list;
        juce::String firstName;

        for (const auto& file : pluginFiles)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, file.getFullPathName());

            if (found.isEmpty())
                return {};

            list.addType (*found.getFirst());

            if (firstName.isEmpty())
                firstName = found.getFirst()->name;
        }

        juce::XmlElement root ("PROPERTIES");
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "KnownPluginList");
        entry->setAttribute ("val", list.createXml()->toString());
        appDataFolder.createDirectory();
        root.writeTo (appDataFolder.getChildFile ("PluginsX64.xml"));
        return firstName;
    }

    /** The list holding the one VST2 plug-in file. */
    inline juce::String writeKnownPluginsFile (const juce::File& vst2PluginFile, const juce::File& appDataFolder)
    {
        juce::VSTPluginFormat vst;
        return writeKnownPluginsFile (vst, { vst2PluginFile }, appDataFolder);
    }
}
