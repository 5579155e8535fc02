#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One plug-in that a project load could only host as a placeholder.

    The processor manager fills it when it loads a plug-in that cannot be created, the project's
    load log keeps a list of them, and the missing-plug-ins view shows them and lets the user pick
    a replacement for every placeholder of the same type.
*/
struct FailedPluginEntry
{
    /** The description the placeholder was made for: the catalogue's, or, when the catalogue did
        not know the stored type, one made up from the stored tree. */
    juce::PluginDescription description;

    /** The name of the chain that holds the plug-in; empty for a standalone plug-in. */
    juce::String chainName;

    /** 1 when the catalogue knew the stored type (the plug-in exists but failed to load), 0 when
        the description was made up (the type is unknown on this machine). */
    int typeFound = 0;

    /** The processor id the placeholder was given. */
    int processorId = 0;
};
