#include "project/ProjectManager.h"

ProjectManager::ProjectManager (DataModule* root)
    : dataModule (root)
{
}

ProjectManager::~ProjectManager() = default;
