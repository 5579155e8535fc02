#include "model/PluginTypeManager.h"

PluginTypeManager::PluginTypeManager (DataModule* root)
    : dataModule (root)
{
}

PluginTypeManager::~PluginTypeManager() = default;
