#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PluginContainer;
class PluginSnapshot;

/** The program's clipboard of plug-in settings: one plug-in's parameters and state chunk,
    copied from one plug-in and pasted onto others ("Copy settings", "Paste settings").
    Message thread only.
*/
class PluginSettingsClipboard final
{
public:
    PluginSettingsClipboard();
    ~PluginSettingsClipboard();

    /** Holds the plug-in's current settings in place of what was copied before. */
    void copy (PluginContainer& plugin);

    /** Recalls the copied settings on the plug-in, with the state chunk; nothing when nothing
        was copied. */
    void paste (PluginContainer& plugin) const;

    bool hasSettings() const noexcept   { return copied != nullptr; }

    /** Forgets what was copied. */
    void clear();

private:
    std::unique_ptr<PluginSnapshot> copied;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsClipboard)
};
