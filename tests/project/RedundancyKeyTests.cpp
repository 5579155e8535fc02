// The pair's key file: missing or short keys pair nothing and say why (without the key);
// a created key is private to its owner and reads back.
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
