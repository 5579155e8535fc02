#include "model/PluginDatabaseController.h"

PluginDatabaseController::PluginDatabaseController() = default;

PluginDatabaseController::~PluginDatabaseController()
{
    stopThreads();
}

void PluginDatabaseController::startThumbnailCheck (const juce::KnownPluginList&)
{
    // No checker thread yet: nothing is looked for and the client stays idle.
}

bool PluginDatabaseController::isBusy() const noexcept
{
    return checking.load() || downloading.load();
}

void PluginDatabaseController::stopThreads()
{
    // No threads yet.
}
