// The plug-in catalogue: scanning real plug-ins into the known list and "PluginsX64.xml", the
// lookup of stored identifiers, instance creation limited to scanned types, the recent, hidden
// and HiDPI lists across catalogue instances (damaged files included), removal of plug-ins whose
// files are gone, and clearing the plug-in images.
#include <gtest/gtest.h>

#include "services/SettingsStore.h"
#include "model/PluginTypeManager.h"
#include "rig/AddPluginTypes.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "rig/TestPlugins.h"

#include <memory>
#include <vector>

using velunor::test::ChangeCounter;
using velunor::test::ScriptedPrompts;
using velunor::test::TestEnvironment;
using velunor::test::TestPlugins;

namespace
{
    // Change messages from a JUCE ChangeBroadcaster arrive asynchronously through the message
    // loop, so a count read straight after a change may still be zero. The tests pump before
    // attaching a counter, to flush pending messages, and again before reading it.
    void pumpMessagesBriefly() { velunor::test::pumpFor (50); }

    // Builds a description without any plug-in file behind it, for tests that only need
    // identifiers or list entries. Both ids are parameters because identifier lookup can go
    // through the deprecated id as well as the unique one.
    juce::PluginDescription typeDescription (const juce::String& format, const juce::String& name,
                                             const juce::String& file, int uniqueId, int deprecatedUid)
    {
        juce::PluginDescription d;
        d.pluginFormatName = format;
        d.name = name;
        d.descriptiveName = name;
        d.fileOrIdentifier = file;
        d.uniqueId = uniqueId;
        d.deprecatedUid = deprecatedUid;
        return d;
    }

    // Returns a pointer into the array passed in, so that array has to outlive the pointer.
    // getTypes() hands out an array by value, so a caller that passes the call directly must copy
    // the description within the same statement. A file that is not listed gives nullptr.
    const juce::PluginDescription* findByFile (const juce::Array<juce::PluginDescription>& types, const juce::File& file)
    {
        for (auto& t : types)
            if (t.fileOrIdentifier == file.getFullPathName())
                return &t;
        return nullptr;
    }

    // Reads through a settings object of its own, so it shows what has been saved rather than what
    // a live catalogue holds in memory. The result is null when the value is absent or does not
    // parse as XML.
    std::unique_ptr<juce::XmlElement> storedKnownList()
    {
        return PluginTypeManager::createKnownPluginsFile()->getXmlValue ("KnownPluginList");
    }

    /** The types of the stored "KnownPluginList" in file order, as identifier strings. */
    juce::StringArray storedIdentifiers()
    {
        juce::StringArray ids;

        if (auto xml = storedKnownList())
        {
            // Blacklisted files are stored in the same element under a different tag, so only the
            // PLUGIN children are turned into descriptions.
            for (auto* e : xml->getChildWithTagNameIterator ("PLUGIN"))
            {
                juce::PluginDescription d;
                if (d.loadFromXml (*e))
                    ids.add (d.createIdentifierString());
            }
        }

        return ids;
    }

    // Keeps the list order. Comparing two of these arrays therefore checks the order of the types
    // as well as which ones are present.
    juce::StringArray identifiersOf (const juce::KnownPluginList& list)
    {
        juce::StringArray ids;
        for (auto& t : list.getTypes())
            ids.add (t.createIdentifierString());
        return ids;
    }

    /** A copy of the fixture gain plug-in in the test's home: a plug-in file the test may delete. */
    juce::File copyGainBundle()
    {
        const auto folder = TestEnvironment::getScratchFolder().getChildFile ("plugins");
        const auto copy = folder.getChildFile (TestPlugins::testGain().getFileName());
        // A VST3 bundle is a folder, hence the directory copy. The check is EXPECT and not ASSERT
        // because the ASSERT macros return without a value and so cannot be used in a function
        // that returns a File.
        EXPECT_TRUE (TestPlugins::testGain().copyDirectoryTo (copy));
        return copy;
    }
}

