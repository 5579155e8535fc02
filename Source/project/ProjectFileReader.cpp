/*
 * Passes the bytes through three gates: the bounded decode, the root type check and the removal of
 * a stored path.
 */
#include "project/ProjectFileReader.h"

bool ProjectFileReader::isProjectTree (const juce::ValueTree& tree)
{
    return tree.isValid() && tree.hasType (projectFileType);
}

juce::ValueTree ProjectFileReader::read (const void* data, size_t numBytes, juce::String& error,
                                         const TreeDataReader::Limits& limits)
{
    auto tree = TreeDataReader::read (data, numBytes, error, limits);

    if (! tree.isValid())
        return {};

    if (! isProjectTree (tree))
    {
        error = "the file holds a \"" + tree.getType().toString() + "\", not a project";
        return {};
    }

    tree.removeProperty (filePathKey, nullptr);
    // A success leaves error empty, whatever text the caller passed in.
    error.clear();
    return tree;
}
