/*
 * Rewrites the plug-in ids held in stored view sets, using a stack of trees still to visit.
 */
#include "model/StoredViewSet.h"

#include <vector>

void StoredViewSet::remapProcessorIds (juce::ValueTree tree, const std::function<int (int)>& newIdOf)
{
    // Walked without recursion: the tree comes from a file and may be nested arbitrarily deep.
    std::vector<juce::ValueTree> pending { tree };

    while (! pending.empty())
    {
        // A ValueTree copy shares its data, so edits made through it reach the caller's tree.
        const auto next = pending.back();
        pending.pop_back();

        for (auto child : next)
        {
            if (child.hasType (item) && next.hasType (items) && child.hasProperty (pluginId))
            {
                // Ids are stored as unsigned numbers: 4294967295 is read as -1 and would be
                // written back as 4294967295.
                const auto storedId = (int) (unsigned int) (juce::int64) child.getProperty (pluginId);
                const auto newId = newIdOf (storedId);

                if (newId != storedId)
                    child.setProperty (pluginId, (juce::int64) (unsigned int) newId, nullptr);
            }
            else if (child.getNumChildren() > 0)
            {
                pending.push_back (child);
            }
        }
    }
}