//==============================================================================
TEST (PluginTypeManager, ScannedVst3AndVst2TypesAreWrittenAtDestructionAndReloadedByANewCatalogue)
{
    // The two fixtures cover both shapes a plug-in can have on disk: the VST3 is a folder and the
    // VST2 a single file. Without them the scan below would fail for a reason unrelated to the
    // catalogue.
    ASSERT_TRUE (TestPlugins::testGain().isDirectory());
    ASSERT_TRUE (TestPlugins::dpfThreeBandEq().existsAsFile());

    const juce::String brokenFile ("/nowhere/Broken.vst3");
    juce::StringArray identifiers;

    {
        PluginTypeManager catalogue (nullptr);
        EXPECT_EQ (catalogue.getKnownPluginList().getNumTypes(), 0);
        // Delivers messages still pending from construction, so the counters attached next see
        // only what the scan causes.
        pumpMessagesBriefly();

        ChangeCounter catalogueChanges (catalogue), listChanges (catalogue.knownPluginList);

        // A file on the blacklist is taken off it and scanned again.
        catalogue.knownPluginList.addToBlacklist (TestPlugins::dpfThreeBandEq().getFullPathName());
        // This path is never handed to the scan, so it must still be blacklisted afterwards, while
        // the equaliser's entry must disappear.
        catalogue.knownPluginList.addToBlacklist (brokenFile);

        // The VST3 bundle folder itself is recognised as a plug-in on Linux.
        EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { TestPlugins::testGain().getFullPathName(), TestPlugins::dpfThreeBandEq().getFullPathName() }));
        pumpMessagesBriefly();
        // Only a lower bound is checked, because a ChangeBroadcaster merges several changes made
        // before delivery into one message.
        EXPECT_GE (catalogueChanges.count, 1);
        EXPECT_GE (listChanges.count, 1);

        const auto types = catalogue.getKnownPluginList().getTypes();
        ASSERT_EQ (types.size(), 2);

        const auto* gain = findByFile (types, TestPlugins::testGain());
        const auto* eq = findByFile (types, TestPlugins::dpfThreeBandEq());
        ASSERT_NE (gain, nullptr);
        ASSERT_NE (eq, nullptr);
        EXPECT_EQ (gain->pluginFormatName, "VST3");
        EXPECT_EQ (gain->name, "Velunor Test Gain");
        EXPECT_EQ (eq->pluginFormatName, "VST");
        EXPECT_EQ (catalogue.knownPluginList.getBlacklistedFiles(), juce::StringArray (brokenFile));

        // Taken while the catalogue still exists, since the stored file and the second catalogue
        // are both compared with it after this one has been destroyed.
        identifiers = identifiersOf (catalogue.getKnownPluginList());

        // Nothing is written before the catalogue goes.
        EXPECT_EQ (storedKnownList(), nullptr);
    }

    EXPECT_TRUE (TestEnvironment::getAppDataFolder().getChildFile ("PluginsX64.xml").existsAsFile());
    // The comparison is sensitive to order: the types must be stored in the sequence of the list,
    // and the reloaded catalogue below must come back with that same sequence.
    EXPECT_EQ (storedIdentifiers(), identifiers);

    PluginTypeManager reloaded (nullptr);
    EXPECT_EQ (identifiersOf (reloaded.getKnownPluginList()), identifiers);
    EXPECT_EQ (reloaded.knownPluginList.getBlacklistedFiles(), juce::StringArray (brokenFile));
}

// Passes the folder that holds the bundle instead of the bundle itself. The search must report
// exactly one type, identified by the path of the bundle and not by that of the folder searched.
TEST (PluginTypeManager, AFolderGivenToAddTypesIsSearchedForPlugins)
{
    const auto bundle = copyGainBundle();

    PluginTypeManager catalogue (nullptr);
    EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { bundle.getParentDirectory().getFullPathName() }));

    const auto types = catalogue.getKnownPluginList().getTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].fileOrIdentifier, bundle.getFullPathName());
}

