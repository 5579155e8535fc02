/*
 * Holds one detached snapshot that copy fills from a plug-in and paste recalls, chunk included,
 * until clear drops it.
 */
#include "model/PluginSettingsClipboard.h"

#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"

PluginSettingsClipboard::PluginSettingsClipboard() = default;
// Defined here because destroying the unique_ptr needs the complete PluginSnapshot type.
PluginSettingsClipboard::~PluginSettingsClipboard() = default;

void PluginSettingsClipboard::copy (PluginContainer& plugin)
{
    auto snapshot = std::make_unique<PluginSnapshot>();
    snapshot->store (&plugin, false, false);
    copied = std::move (snapshot);
}

void PluginSettingsClipboard::paste (PluginContainer& plugin) const
{
    if (copied != nullptr)
        copied->recall (&plugin, true, nullptr);
}

void PluginSettingsClipboard::clear()
{
    copied.reset();
}
