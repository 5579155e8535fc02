// The preset finder on real folders under the test's private home: patterns per format,
// recursion, missing and empty folders, names from a plug-in that would lead out of the presets
// folder, symbolic links, the bounds of the walk, and work queued from several threads.
#include <gtest/gtest.h>

#include "model/PluginPresetsFinder.h"
#include "rig/MessagePump.h"
#include "rig/TestEnvironment.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace velunor::test;

namespace
{
    juce::PluginDescription makeDescription (const juce::String& format, const juce::String& manufacturer,
                                             const juce::String& name, int uniqueId = 0)
    {
        juce::PluginDescription d;
        d.pluginFormatName = format;
        d.manufacturerName = manufacturer;
        d.name = name;
        d.descriptiveName = name;
        d.uniqueId = uniqueId;
        return d;
    }

    juce::File plantFile (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("preset");
        return file;
    }

    /** Every callback of a finder, by the description's unique id. */
    struct Results
    {
        PluginPresetsFinder::Callback callback()
        {
            return [this] (const juce::PluginDescription& d, const juce::Array<juce::File>& files)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++calls[d.uniqueId];
                lastFiles = files;
                ++total;
            };
        }

        /** The files of the last callback, relative to folder and sorted. */
        juce::StringArray lastRelativeTo (const juce::File& folder)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            juce::StringArray names;
            for (const auto& f : lastFiles)
                names.add (f.getRelativePathFrom (folder));
            names.sort (false);
            return names;
        }

        std::mutex mutex;
        std::map<int, int> calls;
        juce::Array<juce::File> lastFiles;
        std::atomic<int> total { 0 };
    };

    /** Queues the descriptions and waits until the finder has searched them all. */
    void searchAll (PluginPresetsFinder& finder, const std::vector<juce::PluginDescription>& descriptions)
    {
        for (const auto& d : descriptions)
            finder.addToQueue (d);

        // A long limit only as a hang guard: the bounded walk reads 10 000 files, slow under
        // AddressSanitizer on a busy machine.
        ASSERT_TRUE (pumpUntil ([&] { return finder.isIdle(); }, 60000));
    }

    juce::File presetsRoot()   { return PluginPresetsFinder::getPresetsRoot(); }
}

TEST (PluginPresetsFinder, PresetsRootIsInsideTheTestsHome)
{
    EXPECT_TRUE (presetsRoot().isAChildOf (TestEnvironment::getHome()));
    EXPECT_EQ (presetsRoot().getFileName(), "VST3 Presets");
}

TEST (PluginPresetsFinder, EachFormatFindsItsPatternInAllSubfolders)
{
    const auto folder = presetsRoot().getChildFile ("Maker/Synth");
    for (const auto* path : { "a.vstpreset", "sub/b.vstpreset", "sub/deeper/c.aupreset", "d.fxp", "README" })
        plantFile (folder.getChildFile (path));

    struct Case { const char* format; juce::StringArray expected; };
    const Case cases[] = {
        { "VST3",      { "a.vstpreset", "sub/b.vstpreset" } },
        { "AudioUnit", { "sub/deeper/c.aupreset" } },
        { "VST",       { "README", "a.vstpreset", "d.fxp", "sub/b.vstpreset", "sub/deeper/c.aupreset" } },
        { "LADSPA",    { "README", "a.vstpreset", "d.fxp", "sub/b.vstpreset", "sub/deeper/c.aupreset" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        Results results;
        PluginPresetsFinder finder (results.callback());
        searchAll (finder, { makeDescription (c.format, "Maker", "Synth") });

        EXPECT_EQ (results.total.load(), 1);
        EXPECT_EQ (results.lastRelativeTo (folder), c.expected);
    }
}

TEST (PluginPresetsFinder, OnlyAnExistingFolderWithPlainNamesIsSearched)
{
    // files a search must never return: outside the presets folder, in it, and at its top level
    const auto home = TestEnvironment::getHome();
    plantFile (home.getChildFile ("secret.txt"));
    plantFile (home.getChildFile ("Synth/secret.txt"));
    plantFile (home.getChildFile ("Outside/Synth/secret.txt"));
    plantFile (home.getChildFile ("Documents/secret.txt"));
    plantFile (presetsRoot().getChildFile ("secret.txt"));
    plantFile (presetsRoot().getChildFile ("Synth/secret.txt"));
    presetsRoot().getChildFile ("Maker/Empty").createDirectory();

    struct Case { const char* manufacturer; const char* name; int expectedCalls; };
    const Case cases[] = {
        { "Maker", "Empty",          1 },   // an empty folder still answers, with no files
        { "Maker", "Missing",        0 },
        { "Nobody", "Synth",         0 },
        { "..", "..",                0 },   // would be the home folder
        { "../..", "Synth",          0 },
        { "../../Outside", "Synth",  0 },
        { "Maker", "..",             0 },   // the presets folder itself
        { ".", "Synth",              0 },
        { "", "Synth",               0 },
        { "Maker", "",               0 },
        { "~", "Synth",              0 },   // getChildFile would take it as the home folder
        { "Maker", "a/b",            0 },
        { "Maker", "a\\b",           0 },
        { "/", "Synth",              0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.manufacturer) + " | " + c.name);
        Results results;
        PluginPresetsFinder finder (results.callback());
        searchAll (finder, { makeDescription ("VST", c.manufacturer, c.name) });

        EXPECT_EQ (results.total.load(), c.expectedCalls);
        EXPECT_TRUE (results.lastFiles.isEmpty());
    }
}

TEST (PluginPresetsFinder, SymbolicLinksAreNotFollowedAndOnlyRegularFilesListed)
{
    const auto home = TestEnvironment::getHome();
    const auto outside = home.getChildFile ("Outside");
    const auto secret = plantFile (outside.getChildFile ("secret.vstpreset"));
    const auto folder = presetsRoot().getChildFile ("Maker/Synth");
    plantFile (folder.getChildFile ("own.vstpreset"));

    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("linked-folder"), false));
    ASSERT_TRUE (secret.createSymbolicLink (folder.getChildFile ("linked.vstpreset"), false));
    ASSERT_TRUE (outside.createSymbolicLink (presetsRoot().getChildFile ("Maker/LinkedSynth"), false));
    ASSERT_TRUE (outside.createSymbolicLink (presetsRoot().getChildFile ("LinkedMaker"), false));
    plantFile (outside.getChildFile ("Synth/other.vstpreset"));

    // A FIFO with a preset's name is no preset: a loader opening it would wait for a writer.
    ASSERT_EQ (mkfifo (folder.getChildFile ("pipe.vstpreset").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { const char* manufacturer; const char* name; int expectedCalls; juce::StringArray expected; };
    const Case cases[] = {
        { "Maker", "Synth",        1, { "own.vstpreset" } },
        { "Maker", "LinkedSynth",  0, {} },   // the plug-in's folder is a link
        { "LinkedMaker", "Synth",  0, {} },   // the manufacturer's folder is a link
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.manufacturer) + " | " + c.name);
        Results results;
        PluginPresetsFinder finder (results.callback());
        searchAll (finder, { makeDescription ("VST3", c.manufacturer, c.name) });

        EXPECT_EQ (results.total.load(), c.expectedCalls);
        EXPECT_EQ (results.lastRelativeTo (folder), c.expected);
    }
}