// One scanned type is kept in memory while the stored data is made worse in three steps. After
// each reload the count must still be 1, so a failed load may not clear the list first.
TEST (PluginTypeManager, AValueMissingOrDamagedInThePluginListFileLeavesTheKnownListAsItIs)
{
    PluginTypeManager catalogue (nullptr);
    EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { TestPlugins::dpfThreeBandEq().getFullPathName() }));
    ASSERT_EQ (catalogue.getKnownPluginList().getNumTypes(), 1);

    // No "KnownPluginList" value: reloading keeps the list.
    catalogue.loadKnownPluginList();
    EXPECT_EQ (catalogue.getKnownPluginList().getNumTypes(), 1);

    // A value that is no XML: ignored as well.
    {
        // The inner scope closes this settings object before the catalogue reads the file again.
        auto file = PluginTypeManager::createKnownPluginsFile();
        // Only the value is cut short. PropertiesFile escapes text that does not parse as XML, so
        // the surrounding file stays well formed and this step differs from the next, where the
        // whole file is unreadable.
        file->setValue ("KnownPluginList", "<KNOWNPLUGINS><PLUGIN name=");
        ASSERT_TRUE (file->saveIfNeeded());
    }
    catalogue.loadKnownPluginList();
    EXPECT_EQ (catalogue.getKnownPluginList().getNumTypes(), 1);

    // A file that is no XML at all.
    ASSERT_TRUE (getAppDataFile ("PluginsX64.xml").replaceWithText ("\x01garbage"));
    catalogue.loadKnownPluginList();
    EXPECT_EQ (catalogue.getKnownPluginList().getNumTypes(), 1);
}

