#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace velunor::test
{
    /** Writes the program's plug-in list ("PluginsX64.xml" in its application-data folder)
        holding the first type of each plug-in file (read with the format given beside it), as a
        scan would leave it. Returns the types in order; none when a file cannot be read. */
    inline juce::Array<juce::PluginDescription> writeKnownPluginsFile (const std::vector<std::pair<juce::AudioPluginFormat*, juce::File>>& pluginFiles,
                                                    const juce::File& appDataFolder)
    {
        juce::KnownPluginList list;
        juce::Array<juce::PluginDescription> types;

        for (const auto& [format, file] : pluginFiles)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, file.getFullPathName());

            if (found.isEmpty())
                return {};

            list.addType (*found.getFirst());
            types.add (*found.getFirst());
        }

        juce::XmlElement root ("PROPERTIES");
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "KnownPluginList");
        entry->setAttribute ("val", list.createXml()->toString());
        appDataFolder.createDirectory();
        root.writeTo (appDataFolder.getChildFile ("PluginsX64.xml"));
        return types;
    }

    /** The list holding the types of the plug-in files, each of the format's kind. Returns the
        first type's name, empty when a file cannot be read. */
    inline juce::String writeKnownPluginsFile (juce::AudioPluginFormat& format, const juce::Array<juce::File>& pluginFiles,
                                               const juce::File& appDataFolder)
    {
        std::vector<std::pair<juce::AudioPluginFormat*, juce::File>> files;

        for (const auto& file : pluginFiles)
            files.emplace_back (&format, file);

        return writeKnownPluginsFile (files, appDataFolder).getFirst().name;
    }

    /** The list holding the one VST2 plug-in file. */
    inline juce::String writeKnownPluginsFile (const juce::File& vst2PluginFile, const juce::File& appDataFolder)
    {
        juce::VSTPluginFormat vst;
        return writeKnownPluginsFile (vst, { vst2PluginFile }, appDataFolder);
    }
}
