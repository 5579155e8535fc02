// The pair's key file: missing or short keys pair nothing and say why (without the key);
// a created or typed key is private to its owner and reads back; a short typed key is not saved.
#include <gtest/gtest.h>

#include "project/RedundancyKey.h"
#include "rig/TestEnvironment.h"

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

using namespace velunor::test;

namespace
{
    /** The file's POSIX permission bits; 0600 where the system has none. */
    unsigned redundancyKeyFileMode (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_MAC
        struct stat info {};
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 0u;
       #else
        return file.existsAsFile() ? 0600u : 0u;
       #endif
    }
}

TEST (RedundancyKey, AMissingOrShortKeyGivesNoKeyAndTheReason)
{
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("RedundancyKey");
    juce::String problem;

    EXPECT_TRUE (RedundancyKey::load (file, problem).isEmpty());
    EXPECT_TRUE (problem.contains ("missing")) << problem;

    ASSERT_TRUE (file.replaceWithText ("tooShortKey"));
    EXPECT_TRUE (RedundancyKey::load (file, problem).isEmpty());
    EXPECT_TRUE (problem.contains ("shorter")) << problem;
    EXPECT_FALSE (problem.contains ("tooShortKey"));

    ASSERT_TRUE (TestEnvironment::getScratchFolder().getChildFile ("folder").createDirectory());
    EXPECT_TRUE (RedundancyKey::load (TestEnvironment::getScratchFolder().getChildFile ("folder"), problem).isEmpty());
    EXPECT_TRUE (problem.isNotEmpty());
}

TEST (RedundancyKey, ACreatedKeyIsOwnerOnlyAndReadsBackTrimmed)
{
    const auto file = RedundancyKey::getDefaultFile();
    EXPECT_EQ (file.getParentDirectory(), TestEnvironment::getAppDataFolder());

    juce::String problem;
    ASSERT_TRUE (RedundancyKey::createNew (file, problem)) << problem;

    EXPECT_EQ (redundancyKeyFileMode (file), 0600u);
    const auto text = file.loadFileAsString();
    EXPECT_EQ (text.length(), 64);

    // A copy brought over with a trailing newline and loose rights is the same key, made private.
    ASSERT_TRUE (file.replaceWithText (text + "\n"));
   #if JUCE_LINUX || JUCE_MAC
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
   #endif

    const auto key = RedundancyKey::load (file, problem);
    EXPECT_TRUE (problem.isEmpty());
    EXPECT_EQ (key, juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()));
    EXPECT_EQ (redundancyKeyFileMode (file), 0600u);
}

TEST (RedundancyKey, ATypedKeyIsStretchedAndAGeneratedOneIsUsedAsItIs)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* macKey;   // hex of the MAC key; null: the text's own bytes
    };

    // The derived keys are PBKDF2-HMAC-SHA256 with the salt "Velunor 2 redundancy pair key,
    // PBKDF2-HMAC-SHA256", 20000 rounds, 32 bytes; both machines of a pair must get these.
    const Case cases[] = {
        { "typed", "the pair's shared key, for tests",
          "be16a484112bbe50b80d0213543a26b3cbb705d07398a95fe57a449fea62a80d" },
        { "typed, not ASCII", juce::String (juce::CharPointer_UTF8 ("B\xc3\xbchne links, Schl\xc3\xbcssel 2026")),
          "caeaa2a985f4c6b9ad7d8255072ce2e646283e0ba4216f48955264ebc7797e74" },
        { "64 hex digits in capitals: typed", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF",
          "73bee643f15347dbdccd84071ebec28066148e66df1402c12aad5a1ef5233b2f" },
        { "generated form", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", nullptr },
        { "63 hex digits: typed", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde", "" },
    };

    for (const auto& c : cases)
    {
        const juce::MemoryBlock text (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        const auto macKey = RedundancyKey::getMacKey (text);

        if (c.macKey == nullptr)
        {
            EXPECT_TRUE (RedundancyKey::isGenerated (text)) << c.name;
            EXPECT_EQ (macKey, text) << c.name;
            continue;
        }

        EXPECT_FALSE (RedundancyKey::isGenerated (text)) << c.name;
        ASSERT_EQ (macKey.getSize(), 32u) << c.name;
        EXPECT_NE (macKey, text) << c.name;

        if (*c.macKey != 0)
        {
            EXPECT_EQ (juce::String::toHexString (macKey.getData(), (int) macKey.getSize(), 0), c.macKey) << c.name;
        }
    }

    EXPECT_TRUE (RedundancyKey::getMacKey ({}).isEmpty());

    // From the file: a created key reads back as the MAC key itself, a typed one derived.
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("RedundancyKey");
    juce::String problem;
    ASSERT_TRUE (RedundancyKey::createNew (file, problem)) << problem;
    const auto generated = file.loadFileAsString();
    EXPECT_EQ (RedundancyKey::loadMacKey (file, problem), juce::MemoryBlock (generated.toRawUTF8(), 64));

    ASSERT_TRUE (file.replaceWithText ("  the pair's shared key, for tests\n"));
    const auto typed = RedundancyKey::loadMacKey (file, problem);
    EXPECT_EQ (juce::String::toHexString (typed.getData(), (int) typed.getSize(), 0), cases[0].macKey);
}

TEST (RedundancyKey, ATypedKeyIsSavedTrimmedAndOwnerOnlyOrNotAtAll)
{
    using Result = RedundancyKey::SaveResult;
    const auto scratch = TestEnvironment::getScratchFolder();

    struct Case
    {
        const char* name;
        juce::String typed;
        Result expected;
        const char* fileText;   // what the key file holds afterwards
    };

    // The file holds "the old key of this pair" before each case.
    const Case cases[] = {
        { "16 characters",           "0123456789abcdef",                      Result::saved,    "0123456789abcdef" },
        { "padded",                  "  a key that both machines share \n",   Result::saved,    "a key that both machines share" },
        { "15 characters",           "0123456789abcde",                       Result::tooShort, "the old key of this pair" },
        { "16 with blanks, 8 inside", "    shortkey    ",                     Result::tooShort, "the old key of this pair" },
        { "empty",                   "",                                      Result::tooShort, "the old key of this pair" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.getChildFile ("RedundancyKey");
        ASSERT_TRUE (file.replaceWithText ("the old key of this pair"));

        EXPECT_EQ (RedundancyKey::save (file, c.typed), c.expected);
        EXPECT_EQ (file.loadFileAsString(), c.fileText);

        if (c.expected == Result::saved)
        {
            EXPECT_EQ (redundancyKeyFileMode (file), 0600u);
            juce::String problem;
            EXPECT_EQ (RedundancyKey::load (file, problem).toString(), c.fileText) << problem;
        }
    }

    // A folder with something in it stands where the file goes: nothing is written over it.
    const auto blocked = scratch.getChildFile ("BlockedKey");
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("inside").replaceWithText ("kept"));
    EXPECT_EQ (RedundancyKey::save (blocked, "a key that both machines share"), Result::notWritten);
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (blocked.getChildFile ("inside").loadFileAsString(), "kept");
}
