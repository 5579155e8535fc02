#pragma once

#include "storage/TreeDataReader.h"

#include <juce_data_structures/juce_data_structures.h>

/** Reads a project file's bytes into a project tree, and nothing else.

    The bytes go through the bounded reader of juce::ValueTree's binary encoding (TreeDataReader),
    never through juce::ValueTree::readFromStream, which trusts the counts in the data; a tree
    read is a project only with the root type "VelunorProjectFile". Anything else is refused
    with a reason, so a chain file, a damaged file or a file of another program never reaches
    the model.

    The opener sets "ProjectFilePath" on the tree itself; a value of that key stored in the file
    is removed here, so the project's file is always the one it was read from.

    Any thread; depends on juce_core and juce_data_structures.
*/
class ProjectFileReader final
{
public:
    /** The root type of a project tree. */
    static inline const juce::Identifier projectFileType { "VelunorProjectFile" };

    /** The root key the opener gives the path of the file it read. */
    static inline const juce::Identifier filePathKey { "ProjectFilePath" };

    /** True for a valid tree of the project root type. */
    static bool isProjectTree (const juce::ValueTree& tree);

    /** The project tree the bytes hold, or an invalid tree and the reason in error. */
    static juce::ValueTree read (const void* data, size_t numBytes, juce::String& error,
                                 const TreeDataReader::Limits& limits = {});

private:
    ProjectFileReader() = delete;
};
