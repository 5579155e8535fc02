#include "cues/CueListManager.h"

CueListManager::CueListManager (DataModule* root)
    : dataModule (root)
{
}

CueListManager::~CueListManager() = default;

void CueListManager::clear()
{
    sendChangeMessage();
}
