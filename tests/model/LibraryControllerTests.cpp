// The plug-in library: entries made from plug-in nodes (a small test plug-in with programs and
// the project's VST3 fixture), preset files found on disk under the test's private home and
// delivered on the message thread, and results that arrive after the controller is gone.
#include <gtest/gtest.h>

#include "model/HostedPluginHelpers.h"
#include "model/LibraryController.h"
#include "model/PluginContainer.h"
#include "model/TestProcessor.h"
#include "rig/MessagePump.h"
#include "rig/StubProcessor.h"
#include "rig/ValueTreeHelpers.h"

using namespace velunor::test;

namespace
{
    /** A plug-in of the given format that reports programs "P0", "P1", ... */
    class ProgramsPlugin final : public StubProcessor<juce::AudioPluginInstance>
    {
    public:
        // The descriptive name differs from the plain name on purpose: entry names are built from
        // the former, while preset folders follow manufacturer and plain name ("Maker/Synth"), so
        // mixing them up makes a test fail.
        ProgramsPlugin (juce::String formatToReport, juce::String nameToReport, int programsToReport)
            : format (std::move (formatToReport)), name (std::move (nameToReport)), programs (programsToReport) {}

        void fillInPluginDescription (juce::PluginDescription& d) const override
        {
            d.pluginFormatName = format;
            d.name = name;
            d.descriptiveName = name + " Deluxe";
            d.manufacturerName = "Maker";
        }

        const juce::String getName() const override   { return name; }
        void prepareToPlay (double, int) override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        int getNumPrograms() override                           { return programs; }
        // Builds a name for any index without a range check, so a wrong index shows up as a wrong
        // name.
        const juce::String getProgramName (int i) override      { return "P" + juce::String (i); }

    private:
        const juce::String format, name;
        const int programs;
    };

    // Hands the instance over to a container, the node type that processorAdded takes.
    std::shared_ptr<PluginContainer> node (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        return std::make_shared<PluginContainer> (std::move (instance), nullptr);
    }

    std::shared_ptr<PluginContainer> programsNode (const char* format, const char* name, int programs)
    {
        return node (std::make_unique<ProgramsPlugin> (format, name, programs));
    }

    // Creates missing parent folders first, since writing the file needs them. Tests plant files
    // before calling processorAdded, which starts the search. The content is a dummy; the tests
    // look only at names and paths.
    juce::File plantPreset (const juce::String& relativePath)
    {
        const auto file = PluginPresetsFinder::getPresetsRoot().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("preset");
        return file;
    }

    /** Waits until the finder has nothing left to do and everything it posted has arrived. */
    void settle (const LibraryController& controller)
    {
        // Idle alone isn't enough: the finder may have posted results that still wait in the
        // message queue.
        ASSERT_TRUE (pumpUntil ([&] { return controller.getPresetsFinder().isIdle(); }));
        bool marker = false;
        // Messages are delivered in posting order, so once the marker arrives, everything posted
        // before it has been handled.
        juce::MessageManager::callAsync ([&marker] { marker = true; });
        ASSERT_TRUE (pumpUntil ([&] { return marker; }));
    }

    /** Fails the test when the library changes off the message thread. */
    struct MessageThreadCheck final : public juce::ValueTree::Listener
    {
        // ValueTree calls its listeners synchronously on the thread that makes the change, so the
        // current thread here is the one that added the child. Additions deeper in the tree are
        // reported too.
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
    };
}

