// The filter presets file: the default filter and the presets read back as written, processor
// switches by id; a missing file reads as nothing, a damaged one is set aside and reported,
// and a failed write leaves what stood there.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotFilter.h"
#include "cues/GlobalSnapshotFilterPresets.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

using namespace velunor::test;
namespace PresetKeys = GlobalSnapshotFilterKeys;

namespace
{
    // Counts over the whole request history of the prompts, so a caller compares the numbers
    // before and after its own step.
    int numDamagedFileMessages()
    {
        int n = 0;

        for (auto& request : ScriptedPrompts::current().getRequests())
            if (request.kind == ModalPrompts::Kind::message && request.title.startsWith ("Damaged file"))
                ++n;

        return n;
    }

    // Builds a filter with one property included and a switch for each listed processor. A pair
    // with false still sets a switch, which is not the same as leaving the processor out.
    std::unique_ptr<GlobalSnapshotFilter> makePresetFilter (const juce::String& name, const juce::Identifier& kind,
                                                            std::initializer_list<std::pair<int, bool>> processors)
    {
        auto filter = std::make_unique<GlobalSnapshotFilter>();
        filter->setName (name);
        filter->setPropertyIncluded (kind, true);

        for (auto [id, included] : processors)
            filter->setProcessorIncluded (id, included);

        return filter;
    }
}

TEST (GlobalSnapshotFilterPresets, TheDefaultAndThePresetsReadBackAsWritten)
{
    const auto file = GlobalSnapshotFilterPresets::getDefaultFile();
    EXPECT_EQ (file, TestEnvironment::getAppDataFolder().getChildFile ("filterPresets.xml"));

    const auto defaults = makePresetFilter ("Mine", PresetKeys::viewSet, { { 77, true } });
    juce::OwnedArray<GlobalSnapshotFilter> written;
    // The array owns its filters and deletes them, so release() hands each one over.
    written.add (makePresetFilter ("Keep Tempo", PresetKeys::tempoSync, { { 12, true }, { 13, false } }).release());
    written.add (makePresetFilter ("EQ Held", PresetKeys::midiFilter, {}).release());
    ASSERT_TRUE (GlobalSnapshotFilterPresets::write (file, defaults.get(), written).wasOk());

    // The file: the default first, switches as "Processor" entries (XML names cannot be digits).
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "GlobalSnapshotFilterPresets");
    // The three children are the default and two presets, so child 0 is "Mine" and child 1 is
    // "Keep Tempo".
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "Mine");
    auto* plugins = xml->getChildElement (1)->getChildByName ("SnapshotFilter")->getChildByName ("PluginFilter");
    ASSERT_NE (plugins, nullptr);
    EXPECT_EQ (plugins->getChildByAttribute ("id", "12")->getStringAttribute ("filtered"), "1");
    // A switch that is off is written out as "0" and not dropped, so processor 13 can be read back
    // as excluded.
    EXPECT_EQ (plugins->getChildByAttribute ("id", "13")->getStringAttribute ("filtered"), "0");

    GlobalSnapshotFilter readDefault;
    juce::OwnedArray<GlobalSnapshotFilter> read;
    GlobalSnapshotFilterPresets::read (file, &readDefault, read);

    EXPECT_EQ (readDefault.getName(), "Mine");
    EXPECT_TRUE (readDefault.isPropertyIncluded (PresetKeys::viewSet));
    EXPECT_TRUE (readDefault.isProcessorIncluded (77));
    ASSERT_EQ (read.size(), 2);
    EXPECT_EQ (read[0]->getName(), "Keep Tempo");
    EXPECT_TRUE (read[0]->isPropertyIncluded (PresetKeys::tempoSync));
    EXPECT_FALSE (read[0]->isPropertyIncluded (PresetKeys::viewSet));
    EXPECT_TRUE (read[0]->isProcessorIncluded (12));
    EXPECT_FALSE (read[0]->isProcessorIncluded (13));
    EXPECT_TRUE (read[0]->getFilterTree().getChildWithName ("PluginFilter").hasProperty ("13"))
        << "the filter's own tree keeps its form";
    EXPECT_EQ (read[1]->getName(), "EQ Held");
    EXPECT_TRUE (read[1]->isPropertyIncluded (PresetKeys::midiFilter));

    // Without a default to fill, the first filter is passed over; presets are appended.
    GlobalSnapshotFilterPresets::read (file, nullptr, read);
    // The array already held two presets and reading keeps them, so the file's two presets land at
    // index 2 and 3, and "Mine" is not among them.
    EXPECT_EQ (read.size(), 4);
    EXPECT_EQ (read[2]->getName(), "Keep Tempo");

    // Written without a default, the presets alone.
    ASSERT_TRUE (GlobalSnapshotFilterPresets::write (file, nullptr, written).wasOk());
    // The second write replaces the earlier content, so "Mine" is gone and the first preset moves
    // up to child 0.
    EXPECT_EQ (juce::parseXML (file)->getChildElement (0)->getStringAttribute ("name"), "Keep Tempo");
    file.deleteFile();
}

