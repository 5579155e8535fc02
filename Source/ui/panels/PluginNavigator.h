#pragma once

#include "ui/panels/SidePanelList.h"

class DataModule;
class PluginWindowManager;

/** The "Navigator" side panel in its least form: the plug-ins of the project by name; a click
    selects one. */
class PluginNavigator final : public SidePanelList
{
public:
    PluginNavigator (DataModule* dataModule, PluginWindowManager& windows);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNavigator)
};
