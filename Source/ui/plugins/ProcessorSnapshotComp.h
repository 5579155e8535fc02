#pragma once

#include "ui/plugins/SelectedProcessorLinesPanel.h"

/** The "Plugin Snapshots" side panel: the snapshots of the selected plug-in or chain, in list
    order.

    Message thread only.
*/
class ProcessorSnapshotComp final : public SelectedProcessorLinesPanel
{
public:
    ProcessorSnapshotComp (PluginWindowManager* windowManager, DataModule* dataModule);
    ~ProcessorSnapshotComp() override;

private:
    void showProcessor() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorSnapshotComp)
};
