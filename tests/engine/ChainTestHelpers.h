/*
 * Turns a chain into short strings of processor ids, so that a test can check a whole arrangement
 * in one comparison. One helper reads the live plug-ins and the other the plug-ins recorded in the
 * snapshots; side by side they show whether the stored ids still match the chain.
 */
#pragma once

#include "engine/ChainSnapshot.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"
#include "model/SnapshotListBase.h"

namespace velunor::test
{
    /** The processor ids the chain's snapshots are stored for, per snapshot: "a,b;c,d". */
    inline juce::String snapshotTargets (ProcessorChain& chain)
    {
        juce::StringArray perSnapshot;
        auto* list = chain.getSnapshotList();

        for (int i = 0; i < list->getNumSnapshots(); ++i)
        {
            juce::StringArray ids;

            /* A snapshot of another type leaves an empty place between the semicolons, so
               positions still match the list. */
            if (auto* snapshot = dynamic_cast<ChainSnapshot*> (list->getSnapshot (i)))
                for (int p = 0; p < snapshot->getNumPluginSnapshots(); ++p)
                    ids.add (juce::String (snapshot->getPluginSnapshot (p)->getProcessorId()));

            perSnapshot.add (ids.joinIntoString (","));
        }

        return perSnapshot.joinIntoString (";");
    }

    /** The chain's plug-ins' processor ids in chain order: "a,b,c". */
    inline juce::String pluginIds (const ProcessorChain& chain)
    {
        juce::StringArray ids;

        for (auto& container : chain.getPlugins())
            ids.add (juce::String (container->getProcessorId()));

        return ids.joinIntoString (",");
    }
}
