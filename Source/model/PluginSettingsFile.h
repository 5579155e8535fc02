#pragma once

#include <juce_core/juce_core.h>

class PluginContainer;

/** A plug-in's settings as a file of their own: the XML form of a "PluginSnapshot" tree with
    the plug-in's parameters and state chunk, written through StoredFileWriter and read through
    StoredFileReader. Message thread only.
*/
class PluginSettingsFile final
{
public:
    /** Asks for an "*.xml" file and writes the plug-in's settings into it. */
    static void exportSettings (PluginContainer& plugin);

    /** Writes the plug-in's current parameters and state. False when the file could not be
        written. */
    static bool write (PluginContainer& plugin, const juce::File& file);

    /** Asks for an "*.xml" file and reads it into the plug-in. */
    static void importSettings (PluginContainer& plugin);

    /** Recalls the "PluginSnapshot" in the file on the plug-in, with its state chunk. A file
        that is not such XML changes nothing (false). */
    static bool read (PluginContainer& plugin, const juce::File& file);

private:
    PluginSettingsFile() = delete;
};
