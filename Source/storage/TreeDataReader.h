#pragma once

#include "storage/TreeDataDecoder.h"

#include <juce_data_structures/juce_data_structures.h>

/** Reads juce::ValueTree's binary encoding (what juce::ValueTree::writeToStream writes) with a
    bound on everything it builds.

    juce::ValueTree::readFromStream trusts the counts in the data: a child count reserves that
    many slots before a single child is read, a binary property allocates the size it claims,
    and every property is added after a search through the properties before it. A few hundred
    bytes can thus ask for gigabytes, and a few megabytes of properties take minutes. This
    reader walks the same encoding (TreeDataDecoder) and checks every count against the bytes that are left and
    against its limits before it allocates anything, so the memory it takes stays proportional
    to the data and bounded by the limits, and the time spent on property searches (n² / 2 steps
    for a node of n properties) stays under a budget that a large real project keeps well within.

    Files the program wrote with juce::ValueTree::writeToStream read back as the same tree.
    Refused: a node or property without a name, counts that the remaining bytes cannot hold,
    text that is not UTF-8, and anything over the limits. Bytes after the tree are ignored, as
    juce::ValueTree::readFromStream ignores them.

    Any thread; depends on juce_core and juce_data_structures.
*/
class TreeDataReader final
{
public:
    using Limits = TreeDataLimits;

    /** The tree the data encodes, or an invalid tree and the reason in error. */
    static juce::ValueTree read (const void* data, size_t numBytes, juce::String& error, const Limits& limits = {});

    /** The root node with its properties and without children, from data that may stop after
        the root's last property (see TreeDataDecoder::decodeRootProperties). */
    static juce::ValueTree readRootProperties (const void* data, size_t numBytes, juce::String& error,
                                               const Limits& limits = {});

private:
    TreeDataReader() = delete;
};