TEST (GlobalSnapshotFilterPresets, ProcessorEntriesWithoutADecimalIdAreDroppedOthersLeft)
{
    // A null keptId means that no switch may come out of the entry. leftChildren is the number of
    // child nodes that remain in the filter's tree after reading.
    struct Case { const char* entry; const char* keptId; int leftChildren; };
    const Case cases[] = {
        { "<Processor id=\"42\" filtered=\"1\"/>",   "42",    0 },
        { "<Processor id=\" 42 \" filtered=\"1\"/>", "42",    0 },
        { "<Processor id=\"-4\" filtered=\"1\"/>",   nullptr, 0 },
        { "<Processor id=\"4a\" filtered=\"1\"/>",   nullptr, 0 },
        { "<Processor id=\"\" filtered=\"1\"/>",     nullptr, 0 },
        { "<Other id=\"42\" filtered=\"1\"/>",       nullptr, 1 },   // no switch: left as it is
    };

    const auto file = GlobalSnapshotFilterPresets::getDefaultFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        // The text is written by hand because the entries include forms that write() has no reason
        // to produce. Filter "D" stands in the default's place and is passed over, which leaves
        // "P" as the single preset.
        ASSERT_TRUE (file.replaceWithText (juce::String ("<GlobalSnapshotFilterPresets><GlobalSnapshotFilter name=\"D\"/>"
                                                         "<GlobalSnapshotFilter name=\"P\"><SnapshotFilter><GlobalFilter/><PluginFilter>")
                                           + c.entry + "</PluginFilter></SnapshotFilter></GlobalSnapshotFilter></GlobalSnapshotFilterPresets>"));
        juce::OwnedArray<GlobalSnapshotFilter> presets;
        GlobalSnapshotFilterPresets::read (file, nullptr, presets);
        ASSERT_EQ (presets.size(), 1);

        const auto switches = presets[0]->getFilterTree().getChildWithName ("PluginFilter");
        // A usable entry turns from a child node into a property named after its id. " 42 "
        // therefore ends as one property and no child, "4a" as neither, and the entry with another
        // tag stays a child.
        EXPECT_EQ (switches.getNumChildren(), c.leftChildren);
        EXPECT_EQ (switches.getNumProperties(), c.keptId != nullptr ? 1 : 0);

        if (c.keptId != nullptr)
        {
            EXPECT_TRUE (presets[0]->isProcessorIncluded (juce::String (c.keptId).getIntValue()));
        }
    }

    file.deleteFile();
}

TEST (GlobalSnapshotFilterPresets, AMissingOrDamagedFileChangesNothingAndADamagedOneIsSetAside)
{
    // The damaged flag drives three expectations at once: one message, a set-aside copy and an
    // empty original place.
    struct Case { const char* name; std::function<void (const juce::File&)> make; bool damaged; };
    const Case cases[] = {
        { "missing",             [] (const juce::File&) {},                                                                false },
        { "not XML",             [] (const juce::File& f) { f.replaceWithText ("<GlobalSnapshotFilterPresets><Global"); }, true },
        { "a document type",     [] (const juce::File& f)
                                 {
                                     // The entity would give the filter the name "Mine" if it were
                                     // expanded. A file with a document type is treated as damaged
                                     // instead, and the default keeps its name.
                                     f.replaceWithText ("<!DOCTYPE x [<!ENTITY e \"Mine\">]><GlobalSnapshotFilterPresets>"
                                                        "<GlobalSnapshotFilter name=\"&e;\"/></GlobalSnapshotFilterPresets>");
                                 },                                                                                          true },
        { "a folder",            [] (const juce::File& f) { f.createDirectory(); },                                         true },
        { "an empty root",       [] (const juce::File& f) { f.replaceWithText ("<GlobalSnapshotFilterPresets/>"); },        false },
    };

    const auto file = GlobalSnapshotFilterPresets::getDefaultFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The prompts also hold the messages of earlier rows, so each row is judged by the
        // difference.
        const auto messagesBefore = numDamagedFileMessages();
        c.make (file);

        GlobalSnapshotFilter defaults;
        // The name and the property checked below would show a default that was reset or partly
        // filled.
        defaults.setName ("Untouched");
        juce::OwnedArray<GlobalSnapshotFilter> presets;
        GlobalSnapshotFilterPresets::read (file, &defaults, presets);

        EXPECT_EQ (defaults.getName(), "Untouched");
        EXPECT_FALSE (defaults.isPropertyIncluded (PresetKeys::viewSet));
        EXPECT_TRUE (presets.isEmpty());
        EXPECT_EQ (numDamagedFileMessages() - messagesBefore, c.damaged ? 1 : 0);

        // The unusable item is moved to this sibling name, and that goes for a folder as well as
        // for a file.
        const auto keptAs = file.getSiblingFile ("filterPresets.unusable.xml");
        EXPECT_EQ (keptAs.exists(), c.damaged);
        // An empty root is valid and stays where it is, while a damaged item has left its place.
        // The missing row has no file to begin with.
        EXPECT_EQ (file.exists(), ! c.damaged && juce::String (c.name) != "missing");

        // Both places are emptied for the next row, since a leftover copy would break its check on
        // keptAs. The deletion is recursive because one row makes a folder.
        keptAs.deleteRecursively();
        file.deleteRecursively();
    }
}

TEST (GlobalSnapshotFilterPresets, AFailedWriteLeavesWhatStoodThere)
{
    // A folder with something in it where the file goes.
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("filterPresets.xml");
    // A folder that is not empty cannot simply be replaced by a file, which makes the write fail.
    // The file inside shows whether the attempt removed anything.
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("kept"));

    juce::OwnedArray<GlobalSnapshotFilter> presets;
    presets.add (makePresetFilter ("P", PresetKeys::tempoSync, {}).release());
    const GlobalSnapshotFilter defaults;

    // The failure has to come back as a result, with the folder and its content still there
    // afterwards.
    EXPECT_TRUE (GlobalSnapshotFilterPresets::write (file, &defaults, presets).failed());
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (file.getChildFile ("inside").loadFileAsString(), "kept");
}
