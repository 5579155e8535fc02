#pragma once

#include <juce_data_structures/juce_data_structures.h>

class GlobalSnapshotFilter;

/** The global-snapshot filter presets kept in the application-data file "filterPresets.xml":
    the list's default filter first, then the presets in their order.

    The file is written through StoredFileWriter (a failed write leaves the old file) and read
    through AppDataFiles: a damaged file is set aside and reported, a missing one reads as
    nothing. In the file a filter's processor switches are "Processor" children with "id" and
    "filtered" (toFileForm), since XML names cannot start with a digit; the root's tag is not
    checked.

    Message thread.
*/
class GlobalSnapshotFilterPresets final
{
public:
    /** "filterPresets.xml" in the application-data folder. */
    static juce::File getDefaultFile();

    /** Reads the file: its first filter into defaultFilter (skipped when that is null), each
        other one appended to presets as a new filter. A missing or damaged file changes
        nothing. */
    static void read (const juce::File& file, GlobalSnapshotFilter* defaultFilter,
                      juce::OwnedArray<GlobalSnapshotFilter>& presets);

    /** Writes the default filter (when given) and then the presets over the file. */
    static juce::Result write (const juce::File& file, const GlobalSnapshotFilter* defaultFilter,
                               const juce::OwnedArray<GlobalSnapshotFilter>& presets);

    /** The file's form of a filter node written by GlobalSnapshotFilter::saveToValueTree, and
        back: processor switches as "Processor" children. fromFileForm makes a switch of each
        "Processor" entry whose id is a decimal number and drops the others; children of other
        types stay as they are. */
    static juce::ValueTree toFileForm (const juce::ValueTree& filterNode);
    static juce::ValueTree fromFileForm (const juce::ValueTree& fileNode);

private:
    GlobalSnapshotFilterPresets() = delete;
};