//==============================================================================
TEST (PluginTypeManager, StoredIdentifiersResolveExactlyOrByScoreOrShortened)
{
    PluginTypeManager catalogue (nullptr);

    const auto alpha    = typeDescription ("VST3", "Alpha", "/p/Alpha.vst3", 0x1234, 0x99);
    const auto beta     = typeDescription ("VST",  "Beta",  "/p/Beta.so", 0, 0x42);      // identified by its deprecated id
    // Shares format and name with alpha and differs in file and id, so only an exact identifier
    // can single it out.
    const auto alpha2   = typeDescription ("VST3", "Alpha", "/q/Alpha.vst3", 0x5678, 0);
    // Both ids are zero, which would match an id piece of "0" if zero were allowed to count.
    const auto delta    = typeDescription ("VST",  "Delta", "/p/Delta.so", 0, 0);
    // The dash in the name adds an extra piece when the identifier is split at dashes, so the name
    // and id no longer sit where the scoring looks for them.
    const auto pingPong = typeDescription ("VST",  "Ping-Pong", "/p/PingPong.so", 0x77, 0);
    // The empty name tests that an empty piece is not taken as a match. Its id 1 also gives the
    // "case matters" identifier one agreeing part, which must not be enough.
    const auto noName   = typeDescription ("VST",  "", "/p/NoName.so", 0x1, 0);

    // The known list puts each new type first.
    for (auto& d : { noName, pingPong, delta, alpha2, beta, alpha })
        ASSERT_TRUE (catalogue.knownPluginList.addType (d));
    // The order matters for the case where the first type reaching two points wins: alpha has to
    // stand before alpha2.
    ASSERT_EQ (catalogue.knownPluginList.getTypes()[0].fileOrIdentifier, alpha.fileOrIdentifier);

    // Rebuilds the file piece of an identifier, so a case can be right in everything except the
    // id.
    const auto hashOf = [] (const juce::PluginDescription& d) { return juce::String::toHexString (d.fileOrIdentifier.hashCode()); };

    struct Case
    {
        const char* what;
        juce::String identifier;
        const juce::PluginDescription* expected;
    };

    // An identifier reads format, name, file hash, id in hex. Without an exact match, two of
    // format, name and id must agree. "VST3-Other-deadbeef-99" gives alpha two points, format and
    // deprecated id 0x99, but alpha2 only one. "VST3-Alpha-deadbeef-5678" would give alpha2 three,
    // yet alpha already has two for format and name and comes first. "VST-Other-deadbeef-0" leaves
    // delta with the format alone. The Ping-Pong case ends in 78 where the real id is 77, and
    // matches because everything before the id is the same.
    const std::vector<Case> cases
    {
        { "exact identifier",                            alpha2.createIdentifierString(),                    &alpha2 },
        { "exact, deprecated id",                        beta.createIdentifierString(),                      &beta },
        { "moved file: format, name and id",             "VST-Beta-deadbeef-42",                             &beta },
        { "moved and renamed: format and id",            "VST-Renamed-deadbeef-42",                          &beta },
        { "renamed, other format: name and id",          "AU-Beta-deadbeef-42",                              &beta },
        { "the deprecated id scores",                    "VST3-Other-deadbeef-99",                           &alpha },
        { "first type reaching two points wins",         "VST3-Alpha-deadbeef-5678",                         &alpha },
        { "piece 3 \"0\" scores nothing",                "VST-Other-deadbeef-0",                             nullptr },
        { "piece 3 \"0\" with format and name",          "VST-Delta-deadbeef-0",                             &delta },
        { "empty name piece scores nothing",             "VST--deadbeef-2",                                  nullptr },
        { "case matters",                                "vst-beta-deadbeef-1",                              nullptr },
        { "only the id is wrong: shortened match",       "VST-Ping-Pong-" + hashOf (pingPong) + "-78",       &pingPong },
        { "shortened needs the same hash",               "VST-Ping-Pong-deadbeef-78",                        nullptr },
        { "no dash at all",                              "Alpha",                                            nullptr },
        { "empty",                                       "",                                                 nullptr },
        { "nothing like it",                             "LV2-Nothing-1-2",                                  nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = catalogue.getTypeForIdentifier (c.identifier);

        if (c.expected == nullptr)
        {
            // The streamed text is evaluated only when the expectation fails, that is when found
            // is not null, so the dereference does not run in the passing case.
            EXPECT_EQ (found, nullptr) << found->createIdentifierString();
        }
        else
        {
            ASSERT_NE (found, nullptr);
            EXPECT_EQ (found->createIdentifierString(), c.expected->createIdentifierString());
        }
    }
}

//==============================================================================
TEST (PluginTypeManager, CreatesInstancesOfScannedTypesOnly)
{
    PluginTypeManager catalogue (nullptr);
    EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { TestPlugins::testGain().getFullPathName(), TestPlugins::dpfThreeBandEq().getFullPathName() }));
    const auto types = catalogue.getKnownPluginList().getTypes();
    ASSERT_EQ (types.size(), 2);

    for (const auto& type : types)
    {
        SCOPED_TRACE (type.fileOrIdentifier.toStdString());

        // The way a project reaches it: through its stored identifier.
        const auto resolved = catalogue.getTypeForIdentifier (type.createIdentifierString());
        ASSERT_NE (resolved, nullptr);

        // Starts with leftover text so that the check below proves a successful creation clears
        // the error, instead of merely leaving an empty string alone.
        juce::String error ("old text");
        auto instance = catalogue.createPluginInstance (*resolved, 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_TRUE (error.isEmpty()) << error;
        EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, type.fileOrIdentifier);
    }

    // Copies the description, so the variants below can each change one field while the scanned
    // original stays as it is.
    const auto gain = *findByFile (types, TestPlugins::testGain());

    // A project that names a type the scan did not find, the way the processor manager makes
    // one up (file = the stored identifier), or one that points a known type at another module.
    auto madeUp = typeDescription ("VST3", "Velunor Test Gain", gain.createIdentifierString(), 0, 0);
    auto otherModule = gain;
    otherModule.fileOrIdentifier = TestPlugins::testCrash().getFullPathName();
    auto otherFormat = gain;
    otherFormat.pluginFormatName = "VST";
    auto otherId = gain;
    // Flipping the lowest bit always yields a different id, whatever value the scan reported.
    otherId.uniqueId ^= 1;
    auto unscannedVst2 = typeDescription ("VST", "PingPongPan", TestPlugins::dpfPingPongPan().getFullPathName(), 0, 0);

    struct Case { const char* what; juce::PluginDescription description; };
    const std::vector<Case> refused
    {
        { "made-up description",             madeUp },
        { "known type, other module",        otherModule },
        { "known type, other format",        otherFormat },
        { "known type, other unique id",     otherId },
        { "plug-in file that was not scanned", unscannedVst2 },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        EXPECT_EQ (catalogue.createPluginInstance (c.description, 48000.0, 256, error), nullptr);
        // The wording separates a refusal by the catalogue from a failure inside the plug-in
        // format. The file is expected in the text as well, so the message tells which description
        // was turned down.
        EXPECT_TRUE (error.contains ("not in the list of scanned plugins")) << error;
        EXPECT_TRUE (error.contains (c.description.fileOrIdentifier)) << error;
    }

    // Names are not part of the match: a description with a changed display name still loads
    // the scanned module.
    auto renamed = gain;
    // Format, file and unique id keep their scanned values, unlike in the refused cases above.
    renamed.descriptiveName = "Something else";
    juce::String error;
    EXPECT_NE (catalogue.createPluginInstance (renamed, 48000.0, 256, error), nullptr) << error;
}

