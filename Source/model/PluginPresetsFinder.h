#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** Searches the preset files of plug-in types on a background thread ("PresetFinderThread").

    The preset folder of a type is "VST3 Presets/<manufacturer>/<name>" in the user's documents
    directory, for every plug-in format. Below it every file matching the format's pattern is
    collected, in all subfolders: "*.vstpreset" for "VST3", "*.aupreset" for "AudioUnit" and every
    file ("*") for any other format.

    The names come from the plug-in, so the folder is only searched when it is safe:
    - the manufacturer and the name must each be one plain file-name part: not empty, not "." or
      "..", without '/' or '\\', and naming exactly one child folder; a refused name counts as a
      missing folder: no search and no callback;
    - the resolved folder must lie inside the "VST3 Presets" folder, and neither the manufacturer
      folder nor the plug-in folder may be a symbolic link;
    - the walk follows no symbolic links at all (linked folders and linked files are skipped),
      descends at most maxSearchDepth folder levels below the plug-in folder and stops collecting
      after maxFilesPerSearch files; a search cut short by a bound still reports what it found.

    A type whose folder does not exist (or is refused) gets no callback; an existing folder
    always gets one, also with no files. The callback runs on the finder's thread.

    Descriptions are searched most recently queued first. The thread is started by the first
    addToQueue and then waits for work until the finder is deleted, so no queued description is
    ever left unsearched. The destructor asks the thread to exit and waits for it; the walk checks
    for that between directory entries, and a search cut short this way makes no callback.

    addToQueue and isIdle may be called from any thread.
*/
class PluginPresetsFinder final : public juce::Thread
{
public:
    using Callback = std::function<void (const juce::PluginDescription&, const juce::Array<juce::File>&)>;

    /** Folder levels searched below the plug-in's preset folder (its own files are level 0). */
    static constexpr int maxSearchDepth = 16;

    /** The most files one search reports. */
    static constexpr int maxFilesPerSearch = 10000;

    /** The callback must be set; it is called on the finder's thread with each search's result. */
    explicit PluginPresetsFinder (Callback callbackForResults);

    /** Asks the thread to exit and waits for it to end. */
    ~PluginPresetsFinder() override;

    /** Queues the description for a search and wakes (or starts) the thread. */
    void addToQueue (const juce::PluginDescription& description);

    /** True when nothing is queued and no search is running (its callback included). */
    bool isIdle() const;

    /** The file pattern for a plug-in format name. */
    static juce::String getFilePattern (const juce::String& formatName);

    /** "VST3 Presets" in the user's documents directory. */
    static juce::File getPresetsRoot();

    /** The preset folder of the type, or an invalid juce::File when its names are refused or the
        folder would leave the presets root. Whether it exists is not checked. */
    static juce::File getPresetFolder (const juce::PluginDescription& description);

private:
    void run() override;
    void searchPresets (const juce::PluginDescription& description);

    /** Adds the matching files below folder; false when the thread was asked to exit. */
    bool collectFiles (const juce::File& folder, const juce::String& pattern, int depth,
                       juce::Array<juce::File>& found);

    Callback onPresetsFound;
    std::vector<juce::PluginDescription> queue;
    juce::CriticalSection queueLock;

    bool searching = false;     // guarded by queueLock
    juce::WaitableEvent workArrived;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetsFinder)
};
