#include "app/ApplicationGlobals.h"

juce::File getAppDataFile (const juce::String& relativePath)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("marvessa/Velunor 2")
                          .getChildFile (relativePath.trimCharactersAtStart ("/\\"));

    if (! file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();

    return file;
}
