#include "app/TestHarnessAuth.h"

#include "app/ApplicationGlobals.h"
#include "project/HmacSha256.h"
#include "project/SecureRandom.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace TestHarnessAuth
{
    juce::String createRandomHex (int numBytes)
    {
        juce::MemoryBlock block ((size_t) numBytes, true);

        // A guessable token would open the test port to anyone: without a secure source there is none.
        if (! SecureRandom::fill (block.getData(), block.getSize()))
            return {};

        return juce::String::toHexString (block.getData(), (int) block.getSize(), 0).toLowerCase();
    }

    juce::String computeProof (const juce::String& token, const juce::String& challenge)
    {
        const auto mac = HmacSha256::compute (token.toRawUTF8(), token.getNumBytesAsUTF8(),
                                              challenge.toRawUTF8(), challenge.getNumBytesAsUTF8());
        return juce::String::toHexString (mac.getData(), (int) mac.getSize(), 0).toLowerCase();
    }

    bool proofsMatch (const juce::String& expected, const juce::String& received)
    {
        const auto a = expected.toStdString();
        const auto b = received.toStdString();
        unsigned difference = a.size() == b.size() ? 0u : 1u;

        for (size_t i = 0; i < a.size(); ++i)
            difference |= (unsigned) (unsigned char) a[i] ^ (unsigned) (unsigned char) (i < b.size() ? b[i] : 0);

        return difference == 0 && ! a.empty();
    }

    juce::File getTokenFile()
    {
        return getAppDataFile ("TestPortToken");
    }

    bool restrictToOwner (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        return chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
       #else
        return file.existsAsFile();
       #endif
    }

    bool writeOwnerOnlyFile (const juce::File& file, const juce::String& text)
    {
        // The file is made private while it is still empty, then written in place.
        if (! file.deleteFile() || ! file.create() || ! restrictToOwner (file))
            return false;

        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;

        out.setPosition (0);
        out.truncate();
        return out.writeText (text, false, false, nullptr) && (out.flush(), out.getStatus().wasOk());
    }
}
