#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "model/PluginPresetsFinder.h"
#include "model/ProcessorAddRemoveListener.h"

/** The plug-in library: for each plug-in type added while the program runs, the programs its
    first instance reports and the preset files found for it on disk. Nothing is stored; entries
    stay for the whole run.

    The tree "LibraryData" has one child per type, named by getEntryName ("<descriptive name>-<format>"),
    newest first. Each entry holds "PresetFiles" (index 0) and "Programs" (index 1):
    - "Programs": children "Program<index>" with "ProgramName", "DataType" = "Program" and
      "ProgramNumber", the last program first;
    - "PresetFiles": children "PresetFiles" with "FilePath", "ProgramName" (file name without
      extension) and "DataType" = "File", in the reverse of the order they were delivered.

    The first instance of a type fills its programs and queues a preset search on the finder's
    thread; the result is posted to the message thread and dropped when the controller is gone
    by then.

    Message thread only.
*/
class LibraryController final : public ProcessorAddRemoveListener
{
public:
    LibraryController();
    ~LibraryController() override;

    /** Adds the hosted instance of a plug-in node to the library; other processors are ignored. */
    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;
    void processorRemoved (VnProcessorBase*) override {}

    /** The entry of the instance's type, or an invalid tree. */
    juce::ValueTree getLibraryEntry (juce::AudioPluginInstance& instance) const;

    /** Makes the entry of the instance's type with its programs and queues its preset search;
        nothing when the type has an entry already. */
    void addPluginToLibrary (juce::AudioPluginInstance& instance);

    /** The entry of the type, made (with empty "Programs" and "PresetFiles") when missing. */
    juce::ValueTree getOrCreateLibraryEntry (const juce::PluginDescription& description);

    /** Adds preset files to the type's entry, each inserted at index 0. */
    void addPresetFiles (const juce::PluginDescription& description, const juce::Array<juce::File>& files);

    /** The whole library. */
    juce::ValueTree getLibraryData() const noexcept   { return libraryData; }

    /** The preset search of the library (to learn whether searches are pending). */
    const PluginPresetsFinder& getPresetsFinder() const noexcept   { return presetsFinder; }

    /** "<descriptive name>-<format name>": the type of a library entry. */
    static juce::String getEntryName (const juce::PluginDescription& description);

private:
    // before the finder, whose callback holds a weak reference made in the constructor
    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryController)

    juce::ValueTree libraryData { juce::Identifier ("LibraryData") };
    PluginPresetsFinder presetsFinder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryController)
};
