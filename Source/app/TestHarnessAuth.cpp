#include "app/TestHarnessAuth.h"

#include <juce_cryptography/juce_cryptography.h>

#include "app/ApplicationGlobals.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#elif JUCE_WINDOWS
 #include <windows.h>
 #include <bcrypt.h>
 #pragma comment (lib, "bcrypt")
#endif

namespace
{
    /** Fills the block from the operating system's secure random source. */
    bool readSecureRandomBytes (juce::MemoryBlock& block)
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        juce::FileInputStream source (juce::File ("/dev/urandom"));
        return source.openedOk() && source.read (block.getData(), (int) block.getSize()) == (int) block.getSize();
       #elif JUCE_WINDOWS
        return BCryptGenRandom (nullptr, static_cast<PUCHAR> (block.getData()), (ULONG) block.getSize(),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
       #else
        return false;
       #endif
    }

    juce::MemoryBlock sha256 (const juce::MemoryBlock& data)
    {
        return juce::SHA256 (data).getRawData();
    }
}

namespace TestHarnessAuth
{
    juce::String createRandomHex (int numBytes)
    {
        juce::MemoryBlock block ((size_t) numBytes, true);

        // A guessable token would open the test port to anyone: without a secure source there is none.
        if (! readSecureRandomBytes (block))
            return {};

        return juce::String::toHexString (block.getData(), (int) block.getSize(), 0).toLowerCase();
    }

    juce::String computeProof (const juce::String& token, const juce::String& challenge)
    {
        constexpr size_t blockSize = 64;
        juce::MemoryBlock key (token.toRawUTF8(), token.getNumBytesAsUTF8());

        if (key.getSize() > blockSize)
            key = sha256 (key);

        key.setSize (blockSize, true);

        juce::uint8 innerPad[blockSize], outerPad[blockSize];
        for (size_t i = 0; i < blockSize; ++i)
        {
            const auto k = (juce::uint8) key[i];
            innerPad[i] = (juce::uint8) (k ^ 0x36);
            outerPad[i] = (juce::uint8) (k ^ 0x5c);
        }

        juce::MemoryBlock inner (innerPad, blockSize), outer (outerPad, blockSize);
        inner.append (challenge.toRawUTF8(), challenge.getNumBytesAsUTF8());
        outer.append (sha256 (inner).getData(), 32);

        const auto mac = sha256 (outer);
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
