#pragma once

#include "ui/plugins/PanelLineList.h"
#include "ui/plugins/PluginEditorBase.h"

/** The "Plugin Snapshots" side panel: the snapshots of the selected plug-in or chain, in list
    order.

    Message thread only.
*/
class ProcessorSnapshotComp final : public PluginEditorBase
{
public:
    ProcessorSnapshotComp (PluginWindowManager* windowManager, DataModule* dataModule);
    ~ProcessorSnapshotComp() override;

    /** The rows the panel shows for the selected processor. */
    const juce::StringArray& getRows() const noexcept   { return rows.getLines(); }

    /** Reads the shown processor again. */
    void refresh();

    void resized() override;

private:
    void showProcessor() override;
    void showNothing() override;

    PanelLineList rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorSnapshotComp)
};
