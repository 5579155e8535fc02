#include "storage/StoredFileWriter.h"

#include <cstdio>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <sys/stat.h>
#endif

juce::File StoredFileWriter::resolveLinks (const juce::File& file)
{
    auto target = file;

    for (int i = 0; i < 32 && target.isSymbolicLink(); ++i)
    {
        const auto next = target.getLinkedTarget();

        if (next == target)
            break;

        target = next;
    }

    return target;
}

juce::File StoredFileWriter::getOwnedFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("marvessa/Velunor 2");
}

bool StoredFileWriter::isInOwnedFolder (const juce::File& file)
{
    return file.isAChildOf (getOwnedFolder());
}

juce::File StoredFileWriter::resolveTarget (const juce::File& file)
{
    return isInOwnedFolder (file) ? file : resolveLinks (file);
}

namespace
{
    /** What stands at the path itself, links not followed. */
    bool isLinkOrSpecial (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        struct stat info {};

        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        return ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
       #else
        return file.isSymbolicLink();
       #endif
    }

    /** A folder at the path itself (not one a link leads to). */
    bool isRealFolder (const juce::File& file)
    {
        return ! file.isSymbolicLink() && file.isDirectory();
    }
}

bool StoredFileWriter::removeForeignEntry (const juce::File& file)
{
    if (! isInOwnedFolder (file) || ! isLinkOrSpecial (file))
        return true;

    return std::remove (file.getFullPathName().toRawUTF8()) == 0;
}

juce::Result StoredFileWriter::write (const juce::File& file, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    const auto owned = isInOwnedFolder (file);
    const auto target = owned ? file : resolveLinks (file);
    const auto name = file.getFullPathName().quoted();

    if (target == juce::File())
        return juce::Result::fail ("There is no file to write.");

    if (owned ? isRealFolder (target) : target.isDirectory())
        return juce::Result::fail ("The file " + name + " could not be written: a folder of that name stands where it goes.");

    if (! owned && target.isSymbolicLink())
        return juce::Result::fail ("The file " + name + " could not be written: its links do not end.");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("The file " + name + " could not be written: its folder does not exist.");

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    juce::int64 bytesWritten = 0;

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return juce::Result::fail ("The file " + name + " could not be written (" + out.getStatus().getErrorMessage() + ").");

        const auto wrote = writeContent (out);
        out.flush();

        if (! wrote || out.getStatus().failed())
            return juce::Result::fail ("The file " + name + " could not be written"
                                       + (out.getStatus().failed() ? " (" + out.getStatus().getErrorMessage() + ")." : juce::String (".")));

        bytesWritten = out.getPosition();
    }

    // A write cut short (a full disk, a file size limit) does not always show in the stream's
    // status: what reached the disk is compared with what was written.
    if (temporary.getFile().getSize() != bytesWritten)
        return juce::Result::fail ("The file " + name + " could not be written whole (is the disk full?).");

    // The folder check again, right before the move: a folder that appeared meanwhile stays.
    // In the owned folder the rename replaces a link, FIFO or device node at the path itself.
    if ((owned ? isRealFolder (target) : target.isDirectory()) || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The file " + name + " could not be replaced.");

    return juce::Result::ok();
}

juce::Result StoredFileWriter::writeXml (const juce::File& file, const juce::XmlElement& xml)
{
    return write (file, [&xml] (juce::OutputStream& out)
    {
        xml.writeTo (out);
        return true;
    });
}

juce::Result StoredFileWriter::writeTree (const juce::File& file, const juce::ValueTree& tree)
{
    return write (file, [&tree] (juce::OutputStream& out)
    {
        tree.writeToStream (out);
        return true;
    });
}
