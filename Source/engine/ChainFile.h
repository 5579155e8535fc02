#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ProcessorChain;
class ProjectLoadLogger;

/** A chain's state tree and its "*.chain" files.

    The tree holds "ChainViewOrder" and the children "ChainSettings", "ChainPlugins" (one
    "Plugin" per plug-in, in order) and "ChainSnapshotList". Projects store it as a "Chain"
    child; a chain file is the same tree under the root "VelunorChain", written as XML.

    Message thread. Plug-ins are read back through the ProcessorManager's load path, so only
    types the catalogue knows are instantiated.
*/
class ChainFile final
{
public:
    explicit ChainFile (ProcessorChain& chainToUse) noexcept   : chain (chainToUse) {}

    void writeToValueTree (juce::ValueTree& tree);
    void restoreFromValueTree (const juce::ValueTree& tree, bool keepStoredIdentity, ProjectLoadLogger* log);

    /** The processor id stored in the tree's "ChainSettings" child, as stored (any 64-bit
        number); 0 when there is none. */
    static juce::int64 getStoredChainId (const juce::ValueTree& tree);

    /** Writes the chain through StoredFileWriter (a link's target is replaced, a folder in the
        way stays); false and the reason in error on a failure. */
    bool writeToFile (const juce::File& file, juce::String& error);

    /** Reads a chain file through StoredFileReader, limits its channels (StoredChainCheck, a
        message lists what changed) and replaces the chain's plug-ins and snapshots with the
        file's; false and the reason in error, and the chain unchanged, when the file cannot be
        read or is not a chain file. */
    bool loadFromFile (const juce::File& file, juce::String& error);

    /** Larger chain files are refused unread. */
    static constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

    /** Asks for a "*.chain" file and writes to it, or loads it; a failure is shown. */
    void saveToChosenFile();
    void loadFromChosenFile();

private:
    ProcessorChain& chain;

    JUCE_DECLARE_NON_COPYABLE (ChainFile)
};