TEST (LibraryController, FirstNodeOfATypeGetsItsProgramsAndThenItsPresetFiles)
{
    const auto a = plantPreset ("Maker/Synth/a.vstpreset");
    const auto b = plantPreset ("Maker/Synth/sub/b.vstpreset");
    // Lies in the searched folder but has no preset extension, so it must not be listed.
    plantPreset ("Maker/Synth/notes.txt");

    LibraryController controller;
    MessageThreadCheck check;
    // Listeners belong to this ValueTree object rather than to the shared data, so it has to stay
    // in scope while the check is needed.
    auto library = controller.getLibraryData();
    library.addListener (&check);

    controller.processorAdded (std::make_shared<TestProcessor>());   // not a plug-in: ignored
    EXPECT_EQ (library.getNumChildren(), 0);

    auto synth = programsNode ("VST3", "Synth", 3);
    controller.processorAdded (synth);

    // A ValueTree is a handle to shared data, so entry and the children taken from it show preset
    // files that arrive later.
    const auto entry = controller.getLibraryEntry (*synth->getPluginInstance());
    ASSERT_TRUE (entry.isValid());
    EXPECT_EQ (entry.getType().toString(), "Synth Deluxe-VST3");
    EXPECT_EQ (childTypes (entry), juce::StringArray ({ "PresetFiles", "Programs" }));

    const auto programs = entry.getChildWithName ("Programs");
    // Programs are stored last first, so code that needs the index must read ProgramNumber, not
    // the child position.
    EXPECT_EQ (childTypes (programs), juce::StringArray ({ "Program2", "Program1", "Program0" }));
    for (const auto& program : programs)
    {
        const int index = program.getProperty ("ProgramNumber");
        EXPECT_EQ (program.getType().toString(), "Program" + juce::String (index));
        EXPECT_EQ (program.getProperty ("ProgramName").toString(), "P" + juce::String (index));
        EXPECT_EQ (program.getProperty ("DataType").toString(), "Program");
    }

    const auto presets = entry.getChildWithName ("PresetFiles");
    // Entry and programs exist as soon as processorAdded returns; preset files need the message
    // loop to run.
    ASSERT_TRUE (pumpUntil ([&] { return presets.getNumChildren() == 2; }));
    // Reaching two children doesn't show that no more will come. Settling lets a wrongly found
    // third file arrive before the paths are counted.
    settle (controller);

    juce::StringArray paths;
    for (const auto& preset : presets)
    {
        EXPECT_EQ (preset.getType().toString(), "PresetFiles");
        EXPECT_EQ (preset.getProperty ("DataType").toString(), "File");
        EXPECT_EQ (preset.getProperty ("ProgramName").toString(),
                   juce::File (preset.getProperty ("FilePath").toString()).getFileNameWithoutExtension());
        paths.add (preset.getProperty ("FilePath"));
    }
    // The order in which files are found isn't fixed, so the paths are sorted before comparing.
    paths.sort (false);
    EXPECT_EQ (paths, juce::StringArray (a.getFullPathName(), b.getFullPathName()));
    EXPECT_EQ (programs.getNumChildren(), 3);
    EXPECT_EQ (library.getNumChildren(), 1);

    auto unknown = programsNode ("VST3", "Unknown", 1);
    // This node was never added, and the lookup returns an invalid tree instead of creating an
    // entry.
    EXPECT_FALSE (controller.getLibraryEntry (*unknown->getPluginInstance()).isValid());

    library.removeListener (&check);
}

TEST (LibraryController, PresetFilesAreListedInReverseOfTheirDelivery)
{
    LibraryController controller;
    juce::PluginDescription description;
    description.descriptiveName = "Delivered";
    description.pluginFormatName = "VST3";

    // Delivers files directly, with no search, so their order is known. Each file goes to the
    // front, across calls as well: x, then y x, then z y x.
    controller.addPresetFiles (description, { juce::File ("/p/x.vstpreset"), juce::File ("/p/y.vstpreset") });
    controller.addPresetFiles (description, { juce::File ("/p/z.vstpreset") });

    // Finds the entry that the first delivery created; the count at the end confirms that no
    // second one was made.
    const auto entry = controller.getOrCreateLibraryEntry (description);
    EXPECT_EQ (entry.getType().toString(), "Delivered-VST3");
    EXPECT_EQ (childTypes (entry.getChildWithName ("Programs")), juce::StringArray());

    juce::StringArray names;
    for (const auto& preset : entry.getChildWithName ("PresetFiles"))
        names.add (preset.getProperty ("ProgramName"));
    EXPECT_EQ (names, juce::StringArray ("z", "y", "x"));
    EXPECT_EQ (controller.getLibraryData().getNumChildren(), 1);
}

TEST (LibraryController, SecondNodeOfATypeChangesNothingAndStartsNoSearch)
{
    plantPreset ("Maker/Synth/a.vstpreset");
    LibraryController controller;

    auto first = programsNode ("VST3", "Synth", 3);
    controller.processorAdded (first);
    settle (controller);
    // Needs a deep copy: a plain ValueTree would share the live data and always compare equal to
    // it.
    const auto before = controller.getLibraryData().createCopy();
    // Makes sure the first search delivered its file, so the comparison below covers presets as
    // well as programs.
    ASSERT_EQ (before.getChild (0).getChildWithName ("PresetFiles").getNumChildren(), 1);

    plantPreset ("Maker/Synth/b.vstpreset");   // a new search would find it
    // Same name and format but five programs instead of three, so rebuilding the existing entry
    // would show in the comparison.
    auto second = node (std::make_unique<ProgramsPlugin> ("VST3", "Synth", 5));
    controller.processorAdded (second);
    // Checked right after the call, with no pumping between, so a search started by the second
    // node would still be likely to show as pending.
    EXPECT_TRUE (controller.getPresetsFinder().isIdle());
    settle (controller);

    EXPECT_TRUE (controller.getLibraryData().isEquivalentTo (before));
}