// The first catalogue stores both types when it is destroyed, and only then is the bundle deleted.
// The second one drops the missing type while loading, but the file keeps it until that catalogue
// is destroyed and saves in turn.
TEST (PluginTypeManager, ATypeWhosePluginFileWasDeletedLeavesTheListAtTheNextReloadButStaysInTheFileUntilSaved)
{
    const auto bundle = copyGainBundle();
    juce::String identifier, eqIdentifier;

    {
        PluginTypeManager catalogue (nullptr);
        EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { bundle.getFullPathName(), TestPlugins::dpfThreeBandEq().getFullPathName() }));
        const auto types = catalogue.getKnownPluginList().getTypes();
        ASSERT_EQ (types.size(), 2);
        identifier = findByFile (types, bundle)->createIdentifierString();
        eqIdentifier = findByFile (types, TestPlugins::dpfThreeBandEq())->createIdentifierString();
    }

    ASSERT_TRUE (storedIdentifiers().contains (identifier));
    ASSERT_TRUE (bundle.deleteRecursively());

    {
        PluginTypeManager catalogue (nullptr);
        EXPECT_EQ (identifiersOf (catalogue.getKnownPluginList()), juce::StringArray (eqIdentifier));
        // The lookup must not fall back to the equaliser either, which is the only type left in
        // the list.
        EXPECT_EQ (catalogue.getTypeForIdentifier (identifier), nullptr);
        EXPECT_TRUE (storedIdentifiers().contains (identifier));
    }

    // The second catalogue is gone by now, and its save has replaced the stored list with the
    // shortened one.
    EXPECT_EQ (storedIdentifiers(), juce::StringArray (eqIdentifier));
}

TEST (PluginTypeManager, RemoveMissingTypesDropsDeletedPluginsAndTypesOfUnknownFormats)
{
    const auto bundle = copyGainBundle();

    PluginTypeManager catalogue (nullptr);
    EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { bundle.getFullPathName(), TestPlugins::dpfThreeBandEq().getFullPathName() }));
    // This entry points at a plug-in file from the fixtures, so its format, for which the
    // catalogue has no handler, is what must get it removed.
    ASSERT_TRUE (catalogue.knownPluginList.addType (typeDescription ("LV2", "Elsewhere", TestPlugins::dpfPingPongPan().getFullPathName(), 5, 5)));
    ASSERT_EQ (catalogue.getKnownPluginList().getNumTypes(), 3);

    // Taken as a copy because the array it comes from is a temporary that ends with this
    // statement, and the description is needed after the bundle has been deleted.
    const auto gain = *findByFile (catalogue.getKnownPluginList().getTypes(), bundle);
    ASSERT_TRUE (bundle.deleteRecursively());

    // Still listed: creating it fails with the format's own text.
    juce::String error;
    EXPECT_EQ (catalogue.createPluginInstance (gain, 48000.0, 256, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    // The type is still in the list, so the request passes the catalogue's own check and fails
    // only when the format tries to load the file.
    EXPECT_FALSE (error.contains ("not in the list of scanned plugins")) << error;

    catalogue.removeMissingTypes();
    const auto types = catalogue.getKnownPluginList().getTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].fileOrIdentifier, TestPlugins::dpfThreeBandEq().getFullPathName());
    EXPECT_EQ (storedKnownList(), nullptr);   // the file is not written
}

