#include "storage/StoredFileWriter.h"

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

juce::Result StoredFileWriter::write (const juce::File& file, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    const auto target = resolveLinks (file);
    const auto name = file.getFullPathName().quoted();

    if (target == juce::File())
        return juce::Result::fail ("There is no file to write.");

    if (target.isDirectory())
        return juce::Result::fail ("The file " + name + " could not be written: a folder of that name stands where it goes.");

    if (target.isSymbolicLink())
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
    if (target.isDirectory() || ! temporary.overwriteTargetFileWithTemporary())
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
