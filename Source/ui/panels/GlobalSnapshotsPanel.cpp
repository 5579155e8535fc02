#include "ui/panels/GlobalSnapshotsPanel.h"

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

GlobalSnapshotsPanel::GlobalSnapshotsPanel (DataModule* dataModule)
    : SidePanelList ("global-snapshots-list", [dataModule]
      {
          juce::StringArray names;
          if (dataModule != nullptr)
              if (auto* snapshots = dataModule->getGlobalSnapshotList())
                  for (int i = 0; i < snapshots->getNumSnapshots(); ++i)
                      names.add (snapshots->getSnapshot (i)->getName());
          return names;
      })
{
}