TEST (LibraryController, EachFormatOfAPluginHasItsOwnEntryAndSearch)
{
    plantPreset ("Maker/Synth/a.vstpreset");
    // Sits beside a.vstpreset with another extension, to show which formats filter by it: the VST3
    // entry lists only a, the VST entry lists both.
    plantPreset ("Maker/Synth/b.fxp");

    LibraryController controller;
    auto vst3 = programsNode ("VST3", "Synth", 1);
    auto vst2 = programsNode ("VST", "Synth", 2);
    controller.processorAdded (vst3);
    controller.processorAdded (vst2);
    settle (controller);

    struct Case { std::shared_ptr<PluginContainer> node; const char* entryName; int programs; juce::StringArray presets; };
    const Case cases[] = {
        { vst3, "Synth Deluxe-VST3", 1, { "a" } },
        { vst2, "Synth Deluxe-VST",  2, { "a", "b" } },   // every file of the same folder
    };

    // The entry added last comes first, as with programs and preset files.
    EXPECT_EQ (childTypes (controller.getLibraryData()), juce::StringArray ({ "Synth Deluxe-VST", "Synth Deluxe-VST3" }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entryName);
        const auto entry = controller.getLibraryEntry (*c.node->getPluginInstance());
        EXPECT_EQ (entry.getType().toString(), c.entryName);
        EXPECT_EQ (entry.getChildWithName ("Programs").getNumChildren(), c.programs);

        juce::StringArray presets;
        for (const auto& preset : entry.getChildWithName ("PresetFiles"))
            presets.add (preset.getProperty ("ProgramName"));
        presets.sort (false);
        EXPECT_EQ (presets, c.presets);
    }
}

TEST (LibraryController, HostedVst3PluginGetsItsEntryAndPresets)
{
    HostedPlugins plugins;
    const auto description = plugins.testGain();
    auto instance = plugins.create (description);
    // When the fixture wasn't found, scan gives an empty description and no instance can be made
    // from it; the test stops here before using the pointer.
    ASSERT_NE (instance, nullptr);
    // Read now because the instance is moved into the node below.
    const int programCount = instance->getNumPrograms();
    // The folder is built from the plug-in's own manufacturer and name, and the file must exist
    // before processorAdded starts the search.
    const auto preset = plantPreset (description.manufacturerName + "/" + description.name + "/Half.vstpreset");

    LibraryController controller;
    auto gain = node (std::move (instance));
    controller.processorAdded (gain);

    const auto entry = controller.getLibraryEntry (*gain->getPluginInstance());
    ASSERT_TRUE (entry.isValid());
    // The name is computed from the node's description, so the test doesn't depend on the
    // fixture's exact naming.
    EXPECT_EQ (entry.getType().toString(), LibraryController::getEntryName (gain->getPluginDescription()));
    EXPECT_EQ (entry.getChildWithName ("Programs").getNumChildren(), programCount);

    const auto presets = entry.getChildWithName ("PresetFiles");
    ASSERT_TRUE (pumpUntil ([&] { return presets.getNumChildren() == 1; }));
    EXPECT_EQ (presets.getChild (0).getProperty ("FilePath").toString(), preset.getFullPathName());
}

TEST (LibraryControllerConcurrency, ResultsArrivingAfterTheControllerIsGoneAreIgnored)
{
    // Plants 1000 files, 50 for each of 20 plug-ins spread over five subfolders (file 7 goes to
    // sub2), so that the searches have real work when the controller is destroyed.
    for (int i = 0; i < 20; ++i)
        for (int f = 0; f < 50; ++f)
            plantPreset ("Maker/Synth" + juce::String (i) + "/sub" + juce::String (f % 5) + "/" + juce::String (f) + ".vstpreset");

    std::vector<std::shared_ptr<PluginContainer>> nodes;
    // The temporary String lives until the end of the full expression, so the raw pointer stays
    // valid while the plug-in makes its own copy of the name.
    for (int i = 0; i < 20; ++i)
        nodes.push_back (programsNode ("VST3", ("Synth" + juce::String (i)).toRawUTF8(), 1));

    // the controller goes while searches run or wait, or after every result was posted and
    // none delivered yet
    for (const bool waitForSearches : { false, true })
    {
        SCOPED_TRACE (waitForSearches ? "all results posted" : "searches running");
        auto controller = std::make_unique<LibraryController>();
        // The nodes are shared by both rounds. Each round has a new controller with an empty
        // library, so every node counts as the first of its type and starts a search again.
        for (auto& n : nodes)
            controller->processorAdded (n);

        if (waitForSearches)
        {
            // Gives up after 20 seconds, so a stuck search fails the assertion below instead of
            // blocking the run.
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            // pumpUntil would deliver the results while waiting, and the case of posted but
            // undelivered results would never occur.
            while (! controller->getPresetsFinder().isIdle() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::yield();   // no message pumping: the results stay posted
            ASSERT_TRUE (controller->getPresetsFinder().isIdle());
        }

        // Destroyed before any pumping, so results still in the queue find no controller when they
        // are delivered.
        controller.reset();

        // The marker is posted after the destruction, behind all results already queued. Waiting
        // for it makes those late callbacks run inside this test, where a use of the destroyed
        // controller can surface.
        bool marker = false;
        juce::MessageManager::callAsync ([&marker] { marker = true; });
        ASSERT_TRUE (pumpUntil ([&] { return marker; }));
    }
}
