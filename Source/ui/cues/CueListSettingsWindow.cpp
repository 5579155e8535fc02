#include "ui/cues/CueListSettingsWindow.h"

#include "cues/CueList.h"

CueListSettingsWindow::CueListSettingsWindow (CueList& listToEdit, DataModule& root)
    : cueList (&listToEdit), dataModule (root)
{
    setSize (350, 600);
}

CueListSettingsWindow::~CueListSettingsWindow() = default;

CueList* CueListSettingsWindow::getCueList() const
{
    return cueList.get();
}
