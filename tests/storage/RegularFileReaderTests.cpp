// RegularFileReader: only regular files (directly or through a link) are read, never more than
// the limit plus one byte, whatever size the file reports.
#include <gtest/gtest.h>

#include "storage/RegularFileReader.h"
#include "rig/TestEnvironment.h"

#include <sys/stat.h>

#include <cstring>

namespace
{
    // Places regular files, links, a folder, a FIFO and devices in front of RegularFileReader and
    // checks the status, the bytes delivered and the message. The first test varies the kind of
    // file under a roomy limit; the second varies the size around the limit and then covers
    // readStart, which shortens where read refuses. Both work in the shared scratch folder, so the
    // file names must stay distinct.
    juce::File regularReaderScratch (const juce::String& name)
    {
        return velunor::test::TestEnvironment::getScratchFolder().getChildFile (name);
    }

    // The target is a plain path, so a link can also lead outside the scratch folder or to
    // nothing. A failure is reported with EXPECT because gtest's ASSERT macros return without a
    // value and cannot be used in a function that returns one.
    juce::File makeRegularReaderLink (const juce::String& name, const juce::String& target)
    {
        const auto link = regularReaderScratch (name);
        // A link left under this name would otherwise stand in the way of the new one.
        link.deleteFile();
        EXPECT_TRUE (juce::File (target).createSymbolicLink (link, true));
        return link;
    }
}

TEST (RegularFileReader, ReadsRegularFilesAndRefusesEverythingElseWithoutBlocking)
{
    using Status = RegularFileReader::Status;

    const auto plain = regularReaderScratch ("plain.xml");
    // The text is 4 bytes long, the count expected below for the file and for the link to it.
    plain.replaceWithText ("<a/>");

    const auto fifo = regularReaderScratch ("fifo.xml");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);   // opening it to read would block

    regularReaderScratch ("folder.xml").createDirectory();

    struct Case { const char* what; juce::File file; Status expected; juce::int64 bytes; };
    // The links are made while this table is initialised, so the plain file they lead to has to be
    // written before it.
    const Case cases[] {
        { "a regular file",               plain,                                               Status::ok,         4 },
        { "a link to a regular file",     makeRegularReaderLink ("link.xml", plain.getFullPathName()), Status::ok, 4 },
        { "nothing at the path",          regularReaderScratch ("missing.xml"),                Status::missing,    0 },
        { "a link to nothing",            makeRegularReaderLink ("dangling.xml", "/nonexistent/velunor"), Status::missing, 0 },
        { "a folder",                     regularReaderScratch ("folder.xml"),                 Status::notRegular, 0 },
        { "a FIFO",                       fifo,                                                Status::notRegular, 0 },
        { "a link to an endless device",  makeRegularReaderLink ("zero.xml", "/dev/zero"),     Status::notRegular, 0 },
        { "a device",                     juce::File ("/dev/urandom"),                         Status::notRegular, 0 },
    };

    for (auto& c : cases)
    {
        // The block starts with 9 bytes, so the expected 0 after a refusal shows that old content
        // was cleared and cannot be mistaken for file data.
        juce::MemoryBlock data ("left over", 9);
        const auto result = RegularFileReader::read (c.file, 1024, data);
        EXPECT_EQ (result.status, c.expected) << c.what;
        EXPECT_EQ ((juce::int64) data.getSize(), c.bytes) << c.what;
        EXPECT_EQ (result.message.isEmpty(), c.expected == Status::ok) << c.what;
        // The separate query must agree with read for every kind in the table: a link to a regular
        // file counts as regular, while a missing path does not.
        EXPECT_EQ (RegularFileReader::isRegularFile (c.file), c.expected == Status::ok) << c.what;
    }
}

TEST (RegularFileReader, NeverReadsMoreThanTheLimitPlusOneByte)
{
    using Status = RegularFileReader::Status;
    const auto file = regularReaderScratch ("sized.bin");

    struct Case { int fileBytes; juce::int64 limit; Status expected; };
    // The limit is inclusive: 10 bytes pass a limit of 10 and 11 do not. The one extra byte is how
    // a reader can tell a file that just fits from a longer one without trusting the reported
    // size.
    const Case cases[] {
        { 0,      10,    Status::ok },
        { 10,     10,    Status::ok },
        { 11,     10,    Status::tooLarge },
        { 200000, 65536, Status::tooLarge },
        { 200000, 200000, Status::ok },
    };

    for (auto& c : cases)
    {
        juce::MemoryBlock bytes ((size_t) c.fileBytes, true);
        file.replaceWithData (bytes.getData(), bytes.getSize());

        if (c.fileBytes == 0)
        {
            ASSERT_TRUE (file.create());   // replaceWithData deletes the file for no bytes
        }

        juce::MemoryBlock data;
        EXPECT_EQ (RegularFileReader::read (file, c.limit, data).status, c.expected) << c.fileBytes << " / " << c.limit;
        // A refused file must deliver nothing, not the part that was read before the limit was
        // passed.
        EXPECT_EQ ((int) data.getSize(), c.expected == Status::ok ? c.fileBytes : 0);
    }

    // The start of a file: at most the limit, and a longer file is not refused.
    {
        juce::MemoryBlock bytes (200000);
        // The fixed seed repeats the same bytes on every run. Varied content lets the comparison
        // notice a piece read from the wrong offset, which the zero-filled blocks above could not
        // show.
        juce::Random (3).fillBitsRandomly (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // The three limits lie below, at and above the file's 200000 bytes, so the expected sizes
        // are 65536, 200000 and 200000.
        for (const juce::int64 limit : { (juce::int64) 65536, (juce::int64) 200000, (juce::int64) 1 << 20 })
        {
            juce::MemoryBlock start;
            EXPECT_EQ (RegularFileReader::readStart (file, limit, start).status, Status::ok) << limit;
            // This must be an ASSERT: the memcmp below takes its length from start, and a longer
            // result would read past the end of bytes.
            ASSERT_EQ ((juce::int64) start.getSize(), juce::jmin (limit, (juce::int64) bytes.getSize())) << limit;
            EXPECT_EQ (std::memcmp (start.getData(), bytes.getData(), start.getSize()), 0) << limit;
        }
    }

    // A regular file that reports a size of 0 and still has content (the kernel's own files):
    // read up to the limit plus one byte and refused.
    const juce::File maps ("/proc/self/maps");
    // Checks the premise first: were the reported size not 0, the two reads below would prove
    // nothing about ignoring it.
    ASSERT_EQ (maps.getSize(), 0);
    juce::MemoryBlock data;
    EXPECT_EQ (RegularFileReader::read (maps, 16, data).status, Status::tooLarge);
    EXPECT_EQ (RegularFileReader::read (maps, 1 << 20, data).status, Status::ok);
    // More than 16 bytes arrived, so the refusal just before came from real content and not from
    // the reported size.
    EXPECT_GT (data.getSize(), 16u);
}
