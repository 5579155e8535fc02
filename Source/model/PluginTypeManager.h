#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DataModule;

/** The catalogue of plug-in types known on this machine.

    This is its first form, so that the model root can own it. The known-plug-in list, instance
    creation and the recent, hidden and library lists arrive with the catalogue work.

    Message thread only.
*/
class PluginTypeManager final
{
public:
    explicit PluginTypeManager (DataModule* dataModule);
    ~PluginTypeManager();

private:
    DataModule* dataModule = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginTypeManager)
};
