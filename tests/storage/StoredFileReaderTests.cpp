// StoredFileReader: the root of a stored tree is read from the start of its file alone, however
// large or damaged the rest is, and within a bound of its own.
#include <gtest/gtest.h>

#include "rig/TestEnvironment.h"
#include "storage/StoredFileReader.h"

#include <sys/stat.h>

namespace
{
    // Writes ValueTrees to files with StoredFileReader's input format, some shortened or damaged
    // on purpose, and checks what readTreeRoot recovers. The root's type and properties come first
    // in such a stream and its children follow, so the root can be had without the rest. Cases
    // place the end of the properties before and after the limit and the first 64 KB. A final call
    // to readTree on the damaged file shows that the same bytes do not yield a whole tree.
    juce::File storedReaderScratch (const juce::String& name)
    {
        return velunor::test::TestEnvironment::getScratchFolder().getChildFile (name);
    }

    /** A project root with a description of that length and a child of childBytes bytes. */
    juce::ValueTree storedReaderProject (int descriptionLength, size_t childBytes)
    {
        juce::ValueTree root ("VelunorProjectFile");
        root.setProperty ("isTemplate", true, nullptr);
        root.setProperty ("description", juce::String::repeatedString ("d", descriptionLength), nullptr);

        juce::ValueTree plugin ("Plugin");
        // The child's block makes up the bulk of the file, so its size can grow without moving the
        // end of the root's properties.
        plugin.setProperty ("state", juce::MemoryBlock (childBytes, true), nullptr);
        root.appendChild (plugin, nullptr);
        return root;
    }

    // Returns the written file, so the case table can create its files while it is being
    // initialised. Damage needs a tree with a child, since it overwrites the child count and the
    // four bytes after it.
    juce::File storedReaderWrite (const juce::String& name, const juce::ValueTree& tree, bool damageTheRest)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        auto bytes = out.getMemoryBlock();

        if (damageTheRest)
        {
            // Past the root's properties: a child count that the data cannot hold.
            juce::MemoryOutputStream rootOnly;
            // A copy with the same type and properties but no children gives a stream that matches
            // the full one up to the child count, which locates that count without parsing.
            juce::ValueTree bare (tree.getType());
            bare.copyPropertiesFrom (tree, nullptr);
            bare.writeToStream (rootOnly);
            // JUCE writes a count of 0 as a single byte, so the last byte of the bare stream
            // stands where the full stream's child count begins.
            const auto rootEnd = rootOnly.getDataSize() - 1;
            // In JUCE's compressed integers the first byte gives how many value bytes follow. With
            // 4 and four bytes of 0x7f the count becomes 0x7f7f7f7f, over two thousand million
            // children.
            bytes[rootEnd] = 4;
            for (size_t i = rootEnd + 1; i < rootEnd + 5; ++i)
                bytes[i] = (char) 0x7f;
        }

        const auto file = storedReaderScratch (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }
}

TEST (StoredFileReader, ATreeRootIsReadFromTheStartOfItsFileAlone)
{
    const auto fifo = storedReaderScratch ("fifo.rack2");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);   // opening it to read would block

    struct Case { const char* what; juce::File file; int descriptionLength; juce::int64 limit; bool read; const char* reason; };
    // The 300000-character description appears twice: under a limit of 1 << 20 it is read in full,
    // under 100000 it is refused. The cut and missing entries only name a path here; nothing is
    // written for them by the table.
    const Case cases[] {
        { "a project of 8 MB",                        storedReaderWrite ("large.rack2", storedReaderProject (40, 8 << 20), false),    40,     1 << 20, true,  "" },
        { "a damaged rest",                           storedReaderWrite ("damaged.rack2", storedReaderProject (40, 1 << 20), true),   40,     1 << 20, true,  "" },
        { "properties past the first 64 KB",          storedReaderWrite ("long.rack2", storedReaderProject (300000, 1 << 20), false), 300000, 1 << 20, true,  "" },
        { "properties past the limit",                storedReaderWrite ("longer.rack2", storedReaderProject (300000, 10), false),    0,      100000,  false, "larger than the data" },
        { "a file shorter than its properties say",   storedReaderScratch ("cut.rack2"),                                              0,      1 << 20, false, "larger than the data" },
        { "nothing at the path",                      storedReaderScratch ("missing.rack2"),                                          0,      1 << 20, false, "does not exist" },
        { "a FIFO",                                   fifo,                                                                           0,      1 << 20, false, "not a regular file" },
    };

    {
        // Fills in the cut file before the loop reads it. The description alone has 1000
        // characters, so a file of 500 bytes ends inside it while its stored size still promises
        // the rest.
        juce::MemoryOutputStream out;
        storedReaderProject (1000, 10).writeToStream (out);
        storedReaderScratch ("cut.rack2").replaceWithData (out.getData(), 500);
    }

    for (const auto& c : cases)
    {
        juce::String error;
        const auto root = StoredFileReader::readTreeRoot (c.file, error, c.limit);
        EXPECT_EQ (root.isValid(), c.read) << c.what << ": " << error;

        if (c.read)
        {
            EXPECT_TRUE (error.isEmpty()) << c.what;
            EXPECT_EQ (root.getType().toString(), "VelunorProjectFile") << c.what;
            // The trees were written with a Plugin child, so 0 children shows that reading stopped
            // at the root.
            EXPECT_EQ (root.getNumChildren(), 0) << c.what;
            EXPECT_TRUE ((bool) root["isTemplate"]) << c.what;
            // At 300000 characters the description reaches well past 64 KB, so a read that stopped
            // there would give a shorter text or none.
            EXPECT_EQ (root["description"].toString().length(), c.descriptionLength) << c.what;
        }
        else
        {
            EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
            // The message has to name the file as well as the reason, so a user can tell which of
            // several files failed.
            EXPECT_TRUE (error.contains (c.file.getFileName())) << c.what << ": " << error;
        }
    }

    juce::String error;
    EXPECT_FALSE (StoredFileReader::readTree (storedReaderScratch ("damaged.rack2"), error).isValid())
        << "the whole tree of the damaged file cannot be read";
}
