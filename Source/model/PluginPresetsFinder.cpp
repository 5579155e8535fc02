/*
 * Looks up preset files for queued plug-in descriptions on one background thread. Callers push
 * descriptions and signal an event; the thread pops the newest, derives its folder from the
 * manufacturer and plug-in names, walks that folder and hands the files to the callback. The queue
 * and the searching flag share one lock, which is not held during the walk or the callback.
 */
#include "model/PluginPresetsFinder.h"

#include "storage/RegularFileReader.h"

namespace
{
    /** True when name names exactly one child folder of parent. */
    bool isPlainNamePart (const juce::String& name, const juce::File& parent)
    {
        if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
            return false;

        // getChildFile takes a name starting with '~' (or a drive on Windows) as a path of its own
        const auto child = parent.getChildFile (name);
        return child.getParentDirectory() == parent && child.getFileName() == name;
    }
}

PluginPresetsFinder::PluginPresetsFinder (Callback callbackForResults)
    : juce::Thread ("PresetFinderThread"),
      onPresetsFound (std::move (callbackForResults))
{
    jassert (onPresetsFound != nullptr);
}

PluginPresetsFinder::~PluginPresetsFinder()
{
    // The exit flag is set before the signal, so a thread woken from its endless wait sees it and
    // leaves the loop. The wait has no time limit because the thread uses this object's members
    // until it ends.
    signalThreadShouldExit();
    workArrived.signal();
    waitForThreadToExit (-1);
}

void PluginPresetsFinder::addToQueue (const juce::PluginDescription& description)
{
    const juce::ScopedLock lock (queueLock);
    queue.push_back (description);
    startThread();          // does nothing once the thread runs
    workArrived.signal();
}

bool PluginPresetsFinder::isIdle() const
{
    const juce::ScopedLock lock (queueLock);
    // Both are read under one lock, and run pops an entry and sets searching under the same lock,
    // so a description in transit never looks like idleness.
    return queue.empty() && ! searching;
}

juce::String PluginPresetsFinder::getFilePattern (const juce::String& formatName)
{
    if (formatName == "VST3")
        return "*.vstpreset";

    if (formatName == "AudioUnit")
        return "*.aupreset";

    return "*";
}

juce::File PluginPresetsFinder::getPresetsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
}

juce::File PluginPresetsFinder::getPresetFolder (const juce::PluginDescription& description)
{
    const auto root = getPresetsRoot();

    if (! isPlainNamePart (description.manufacturerName, root))
        return {};

    const auto manufacturerFolder = root.getChildFile (description.manufacturerName);

    // The name is checked against the manufacturer folder, its real parent, so that folder has to
    // be accepted first.
    if (! isPlainNamePart (description.name, manufacturerFolder))
        return {};

    const auto folder = manufacturerFolder.getChildFile (description.name);
    return folder.isAChildOf (root) ? folder : juce::File();
}

void PluginPresetsFinder::run()
{
    while (! threadShouldExit())
    {
        juce::PluginDescription next;
        bool hasWork = false;

        {
            const juce::ScopedLock lock (queueLock);

            if (! queue.empty())
            {
                next = queue.back();
                queue.pop_back();
                searching = hasWork = true;
            }
        }

        if (! hasWork)
        {
            // A signal sent after the queue was found empty but before this wait is kept by the
            // event, so the wait returns at once. One signal may stand for several descriptions,
            // as the loop waits again only when the queue is empty.
            workArrived.wait (-1);
            continue;
        }

        searchPresets (next);

        // Taken only after searchPresets has returned, so the callback can queue more work and
        // other threads are not held up by a long walk.
        const juce::ScopedLock lock (queueLock);
        searching = false;
    }
}

void PluginPresetsFinder::searchPresets (const juce::PluginDescription& description)
{
    const auto folder = getPresetFolder (description);

    if (folder == juce::File() || ! folder.isDirectory()
         || folder.isSymbolicLink() || folder.getParentDirectory().isSymbolicLink())
        return;

    juce::Array<juce::File> found;

    if (collectFiles (folder, getFilePattern (description.pluginFormatName), 0, found))
        onPresetsFound (description, found);
}

bool PluginPresetsFinder::collectFiles (const juce::File& folder, const juce::String& pattern, int depth,
                                        juce::Array<juce::File>& found)
{
    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        if (threadShouldExit())
            return false;

        // Leaves with true, unlike an exit request, so the files found so far are still reported.
        // The list is shared by all levels, so the callers' loops stop at their next entry too.
        if (found.size() >= maxFilesPerSearch)
            break;

        const auto file = entry.getFile();

        if (file.isSymbolicLink())
            continue;

        if (entry.isDirectory())
        {
            // The plug-in folder is depth 0. With a limit of 16, a folder met at depth 15 is still
            // entered as depth 16, and folders met there are not.
            if (depth < maxSearchDepth && ! collectFiles (file, pattern, depth + 1, found))
                return false;
        }
        else if (file.getFileName().matchesWildcard (pattern, ignoreCase) && RegularFileReader::isRegularFile (file))
        {
            found.add (file);
        }
    }

    return true;
}