//==============================================================================
TEST (PluginTypeManager, RecentPluginsKeepFiveNewestFirstWithoutRepeatsAndPersist)
{
    std::vector<juce::PluginDescription> types;
    for (int i = 0; i < 6; ++i)
        types.push_back (typeDescription ("VST", "P" + juce::String (i), "/p/P" + juce::String (i) + ".so", i + 1, 0));

    // The list holds identifier strings, so the expectations are written as indices and converted
    // here.
    const auto id = [&] (int i) { return types[(size_t) i].createIdentifierString(); };

    {
        PluginTypeManager catalogue (nullptr);

        for (int i = 0; i < 3; ++i)
            catalogue.addToRecentPlugins (types[(size_t) i]);
        EXPECT_EQ (catalogue.getRecentPlugins(), juce::StringArray (id (2), id (1), id (0)));

        // Created again while not at the front: no change, nothing written.
        const auto before = getAppDataFile ("PluginsX64.xml").loadFileAsString();
        // Using an entry again does not move it to the front. With 2, 1, 0 in the list, adding 0
        // and then 1 must leave both the order and the text of the file unchanged.
        catalogue.addToRecentPlugins (types[0]);
        catalogue.addToRecentPlugins (types[1]);
        EXPECT_EQ (catalogue.getRecentPlugins(), juce::StringArray (id (2), id (1), id (0)));
        EXPECT_EQ (getAppDataFile ("PluginsX64.xml").loadFileAsString(), before);

        // Adding 3 and 4 fills the list to 4, 3, 2, 1, 0. Adding 5 then pushes out 0, the oldest.
        for (int i = 3; i < 6; ++i)
            catalogue.addToRecentPlugins (types[(size_t) i]);
        EXPECT_EQ (catalogue.getRecentPlugins(), juce::StringArray (id (5), id (4), id (3), id (2), id (1)));
    }

    // Saved at every change, read by a new catalogue.
    auto file = PluginTypeManager::createKnownPluginsFile();
    EXPECT_EQ (file->getValue ("RecentPlugin0"), id (5));
    EXPECT_EQ (file->getValue ("RecentPlugin4"), id (1));

    PluginTypeManager reloaded (nullptr);
    EXPECT_EQ (reloaded.getRecentPlugins(), juce::StringArray (id (5), id (4), id (3), id (2), id (1)));
}

TEST (PluginTypeManager, RecentPluginKeysWithGapsLoadCompactedAndAreWrittenBackWithoutLeftovers)
{
    const auto a = typeDescription ("VST", "A", "/p/A.so", 1, 0);
    const auto b = typeDescription ("VST", "B", "/p/B.so", 2, 0);
    const auto c = typeDescription ("VST", "C", "/p/C.so", 3, 0);

    {
        // Sets up slot 0 with A, slot 1 empty, slot 2 with B, slot 3 absent and slot 4 with B
        // again. Loading must skip the gaps and the repeat and give A, B.
        auto file = PluginTypeManager::createKnownPluginsFile();
        file->setValue ("RecentPlugin0", a.createIdentifierString());
        file->setValue ("RecentPlugin1", "");
        file->setValue ("RecentPlugin2", b.createIdentifierString());
        file->setValue ("RecentPlugin4", b.createIdentifierString());   // a repeat left by an older writer
        ASSERT_TRUE (file->saveIfNeeded());
    }

    {
        PluginTypeManager catalogue (nullptr);
        EXPECT_EQ (catalogue.getRecentPlugins(), juce::StringArray (a.createIdentifierString(), b.createIdentifierString()));
        // Putting C in front gives C, A, B in slots 0 to 2. Slots 3 and 4 must then be removed,
        // otherwise the old B in slot 4 would stay behind in the file.
        catalogue.addToRecentPlugins (c);
    }

    auto file = PluginTypeManager::createKnownPluginsFile();
    EXPECT_EQ (file->getValue ("RecentPlugin0"), c.createIdentifierString());
    EXPECT_EQ (file->getValue ("RecentPlugin1"), a.createIdentifierString());
    EXPECT_EQ (file->getValue ("RecentPlugin2"), b.createIdentifierString());
    EXPECT_FALSE (file->containsKey ("RecentPlugin3"));
    EXPECT_FALSE (file->containsKey ("RecentPlugin4"));

    PluginTypeManager reloaded (nullptr);
    EXPECT_EQ (reloaded.getRecentPlugins().size(), 3);
}

