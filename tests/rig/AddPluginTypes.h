#pragma once

#include "model/PluginTypeManager.h"
#include "rig/MessagePump.h"

namespace velunor::test
{
    /** Has the catalogue examine the files (each in a scanner child, off the message thread) and
        runs the message loop until their types are in the known list. The limit is a hang guard:
        a plug-in that hangs its child is given up after a minute. */
    inline bool addPluginTypes (PluginTypeManager& catalogue, const juce::StringArray& files)
    {
        bool done = false;
        catalogue.addTypes (files, [&done] { done = true; });
        return pumpUntil ([&done] { return done; }, 180000);
    }
}
