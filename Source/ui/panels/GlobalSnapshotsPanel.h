#pragma once

#include "ui/panels/SidePanelList.h"

class DataModule;

/** The "Global Snapshots" side panel in its least form: the global snapshots by name. */
class GlobalSnapshotsPanel final : public SidePanelList
{
public:
    explicit GlobalSnapshotsPanel (DataModule* dataModule);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotsPanel)
};