TEST (PluginTypeManager, HiddenPluginsAreWrittenAtEveryChangeAndReadByANewCatalogue)
{
    const auto a = typeDescription ("VST3", "A", "/p/A.vst3", 1, 0);
    const auto b = typeDescription ("VST3", "B", "/p/B.vst3", 2, 0);
    const auto hiddenFile = getAppDataFile ("HiddenPlugins.xml");

    {
        PluginTypeManager catalogue (nullptr);
        pumpMessagesBriefly();
        // Listens to the known list and not to the catalogue, because hiding a plug-in is
        // announced through the list.
        ChangeCounter listChanges (catalogue.knownPluginList);

        EXPECT_FALSE (catalogue.isHidden (a));
        catalogue.setHidden (a.createIdentifierString(), true);
        catalogue.setHidden (b.createIdentifierString(), true);
        EXPECT_TRUE (catalogue.isHidden (a));
        pumpMessagesBriefly();
        EXPECT_GE (listChanges.count, 1);

        // Hiding again adds no second child, but writes the file and broadcasts.
        ASSERT_TRUE (hiddenFile.deleteFile());
        listChanges.count = 0;
        catalogue.setHidden (a.createIdentifierString(), true);
        EXPECT_TRUE (hiddenFile.existsAsFile());
        pumpMessagesBriefly();
        EXPECT_GE (listChanges.count, 1);

        catalogue.setHidden (b.createIdentifierString(), false);
        catalogue.setHidden (b.createIdentifierString(), false);   // not hidden: nothing to remove
        EXPECT_FALSE (catalogue.isHidden (b));
    }

    const auto xml = juce::XmlDocument::parse (hiddenFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("HiddenPlugins"));
    // A was hidden twice and B was hidden and shown again, so exactly one child has to remain.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("plugin"));
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("plugid"), a.createIdentifierString());

    PluginTypeManager reloaded (nullptr);
    EXPECT_TRUE (reloaded.isHidden (a));
    EXPECT_FALSE (reloaded.isHidden (b));
}

TEST (PluginTypeManager, HiDpiMarksDefaultToAwareAndPersistOnceWritten)
{
    const auto a = typeDescription ("VST3", "A", "/p/A.vst3", 1, 0);
    const auto b = typeDescription ("VST", "B", "/p/B.so", 2, 0);
    const auto marksFile = getAppDataFile ("NonHighDpiAwarePlugins.xml");

    {
        PluginTypeManager catalogue (nullptr);
        EXPECT_TRUE (catalogue.isHiDpiAware (a));
        // Asking for a mark that was never set must not create the file.
        EXPECT_FALSE (marksFile.exists());

        // The first toggle turns the default of aware into false, the second sets it back to true.
        catalogue.toggleHiDpiAware (a);
        catalogue.toggleHiDpiAware (a);
        catalogue.setHiDpiAware (b, false);
        EXPECT_TRUE (catalogue.isHiDpiAware (a));
        EXPECT_FALSE (catalogue.isHiDpiAware (b));
    }

    // Toggled twice: the mark stays in the file, as true.
    const auto xml = juce::XmlDocument::parse (marksFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("nonHiDpiAwarePluginsList"));
    ASSERT_EQ (xml->getNumAttributes(), 2);
    // The attribute name is "plug" followed by the 64-bit hash of the file path in hex. The prefix
    // also keeps the name valid, since an XML name may not begin with a digit.
    const auto markOfA = "plug" + juce::String::toHexString (a.fileOrIdentifier.hashCode64());
    EXPECT_EQ (xml->getStringAttribute (markOfA), "1");
    // Fixes the exact form of the key, lower-case hex without leading zeros. If the form changed,
    // marks in files already written would no longer be found.
    EXPECT_TRUE (markOfA.substring (4).containsOnly ("0123456789abcdef"));
    EXPECT_FALSE (markOfA.substring (4).startsWith ("0"));

    PluginTypeManager reloaded (nullptr);
    EXPECT_TRUE (reloaded.isHiDpiAware (a));
    EXPECT_FALSE (reloaded.isHiDpiAware (b));

    // The mark belongs to the plug-in file, whatever the rest of the description says.
    auto bRenamed = b;
    bRenamed.name = "Other";
    bRenamed.uniqueId = 99;
    EXPECT_FALSE (reloaded.isHiDpiAware (bRenamed));
}

