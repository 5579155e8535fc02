#pragma once

#include "ui/panels/SidePanelList.h"

class CueListManager;
class CueListWindowManager;
class DataModule;

/** The "Cue Lists" side panel in its least form: the cue lists by number. */
class CueListPanel final : public SidePanelList
{
public:
    CueListPanel (DataModule* dataModule, CueListManager* cueLists, CueListWindowManager* windows);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListPanel)
};