TEST (PluginPresetsFinder, WalkIsBoundedInDepthAndFileCount)
{
    auto deep = presetsRoot().getChildFile ("Maker/Deep");
    for (int level = 0; level <= PluginPresetsFinder::maxSearchDepth + 3; ++level)
    {
        plantFile (deep.getChildFile ("level.vstpreset"));
        deep = deep.getChildFile ("sub");
    }

    const auto many = presetsRoot().getChildFile ("Maker/Many");
    many.createDirectory();
    for (int i = 0; i <= PluginPresetsFinder::maxFilesPerSearch; ++i)
        ASSERT_TRUE (many.getChildFile (juce::String (i) + ".vstpreset").create());

    struct Case { const char* name; int expectedFiles; };
    const Case cases[] = {
        { "Deep", PluginPresetsFinder::maxSearchDepth + 1 },   // levels 0 to maxSearchDepth
        { "Many", PluginPresetsFinder::maxFilesPerSearch },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Results results;
        PluginPresetsFinder finder (results.callback());
        searchAll (finder, { makeDescription ("VST3", "Maker", c.name) });

        EXPECT_EQ (results.total.load(), 1);
        EXPECT_EQ (results.lastFiles.size(), c.expectedFiles);
    }
}

TEST (PluginPresetsFinderConcurrency, EveryDescriptionQueuedFromSeveralThreadsIsSearchedOnce)
{
    constexpr int folders = 8, threads = 4, perThread = 60;

    for (int f = 0; f < folders; ++f)
        plantFile (presetsRoot().getChildFile ("Maker/Synth" + juce::String (f) + "/p.vstpreset"));

    Results results;
    PluginPresetsFinder finder (results.callback());

    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back ([&finder, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                // mostly queue just as the finder runs dry, when its thread would be finishing
                for (int spin = 0; spin < 2000 && ! finder.isIdle(); ++spin)
                    std::this_thread::yield();

                const int id = t * perThread + i + 1;
                finder.addToQueue (makeDescription ("VST3", "Maker", "Synth" + juce::String (id % folders), id));
            }
        });

    for (auto& s : senders)
        s.join();

    ASSERT_TRUE (pumpUntil ([&] { return results.total.load() >= threads * perThread && finder.isIdle(); }, 20000));

    // a thread that ended whenever the queue ran dry could miss a description queued while it
    // was finishing; this one stays and waits for work
    EXPECT_TRUE (finder.isThreadRunning());

    const std::lock_guard<std::mutex> lock (results.mutex);
    EXPECT_EQ (results.total.load(), threads * perThread);
    EXPECT_EQ ((int) results.calls.size(), threads * perThread);
    for (const auto& [id, count] : results.calls)
        EXPECT_EQ (count, 1) << "description " << id;
}