TEST (PluginTypeManager, DamagedListFilesLeaveTheListsEmptyAndAreReplacedAtTheNextChange)
{
    const auto a = typeDescription ("VST3", "A", "/p/A.vst3", 1, 0);

    struct Case { const char* what; juce::String text; };
    // The first three texts do not parse at all. The last is well-formed XML under the wrong root,
    // so it is the root tag that has to be checked before any children are taken over.
    const std::vector<Case> cases
    {
        { "empty file",          "" },
        { "not XML",             "\x01\x02 not xml <" },
        { "cut short",           "<HiddenPlugins><plugin plugid=" },
        { "another kind of tree","<settings><plugin plugid=\"x\"/></settings>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both list files get the same text, which also wipes what the previous round stored.
        ASSERT_TRUE (getAppDataFile ("HiddenPlugins.xml").replaceWithText (c.text));
        ASSERT_TRUE (getAppDataFile ("NonHighDpiAwarePlugins.xml").replaceWithText (c.text));

        PluginTypeManager catalogue (nullptr);
        EXPECT_FALSE (catalogue.isHidden (typeDescription ("VST3", "x", "x", 0, 0)));
        EXPECT_TRUE (catalogue.isHiDpiAware (a));

        catalogue.setHidden (a.createIdentifierString(), true);
        catalogue.setHiDpiAware (a, false);

        // The pair types are spelled out because a range-for cannot deduce an element type from
        // nested braces.
        for (auto [name, root] : { std::pair<const char*, const char*> { "HiddenPlugins.xml", "HiddenPlugins" },
                                   std::pair<const char*, const char*> { "NonHighDpiAwarePlugins.xml", "nonHiDpiAwarePluginsList" } })
        {
            // The catalogue is still alive at this point, so the files must have been replaced by
            // the two setters themselves and not by a save at destruction.
            const auto xml = juce::XmlDocument::parse (getAppDataFile (name));
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (xml->hasTagName (root)) << name;
        }

        PluginTypeManager reloaded (nullptr);
        EXPECT_TRUE (reloaded.isHidden (a));
        EXPECT_FALSE (reloaded.isHiDpiAware (a));
    }
}

//==============================================================================
TEST (PluginTypeManager, ClearingPluginImagesAsksAndEmptiesTheThumbnailsFolder)
{
    const auto folder = TestEnvironment::getAppDataFolder().getChildFile ("Thumbnails");
    const auto outside = TestEnvironment::getScratchFolder().getChildFile ("kept");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("keep.jpg").replaceWithText ("x"));

    // ok is the scripted answer to the question, while emptyAfter is the expected state of the
    // folder once the call has returned.
    struct Case { const char* what; bool folderExists; bool ok; bool emptyAfter; };
    const std::vector<Case> cases
    {
        { "OK with pictures",         true,  true,  true },
        { "Cancel keeps pictures",    true,  false, false },
        { "OK without the folder",    false, true,  true },
    };

    PluginTypeManager catalogue (nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the Cancel round left behind. deleteRecursively does not follow symbolic
        // links by default, so the folder outside survives this step too.
        folder.deleteRecursively();

        if (c.folderExists)
        {
            ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
            ASSERT_TRUE (folder.getChildFile ("1a-2b.jpg").replaceWithText ("jpeg"));
            ASSERT_TRUE (folder.getChildFile ("sub").getChildFile ("3c-4d.jpg").replaceWithText ("jpeg"));
            // Places a link to the outside folder among the pictures, so that a clearing which
            // followed links would delete keep.jpg.
            ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("link"), true));
        }

        auto& prompts = ScriptedPrompts::current();
        // The prompt record carries over from one round to the next, so the check below compares
        // against the count before the call, not against a fixed number.
        const auto asked = prompts.countOf (ModalPrompts::Kind::okCancel);
        // The answer has to be queued first, because the question is asked and answered inside the
        // call that clears the images.
        c.ok ? prompts.expectOk() : prompts.expectCancel();

        catalogue.clearPluginThumbnails();

        ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), asked + 1);
        const auto& request = prompts.getRequests().back();
        EXPECT_EQ (request.title, "Clear Plugin Thumbnails");
        EXPECT_EQ (request.message, "Do you want to clear the plugin images in the plugin menu?");
        EXPECT_EQ (request.icon, juce::MessageBoxIconType::QuestionIcon);

        // Holds in all three rounds: the folder itself is kept or, when it was missing, created.
        EXPECT_TRUE (folder.isDirectory());
        // Counts direct children only. After Cancel these are the subfolder, one picture and the
        // link, so the count is not zero and matches emptyAfter being false.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) == 0, c.emptyAfter);

        // A link inside the folder is removed, not followed.
        EXPECT_TRUE (outside.getChildFile ("keep.jpg").existsAsFile());
    }
}
