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

    /** The processor id stored in the tree's "ChainSettings" child; 0 when there is none. */
    static int getStoredChainId (const juce::ValueTree& tree);

    bool writeToFile (const juce::File& file, juce::String& error);
    bool loadFromFile (const juce::File& file, juce::String& error);

    /** Asks for a "*.chain" file and writes to it, or loads it; a failure is shown. */
    void saveToChosenFile();
    void loadFromChosenFile();

private:
    ProcessorChain& chain;

    JUCE_DECLARE_NON_COPYABLE (ChainFile)
};
