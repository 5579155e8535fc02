#include "project/RedundancyModule.h"

RedundancyModule::RedundancyModule() = default;
RedundancyModule::~RedundancyModule() = default;

void RedundancyModule::registerSyncListeners()
{
    syncListenersRegistered = true;
}
