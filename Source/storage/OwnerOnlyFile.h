#pragma once

#include <juce_core/juce_core.h>

/** Files only their owner may read: the test port's token and the hot backup's key. */
namespace OwnerOnlyFile
{
    /** Writes the text to the file, readable and writable by its owner only; true on success.
        Whatever stood at the path (a link among them) is removed first, and the new file is
        made private while it is still empty. */
    bool write (const juce::File& file, const juce::String& text);

    /** Makes an existing file readable and writable by its owner only (POSIX mode 0600; the
        user's application-data folder is private on Windows already). */
    bool restrictToOwner (const juce::File& file);
}
