#pragma once

#include <juce_core/juce_core.h>

/** The file of that relative path in the program's application-data folder
    ("marvessa/Velunor 2/" under the user's application-data directory). Its parent folder is
    created when it does not exist; a leading slash names the same file as without it. */
juce::File getAppDataFile (const juce::String& relativePath);
