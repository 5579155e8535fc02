/*
 * Creates files that hold private text and narrows their permissions before the text goes in.
 */
#include "storage/OwnerOnlyFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace OwnerOnlyFile
{
    bool restrictToOwner (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        return chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
       #else
        // No mode is set here; the result only tells whether the file exists.
        return file.existsAsFile();
       #endif
    }

    bool write (const juce::File& file, const juce::String& text)
    {
        if (! file.deleteFile() || ! file.create() || ! restrictToOwner (file))
            return false;

        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;

        out.setPosition (0);
        out.truncate();
        // The stream buffers its output, so a write error may show only at the flush; the status
        // is read after it.
        return out.writeText (text, false, false, nullptr) && (out.flush(), out.getStatus().wasOk());
    }
}
