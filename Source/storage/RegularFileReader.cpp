#include "storage/RegularFileReader.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
    /** What the path is, links followed: on POSIX systems FIFOs, devices and sockets exist as
        "files" to juce::File, so the file system is asked for the type itself. */
    bool isRegularFileOnDisk (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        struct stat info {};
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
       #else
        return file.existsAsFile();
       #endif
    }

    juce::String describeSize (juce::int64 numBytes)
    {
        return juce::File::descriptionOfSizeInBytes (numBytes);
    }
}

bool RegularFileReader::isRegularFile (const juce::File& file)
{
    return file != juce::File() && isRegularFileOnDisk (file);
}

RegularFileReader::Result RegularFileReader::read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    return readBytes (file, maxBytes, true, destination);
}

RegularFileReader::Result RegularFileReader::readStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    return readBytes (file, maxBytes, false, destination);
}

RegularFileReader::Result RegularFileReader::readBytes (const juce::File& file, juce::int64 maxBytes, bool refuseLonger,
                                                        juce::MemoryBlock& destination)
{
    destination.reset();

    if (file == juce::File() || ! file.exists())
        return { Status::missing, "The file " + file.getFullPathName().quoted() + " does not exist." };

    if (! isRegularFile (file))
        return { Status::notRegular, "The file " + file.getFullPathName().quoted() + " is not a regular file and was not read." };

    // The size the file reports only sizes the first read; the loop stops one byte past the
    // limit whatever it reported.
    const auto reported = file.getSize();

    if (refuseLonger && reported > maxBytes)
        return { Status::tooLarge, "The file " + file.getFullPathName().quoted() + " is larger than "
                                       + describeSize (maxBytes) + " and was not read." };

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return { Status::unreadable, "The file " + file.getFullPathName().quoted() + " could not be opened ("
                                         + in.getStatus().getErrorMessage() + ")." };

    juce::int64 total = 0;
    bool readFailed = false;

    {
        // Writes into destination, which grows geometrically and is trimmed when the stream goes.
        juce::MemoryOutputStream out (destination, false);
        constexpr int chunkSize = 65536;
        juce::HeapBlock<char> chunk (chunkSize);

        // A file that must fit is read one byte past the limit, to see whether it does.
        const auto lastByte = refuseLonger ? maxBytes + 1 : maxBytes;

        while (total < lastByte)
        {
            const auto wanted = (int) juce::jmin ((juce::int64) chunkSize, lastByte - total);
            const auto numRead = in.read (chunk.get(), wanted);

            if (numRead < 0)
                readFailed = true;

            if (numRead <= 0)
                break;

            out.write (chunk.get(), (size_t) numRead);
            total += numRead;
        }
    }

    if (readFailed)
    {
        destination.reset();
        return { Status::unreadable, "The file " + file.getFullPathName().quoted() + " could not be read." };
    }

    if (total > maxBytes)
    {
        destination.reset();
        return { Status::tooLarge, "The file " + file.getFullPathName().quoted() + " is larger than "
                                       + describeSize (maxBytes) + " and was not read." };
    }

    if (in.getStatus().failed())
    {
        destination.reset();
        return { Status::unreadable, "The file " + file.getFullPathName().quoted() + " could not be read ("
                                         + in.getStatus().getErrorMessage() + ")." };
    }

    return {};
}
