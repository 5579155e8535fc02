#include "ui/plugins/ProcessorSnapshotComp.h"

#include "model/ProcessorWithSnapshot.h"
#include "model/SnapshotBase.h"
#include "model/SnapshotListBase.h"
#include "model/VnProcessorBase.h"

ProcessorSnapshotComp::ProcessorSnapshotComp (PluginWindowManager* windows, DataModule* root)
    : SelectedProcessorLinesPanel (windows, root, "snapshot-rows")
{
    setComponentID ("plugin-snapshots-panel");
    followCurrentSelection();
}

ProcessorSnapshotComp::~ProcessorSnapshotComp() = default;

void ProcessorSnapshotComp::showProcessor()
{
    juce::StringArray lines;

    if (auto* withSnapshots = dynamic_cast<ProcessorWithSnapshot*> (processor.get()))
        if (auto* list = withSnapshots->getSnapshotList())
            for (int i = 0; i < list->getNumSnapshots(); ++i)
                if (auto* snapshot = list->getSnapshot (i))
                    lines.add (snapshot->getName());

    rows.setLines (lines);
}
