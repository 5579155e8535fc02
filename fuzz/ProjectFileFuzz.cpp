// The project file reader: any bytes end in a project tree or a reason, never a crash, a hang or
// a runaway allocation. What it accepts, juce::ValueTree::readFromStream reads as the same tree
// (a value JUCE reads as a number that is not finite reads here as 0), so the bounded reader
// changes nothing for a valid file; what it refuses comes with a reason.
#include "project/ProjectFileReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
    bool sameValue (const juce::var& ours, const juce::var& juces)
    {
        if (juces.isDouble() && ! std::isfinite ((double) juces))
            return ours.isDouble() && (double) ours == 0.0;

        if (juces.isArray())
        {
            const auto* a = ours.getArray();
            const auto* b = juces.getArray();

            if (a == nullptr || a->size() != b->size())
                return false;

            for (int i = 0; i < a->size(); ++i)
                if (! sameValue (a->getReference (i), b->getReference (i)))
                    return false;

            return true;
        }

        if (juces.isBinaryData())
            return ours.isBinaryData() && *ours.getBinaryData() == *juces.getBinaryData();

        return ours.hasSameTypeAs (juces) && ours == juces;
    }

    bool sameTree (const juce::ValueTree& ours, const juce::ValueTree& juces)
    {
        if (ours.getType() != juces.getType() || ours.getNumProperties() != juces.getNumProperties()
            || ours.getNumChildren() != juces.getNumChildren())
            return false;

        for (int i = 0; i < juces.getNumProperties(); ++i)
        {
            const auto name = juces.getPropertyName (i);

            if (ours.getPropertyName (i) != name || ! sameValue (ours[name], juces[name]))
                return false;
        }

        for (int i = 0; i < juces.getNumChildren(); ++i)
            if (! sameTree (ours.getChild (i), juces.getChild (i)))
                return false;

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    TreeDataReader::Limits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 16;
    limits.maxNodes = 512;
    limits.maxProperties = 2048;
    limits.maxPropertiesPerNode = 256;
    limits.maxDistinctNames = 512;
    limits.maxPropertySearchSteps = 50000;

    juce::String error;
    const auto tree = ProjectFileReader::read (data, size, error, limits);

    if (! tree.isValid())
    {
        if (error.isEmpty())
            __builtin_trap();

        return 0;
    }

    if (! error.isEmpty() || ! ProjectFileReader::isProjectTree (tree) || tree.hasProperty (ProjectFileReader::filePathKey))
        __builtin_trap();

    // Accepted bytes are safe for JUCE's own reader: its tree must be the same.
    auto juces = juce::ValueTree::readFromData (data, size);
    juces.removeProperty (ProjectFileReader::filePathKey, nullptr);

    if (! sameTree (tree, juces))
        __builtin_trap();

    return 0;
}
