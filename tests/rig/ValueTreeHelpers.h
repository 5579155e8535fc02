#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velunor::test
{
    /** The types of a tree's children, in order. */
    inline juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }
}
