#pragma once

#include <juce_core/juce_core.h>

/** The particulars of one plug-in picture, as the image service knows a plug-in type: the
    manufacturer name, the plug-in name (the descriptive name, or the name when that is empty),
    the category, the version and the picture file in the "Thumbnails" folder.

    The thumbnail check makes one per plug-in type that has no picture yet; the thumbnail
    generator makes one for an upload.
*/
struct PluginImageInfo
{
    juce::String manufacturerName;
    juce::String pluginName;
    juce::String category;
    juce::String version;
    juce::File pictureFile;
};
