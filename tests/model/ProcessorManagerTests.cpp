// The processor manager with real plug-ins (Debian VST2s scanned into the model's catalogue):
// creation and its notices, loading stored trees with placeholders and the missing-plug-in
// records, the project-load guard, duplicating, replacing, swapping placeholders, settings files
// and clipboard, the processing parameters by id and the lookups.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"
#include "model/PluginSnapshotList.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectLoadLogger.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/plugins/PluginWindowManager.h"

using namespace velunor::test;

namespace
{
    /** Every notice of the manager's listeners, in order: "new <id>", "added <id>",
        "removed <id>". */
    struct EventLog final : public ProcessorAddRemoveListener
    {
        // Registers for the log's whole lifetime, so recording starts where the log is declared,
        // and notices of plug-ins made earlier are not in it. Declare it after the fixture: it is
        // then destroyed first and can still unregister from a living manager.
        explicit EventLog (ProcessorManager& m) : manager (m)   { manager.addProcessorListener (this); }
        ~EventLog() override                                   { manager.removeProcessorListener (this); }

        void newProcessorCreated (unsigned int id) override                 { events.add ("new " + juce::String (id)); }
        // Reads the id through the pointer, so a notice with a null processor would crash here
        // instead of being logged.
        void processorAdded (std::shared_ptr<VnProcessorBase> p) override   { events.add ("added " + juce::String (p->getProcessorId())); }
        void processorRemoved (VnProcessorBase* p) override                 { events.add ("removed " + juce::String (p->getProcessorId())); }

        ProcessorManager& manager;
        // Kept as texts, so a test can compare the whole sequence, order included, with a single
        // StringArray.
        juce::StringArray events;
    };

    /** A stored tree of a type this machine does not know, made from a real plug-in's tree. */
    juce::ValueTree withUnknownType (juce::ValueTree tree, const juce::String& typeId, const juce::String& typeName)
    {
        // A ValueTree refers to shared data, so although the tree is passed by value, these writes
        // reach the caller's tree too. A caller that still needs the original must pass
        // createCopy().
        tree.setProperty ("pluginTypeId", typeId, nullptr);
        tree.setProperty ("pluginTypeName", typeName, nullptr);
        return tree;
    }

    // Finds the binary state under the root's Plugin and PluginSnapshot children. A missing child
    // gives an invalid tree whose property is void, so getBinaryData() returns null and the result
    // is an empty block. Two trees without a chunk therefore compare as equal, which matters when
    // this is used to show that a chunk was kept.
    juce::MemoryBlock storedChunk (const juce::ValueTree& tree)
    {
        if (auto* block = tree.getChildWithName ("Plugin").getChildWithName ("PluginSnapshot")["chunkData"].getBinaryData())
            return *block;

        return {};
    }

    /** The node's connections in and out as sorted "from:channel>to:channel" texts. */
    juce::StringArray connectionsOf (AudioEngine::Router& router, int nodeId)
    {
        auto all = router.getConnectionsInto (nodeId);
        const auto out = router.getConnectionsOutOf (nodeId);
        all.insert (all.end(), out.begin(), out.end());

        juce::StringArray texts;

        for (const auto& c : all)
            texts.add (juce::String (c.outputNodeId) + ":" + juce::String (c.outputChannelId) + ">"
                       + juce::String (c.inputNodeId) + ":" + juce::String (c.inputChannelId));

        // Sorting makes the result independent of the order in which the router lists its
        // connections, so two calls can be compared directly. One entry reads like
        // "100001:0>100002:1".
        texts.sort (false);
        return texts;
    }
}

//==============================================================================
TEST (ProcessorManager, CreatingANewPluginDrawsAnIdResumesItAndAnnouncesItAsNewBeforeAdded)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    // Attached after the scan and before the first creation, so the log holds the notices of the
    // createPlugin calls alone.
    EventLog log (f.manager());

    // Id 0 asks the manager to draw an id, and the null chain makes the plug-in standalone. This
    // combination sends both notices and returns a plug-in that is already resumed, unlike the
    // call with a given id further down.
    auto fresh = f.manager().createPlugin (eq, 0, nullptr, false);
    ASSERT_NE (fresh, nullptr) << f.manager().getLastError();
    const auto id = fresh->getProcessorId();

    EXPECT_GE (id, 100000);
    EXPECT_EQ (log.events, (juce::StringArray { "new " + juce::String (id), "added " + juce::String (id) }));
    EXPECT_FALSE (fresh->isSuspended());
    EXPECT_FALSE (fresh->isPlaceholder());
    EXPECT_TRUE (f.router().hasNode (id));
    EXPECT_EQ (f.manager().getPluginById (id), fresh);
    EXPECT_EQ (f.manager().getProcessorById (id), fresh);
    // The type used last stands at index 0, and the list holds identifier strings rather than
    // descriptions.
    EXPECT_EQ (f.catalogue().getRecentPlugins()[0], eq.createIdentifierString());

    // With a given id: only "added", and a standalone node waits suspended for its caller.
    log.events.clear();
    auto given = f.manager().createPlugin (eq, 424242, nullptr, false);
    ASSERT_NE (given, nullptr);
    EXPECT_EQ (given->getProcessorId(), 424242);
    EXPECT_EQ (log.events, juce::StringArray ("added 424242"));
    EXPECT_TRUE (given->isSuspended());
    EXPECT_TRUE (f.router().hasNode (424242));
    EXPECT_EQ (f.manager().getNumPlugins(), 2);
}

// Three types that differ from the scanned one in name and file are added in turn. For each, the
// manager must return null, keep the one plug-in it has and show a single warning. The closing
// line about a missing file depends on whether the path exists, so it is expected for the first
// case and not for the file and the bundle folder that are really there.
TEST (ProcessorManager, AddingFromTheMenuReportsAPluginThatCannotBeLoaded)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());

    // Through the chooser: the only type of the catalogue.
    ScriptedPrompts::current().expectPlugin (eq.createIdentifierString());
    // The chooser's answer is queued before this call because the prompt is answered while the
    // call runs: the new plug-in is already counted on the next line.
    f.manager().showAddPluginMenu ({});
    ASSERT_EQ (f.manager().getNumPlugins(), 1);
    EXPECT_EQ (f.manager().getPlugin (0)->getPluginDescription().fileOrIdentifier, eq.fileOrIdentifier);

    struct Case { const char* what; juce::String file; bool missing; };
    const Case cases[] = {
        { "a file that is not there",           "/nowhere/Gone.so",                          true },
        { "an existing file never scanned",     TestPlugins::dpfPingPongPan().getFullPathName(), false },
        { "an existing bundle folder",          TestPlugins::testGain().getFullPathName(),    false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto unknown = eq;
        unknown.descriptiveName = "Unknown Thing";
        unknown.fileOrIdentifier = c.file;
        // Requests pile up over the whole test, the chooser's included, so each case counts from
        // here and expects one more.
        const auto before = (int) ScriptedPrompts::current().getRequests().size();

        EXPECT_EQ (f.manager().addPluginFromMenu (unknown), nullptr);
        EXPECT_EQ (f.manager().getNumPlugins(), 1);

        const auto& requests = ScriptedPrompts::current().getRequests();
        ASSERT_EQ ((int) requests.size(), before + 1);
        const auto& box = requests.back();
        EXPECT_EQ (box.kind, ModalPrompts::Kind::message);
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.title, "Error loading plugin");
        // The box quotes the manager's last error, which is read again here. That works only while
        // nothing between the failed call and this line sets a new error.
        EXPECT_TRUE (box.message.startsWith ("The plugin Unknown Thing could not be loaded.\n" + f.manager().getLastError() + "\nFilename:" + c.file))
            << box.message;
        EXPECT_EQ (box.message.endsWith ("\nThe file is missing"), c.missing) << box.message;
    }
}

//==============================================================================
TEST (ProcessorManager, AStoredTypeThatCannotBeCreatedBecomesARecordedPlaceholderThatSavesAsItWasRead)
{
    // A real plug-in supplies the stored tree, and each case then changes only its type identifier
    // and type name. Everything else, the id, the name and the state chunk, stays that of the real
    // plug-in, so it can be looked for in the placeholder and in what the placeholder saves.
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto real = f.create (eq);
    // The set parameter and the custom name give the tree known contents to look for after the
    // trip through a placeholder.
    real->getPlugin()->getParameters()[0]->setValue (0.125f);
    real->setName ("Front EQ", false);
    const auto realTree = storedTree (*real);
    const auto realChunk = storedChunk (realTree);
    // The original has to go before the trees are loaded: they carry its id, and a stored id that
    // is already taken is replaced by a new one, which would break the checks against storedId.
    f.manager().removePlugin (real);
    real.reset();

    // A type this catalogue knows, whose plug-in file has gone since the scan.
    const auto copy = copyToScratch (TestPlugins::dpfPingPongPan());
    const auto deletedType = f.scan (copy);
    auto deletedTree = withUnknownType (realTree.createCopy(), deletedType.createIdentifierString(), deletedType.descriptiveName);
    // Deleted only after the scan, so the catalogue keeps the type without its file. That order is
    // what makes the load record typeFound 1 instead of 0.
    ASSERT_TRUE (copy.deleteFile());

    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        // For an unknown type this is the part of the identifier before the first dash: "VST3-Gone
        // Reverb-1a2b3c-0" gives "VST3". An identifier without a dash is taken whole, so "Mystery"
        // gives "Mystery".
        juce::String expectedFormat;
        // 0 when the catalogue has no such type, 1 when it knows the type but the plug-in could
        // not be created.
        int typeFound;
    };
    const Case cases[] = {
        { "unknown type",                withUnknownType (realTree.createCopy(), "VST3-Gone Reverb-1a2b3c-0", "Gone Reverb"), "VST3", 0 },
        { "unknown id without a dash",   withUnknownType (realTree.createCopy(), "Mystery", "Mystery Box"),                 "Mystery", 0 },
        // The stored identifier names a real module that was never scanned: it is not loaded.
        { "unscanned module",            withUnknownType (realTree.createCopy(), "VST-PingPongPan-deadbeef-0", "Ping Pong Pan"), "VST", 0 },
        { "known type, file deleted",    deletedTree,                                                               "VST", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProjectLoadLogger loadLog;
        const auto storedId = (int) (juce::int64) c.tree["pluginUid"];

        // A type that cannot be created does not give null here. The manager returns a placeholder
        // under the stored id and name, leaves the reason in getLastError(), and adds a record to
        // the log passed as the last argument.
        auto placeholder = f.manager().loadPlugin (c.tree, true, true, nullptr, &loadLog);
        ASSERT_NE (placeholder, nullptr);
        EXPECT_TRUE (placeholder->isPlaceholder());
        EXPECT_TRUE (isPlaceholderInstance (*placeholder));
        EXPECT_TRUE (f.manager().getLastError().startsWith ("Plugin could not be loaded: ")) << f.manager().getLastError();
        EXPECT_EQ (placeholder->getProcessorId(), storedId);
        EXPECT_EQ (placeholder->getName(), "Front EQ");
        EXPECT_TRUE (f.router().hasNode (storedId));

        ASSERT_EQ (loadLog.getMissingPlugins().size(), 1u);
        const auto& entry = loadLog.getMissingPlugins().front();
        EXPECT_EQ (entry.typeFound, c.typeFound);
        EXPECT_EQ (entry.processorId, storedId);
        // Loaded with a null chain, so there is no chain name to record. The chain test at the end
        // covers the other case.
        EXPECT_TRUE (entry.chainName.isEmpty());
        EXPECT_EQ (entry.description.pluginFormatName, c.expectedFormat);
        EXPECT_EQ (entry.description.descriptiveName, c.tree["pluginTypeName"].toString());

        // For an unknown type the stored identifier is all there is to go by, so it takes the
        // place of the file path in the record.
        if (c.typeFound == 0)
        {
            EXPECT_EQ (entry.description.fileOrIdentifier, c.tree["pluginTypeId"].toString());
        }

        // Saved again: the same type identifier and the same state chunk as the file had.
        const auto saved = storedTree (*placeholder);
        // The placeholder has to write back what it could not use. Otherwise opening and saving a
        // project on a machine without the plug-in would lose the plug-in's type and settings.
        EXPECT_EQ (saved["pluginTypeId"].toString(), c.tree["pluginTypeId"].toString());
        EXPECT_EQ (saved["pluginTypeName"].toString(), c.tree["pluginTypeName"].toString());
        EXPECT_EQ (storedChunk (saved), realChunk);

        // Frees the id for the next case, since all four trees carry the same pluginUid.
        f.manager().removePlugin (placeholder);
    }

    // This one entry comes from creating the real plug-in at the start; the four placeholder loads
    // must not add to it.
    EXPECT_TRUE (f.catalogue().getRecentPlugins().contains (eq.createIdentifierString()));
    EXPECT_EQ (f.catalogue().getRecentPlugins().size(), 1) << "placeholders are no recent plug-ins";
}

// A stored id is kept only if it is positive, fits in an int and is free. Otherwise loading still
// succeeds, under a newly drawn id. The first plug-in stays alive through all the cases, which is
// what makes its id a taken one.
TEST (ProcessorManager, AStoredIdThatIsDamagedOrTakenIsReplacedByANewOne)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto first = f.create (eq);
    const auto tree = storedTree (*first);

    struct Case { const char* what; juce::var storedId; };
    // The cast binds before the shift, so the last value is 1099511627776. Its low 32 bits are all
    // zero, and narrowing it to int would give 0, which is no valid id either.
    const Case cases[] = {
        { "taken by another plug-in", tree["pluginUid"] },
        { "zero",                     0 },
        { "negative",                 -5 },
        { "beyond 32 bits",           (juce::int64) 1 << 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Plain assignment would share the data, and the damaged id would then stay in the tree
        // for the following cases.
        auto damaged = tree.createCopy();
        damaged.setProperty ("pluginUid", c.storedId, nullptr);

        auto loaded = f.manager().loadPlugin (damaged, true, true, nullptr, nullptr);
        ASSERT_NE (loaded, nullptr);
        EXPECT_GT (loaded->getProcessorId(), 0);
        EXPECT_NE (loaded->getProcessorId(), first->getProcessorId());
        EXPECT_TRUE (f.router().hasNode (loaded->getProcessorId()));
        // With a taken id it is not enough that the newcomer gets another one: the first plug-in
        // must also still own its node in the router.
        EXPECT_EQ (f.router().getProcessorForId (first->getProcessorId()), first.get());
    }
}

// The logger is told at which step the last load crashed. When loading reaches the same step
// again, the user is asked whether to skip it, or it is skipped without a question if
// silentProjectLoad is set. Skipping gives null and leaves neither a placeholder nor a
// missing-plug-in record; a crash at another step has no effect on this plug-in.
TEST (ProcessorManager, TheLoadGuardSkipsThePluginOfACrashedStepWhenTheUserAgrees)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto source = f.create (eq);
    const auto tree = storedTree (*source);
    // Removed so that getNumPlugins() counts only what each case loads, and so that the stored id
    // is free.
    f.manager().removePlugin (source);
    const auto step = "plugin " + eq.descriptiveName;

    // The answer is the result queued for the question: 1 skips the plug-in and 0 loads it. With
    // -1 no question is expected, so nothing is queued.
    struct Case { const char* what; juce::String crashedStep; int answer; bool silent; bool created; int questions; };
    const Case cases[] = {
        { "crashed here, user skips",        step,            1,  false, false, 1 },
        { "crashed here, user loads",        step,            0,  false, true,  1 },
        { "crashed here, silent load",       step,            -1, true,  false, 0 },
        { "crashed at another step",         "plugin Other",  -1, false, true,  0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestAppContext::settings().setValue ("silentProjectLoad", c.silent);
        ProjectLoadLogger loadLog (c.crashedStep, &TestAppContext::settings());
        loadLog.setActive (true);
        // Questions of earlier cases stay in the request list, so only the difference from this
        // count belongs to the current case.
        const auto asked = ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel);

        if (c.answer >= 0)
            ScriptedPrompts::current().expect (ModalPrompts::Kind::okCancel, { c.answer, {}, {} });

        auto loaded = f.manager().loadPlugin (tree, true, true, nullptr, &loadLog);

        EXPECT_EQ (loaded != nullptr, c.created);
        EXPECT_EQ (f.manager().getNumPlugins(), c.created ? 1 : 0);
        EXPECT_TRUE (loadLog.getMissingPlugins().empty());
        EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel) - asked, c.questions);
        // Expected in all four cases, the skipped ones too, so the step has to be on record
        // whatever the guard decides.
        EXPECT_EQ (ProjectLoadLogger::readCrashedStep(), step) << "the step is logged before it runs";

        if (c.questions > 0)
        {
            const auto& question = ScriptedPrompts::current().getRequests().back();
            EXPECT_EQ (question.title, "Potential problem?");
            EXPECT_EQ (question.message, "The system seems to have crashed last time it tried to load: " + step + ". Do you want to skip this?");
        }

        // Empties the manager, so the next case counts from zero and finds the stored id free
        // again.
        f.manager().removeAllPlugins();
    }
}

//==============================================================================
TEST (ProcessorManager, DuplicatingAStandalonePluginGivesANewNodeWithTheSettingsSnapshotsAndLayout)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto source = f.create (eq);
    // The settings are changed before duplicating, because a copy that merely started from its
    // defaults could otherwise pass the comparisons below.
    source->getPlugin()->getParameters()[1]->setValue (0.75f);
    source->setBypassed (true, false);
    source->setInputGain (2.0f, false);
    source->getPluginSnapshotList().addNewSnapshot ("Verse");
    source->setBusChannelCountByIndex (1, 0, false);
    // Attached after the source was created, so the log shows the copy's notice alone.
    EventLog log (f.manager());

    auto copy = f.manager().duplicatePlugin (source->getProcessorId(), 0);
    ASSERT_NE (copy, nullptr);

    EXPECT_NE (copy->getProcessorId(), source->getProcessorId());
    // A duplicate is announced as "added" only. The "new" notice that createPlugin sends when it
    // draws an id is left out, although the copy has an id of its own too.
    EXPECT_EQ (log.events, juce::StringArray ("added " + juce::String (copy->getProcessorId())));
    EXPECT_FALSE (copy->isSuspended());
    EXPECT_FALSE (copy->isPartOfChain());
    EXPECT_TRUE (f.router().hasNode (copy->getProcessorId()));
    EXPECT_EQ (parameterValues (*copy->getPlugin()), parameterValues (*source->getPlugin()));
    EXPECT_TRUE (copy->isBypassed());
    EXPECT_FLOAT_EQ (copy->getInputGain(), 2.0f);
    EXPECT_EQ (copy->getMainOutputChannels(), source->getMainOutputChannels());
    ASSERT_EQ (copy->getPluginSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (copy->getPluginSnapshotList().getSnapshot (0)->getName(), "Verse");

    // Drawn ids are at least 100000, so 999 belongs to no plug-in here; an unknown source gives
    // null.
    EXPECT_EQ (f.manager().duplicatePlugin (999, 0), nullptr);
}

// The target sits between two other plug-ins, so it has connections on both sides. Their texts are
// taken once and compared after the failed and again after the successful replacement. As the
// texts contain the node ids, equality also shows that the id was kept.
TEST (ProcessorManager, ReplacingKeepsIdStateAndRoutingAndAFailedReplacementKeepsTheOldPlugin)
{
    ManagerFixture f;
    UiComponent ui (f.model.get());
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    const auto pan = f.scan (TestPlugins::dpfPingPongPan());
    auto before = f.create (eq);
    auto target = f.create (eq);
    auto after = f.create (eq);
    const auto id = target->getProcessorId();

    auto& router = f.router();
    ASSERT_TRUE (router.addConnection (before->getProcessorId(), id, 0, 0, false));
    ASSERT_TRUE (router.addConnection (before->getProcessorId(), id, 1, 1, false));
    // Channel 1 goes to input 0, unlike the straight pairs above, so a replacement that rebuilt
    // the routing by equal channel numbers would be noticed.
    ASSERT_TRUE (router.addConnection (id, after->getProcessorId(), 1, 0, false));
    const auto connections = connectionsOf (router, id);

    target->setName ("Keys EQ", false);
    target->setAudioMute (true, false);
    target->setOutputGain (0.5f, false);
    target->setIsolated (true, false);
    f.model->setPluginWindowVisible (id, true);

    // Failure first: a type the catalogue does not know. Nothing changes, the user is told.
    auto unknown = pan;
    unknown.fileOrIdentifier = "/nowhere/Gone.so";
    EXPECT_EQ (f.manager().replacePlugin (id, unknown), nullptr);
    EXPECT_EQ (f.manager().getPluginById (id), target);
    // Compared by pointer: another container under the same id would not count as keeping the old
    // plug-in.
    EXPECT_EQ (router.getProcessorForId (id), target.get());
    EXPECT_EQ (connectionsOf (router, id), connections);
    EXPECT_TRUE (f.model->isPluginWindowOpen (id));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Error loading plugin");

    // Through the chooser: the other type.
    ScriptedPrompts::current().expectPlugin (pan.createIdentifierString());
    f.manager().showReplacePluginMenu (id, {});
    // The menu call hands nothing back, so the result is looked up by the id, which the
    // replacement must have taken over.
    auto replaced = f.manager().getPluginById (id);

    ASSERT_NE (replaced, nullptr);
    // The test still holds the old container through target, so its address cannot have been
    // reused and the comparison really tells the two apart.
    EXPECT_NE (replaced, target);
    EXPECT_EQ (replaced->getPluginDescription().fileOrIdentifier, pan.fileOrIdentifier);
    EXPECT_EQ (f.manager().getNumPlugins(), 3);
    EXPECT_EQ (router.getProcessorForId (id), replaced.get());
    EXPECT_EQ (connectionsOf (router, id), connections);
    // Name, mute, gain and isolation carry over even though the plug-in inside is of another type.
    EXPECT_EQ (replaced->getName(), "Keys EQ");
    EXPECT_TRUE (replaced->isAudioMuted());
    EXPECT_FLOAT_EQ (replaced->getOutputGain(), 0.5f);
    EXPECT_TRUE (replaced->isIsolated());
    EXPECT_FALSE (replaced->isSuspended());
    EXPECT_TRUE (f.model->isPluginWindowOpen (id));
}

// Unlike replacePlugin, which puts a new container under the old id, replacePluginInstances keeps
// the container and changes the plug-in inside it. The pointers taken while first and second were
// placeholders must therefore still be the registered ones after the swap, with the same ids and
// connections.
TEST (ProcessorManager, SwappingPlaceholdersChangesEveryPlaceholderOfTheTypeAndHandsOverItsChunk)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());

    // Two plug-ins of a type whose file goes away, with different settings.
    const auto copy = copyToScratch (TestPlugins::dpfThreeBandEq());
    // The copy has its own path and so its own type in the catalogue. Its file can go away while
    // eq, the same plug-in at the original path, can still be created.
    const auto movedType = f.scan (copy);
    juce::Array<juce::ValueTree> trees;

    for (float value : { 0.2f, 0.6f })
    {
        auto original = f.manager().createPlugin (movedType, 0, nullptr, false);
        ASSERT_NE (original, nullptr);
        original->getPlugin()->getParameters()[0]->setValue (value);
        trees.add (storedTree (*original));
        // Removed at once, so the stored ids are free when the trees are loaded as placeholders.
        f.manager().removePlugin (original);
    }

    ASSERT_TRUE (copy.deleteFile());

    ProjectLoadLogger loadLog;
    auto first = f.manager().loadPlugin (trees[0], true, true, nullptr, &loadLog);
    auto second = f.manager().loadPlugin (trees[1], true, true, nullptr, &loadLog);
    // Carries the first tree's chunk, with its 0.2, under another type. It cannot have the stored
    // id as well, since first already holds it.
    auto otherType = f.manager().loadPlugin (withUnknownType (trees[0].createCopy(), "VST-Other-1-0", "Other"), true, false, nullptr, &loadLog);
    auto real = f.create (eq);
    // Remembered to show later that the swap leaves a real plug-in of the replacement type alone:
    // it must still be this same instance.
    auto* realInstance = real->getPlugin();
    // There is one record per placeholder, not per type: three records, although two of them share
    // a type.
    ASSERT_EQ (loadLog.getMissingPlugins().size(), 3u);

    auto& router = f.router();
    ASSERT_TRUE (router.addConnection (first->getProcessorId(), second->getProcessorId(), 0, 0, false));

    juce::Array<int> replaced;
    auto entry = loadLog.getMissingPlugins().front();
    // One record is enough for both placeholders, as they are matched by type and not by the
    // record's processor id. The callback gets the id of each one that was swapped, in the order
    // in which they were loaded.
    f.manager().replacePluginInstances (entry, eq, [&replaced] (int id) { replaced.add (id); });

    EXPECT_EQ (replaced, (juce::Array<int> { first->getProcessorId(), second->getProcessorId() }));

    for (auto& swapped : { first, second })
    {
        EXPECT_FALSE (swapped->isPlaceholder());
        EXPECT_FALSE (isPlaceholderInstance (*swapped));
        EXPECT_EQ (swapped->getPluginDescription().fileOrIdentifier, eq.fileOrIdentifier);
        EXPECT_EQ (swapped->getPluginIdentifier(), eq.createIdentifierString());
        EXPECT_EQ (f.manager().getPluginById (swapped->getProcessorId()), swapped);
        EXPECT_EQ (router.getProcessorForId (swapped->getProcessorId()), swapped.get());
    }

    // Each instance received the chunk its own placeholder had kept, so the values stay 0.2 and
    // 0.6 instead of both coming from the record that was passed in.
    EXPECT_FLOAT_EQ (first->getPlugin()->getParameters()[0]->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (second->getPlugin()->getParameters()[0]->getValue(), 0.6f);
    EXPECT_TRUE (router.isConnected (first->getProcessorId(), 0, second->getProcessorId(), 0));
    EXPECT_TRUE (otherType->isPlaceholder());
    EXPECT_EQ (real->getPlugin(), realInstance);

    // A replacement type that cannot be created leaves the placeholder as it is.
    auto gone = eq;
    gone.fileOrIdentifier = "/nowhere/Gone.so";
    // The last record belongs to otherType, which was loaded third. The callback must stay silent
    // when creation fails, so the list keeps its two ids.
    f.manager().replacePluginInstances (loadLog.getMissingPlugins().back(), gone, [&replaced] (int id) { replaced.add (id); });
    EXPECT_TRUE (otherType->isPlaceholder());
    EXPECT_EQ (replaced.size(), 2);

    // Another plug-in in the place of the missing one starts from its defaults: the stored chunk
    // belongs to the missing plug-in.
    f.manager().replacePluginInstances (loadLog.getMissingPlugins().back(), eq, [&replaced] (int id) { replaced.add (id); });
    ASSERT_FALSE (otherType->isPlaceholder());
    // The plug-in in real was created without a stored tree and never changed, so its first
    // parameter gives the default value to compare with.
    EXPECT_FLOAT_EQ (otherType->getPlugin()->getParameters()[0]->getValue(), real->getPlugin()->getParameters()[0]->getValue())
        << "as a new instance, not the missing plug-in's 0.2";
}

//==============================================================================
TEST (ProcessorManager, SettingsGoThroughXmlFilesAndTheClipboard)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto plugin = f.create (eq);
    auto other = f.create (eq);
    // Points into plugin's current instance, so it holds only as long as that instance is not
    // replaced; nothing in this test replaces it.
    auto* parameters = &plugin->getPlugin()->getParameters();
    (*parameters)[0]->setValue (0.3f);
    (*parameters)[2]->setValue (0.9f);
    // Read back from the instance, so the import is compared with all the values it holds, not
    // just the two set here.
    const auto wanted = parameterValues (*plugin->getPlugin());
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("eq settings.xml");

    // Export through the save dialog.
    ScriptedPrompts::current().expectFile (ModalPrompts::Kind::saveFile, file);
    f.manager().exportPluginSettings (plugin->getProcessorId());
    const auto& dialog = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (dialog.title, "Export plugin settings");
    EXPECT_EQ (dialog.filePatterns, "*.xml");

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PluginSnapshot"));
    // The raw text is checked as well, because the parsed element does not show whether the file
    // began with an XML declaration.
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));

    // Import into the other plug-in through the open dialog.
    ScriptedPrompts::current().expectFile (ModalPrompts::Kind::openFile, file);
    // The other plug-in still has the values it was created with, so matching the wanted ones
    // means that they came from the file.
    f.manager().importPluginSettings (other->getProcessorId());
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Import plugin settings");
    EXPECT_EQ (parameterValues (*other->getPlugin()), wanted);

    // Files that are no settings files change nothing.
    const auto folder = TestEnvironment::getScratchFolder();
    struct Case { const char* what; juce::File file; juce::String content; };
    const Case bad[] = {
        { "not XML",           folder.getChildFile ("garbage.xml"), "not < xml at all" },
        { "XML of another kind", folder.getChildFile ("other.xml"),   "<?xml version=\"1.0\"?>\n<KnownPluginList/>" },
        { "no file",           folder.getChildFile ("missing.xml"), {} },
    };

    for (const auto& c : bad)
    {
        SCOPED_TRACE (c.what);
        // Empty content means that no file is written at all, so the last case reads a path where
        // nothing exists.
        if (c.content.isNotEmpty())
        {
            ASSERT_TRUE (c.file.replaceWithText (c.content));
        }

        (*parameters)[0]->setValue (0.55f);
        // Taken after parameter 0 was set to 0.55, which differs from the 0.3 in the exported
        // file, so a read that reset or applied anything would show as a difference.
        const auto current = parameterValues (*plugin->getPlugin());
        EXPECT_FALSE (f.manager().readPluginSettingsFile (plugin->getProcessorId(), c.file));
        EXPECT_EQ (parameterValues (*plugin->getPlugin()), current);
    }

    // The same file was written by the export above, so what makes this fail is the unknown id.
    EXPECT_FALSE (f.manager().writePluginSettingsFile (999, file));

    // The clipboard.
    EXPECT_FALSE (f.manager().hasCopiedSettings());
    f.manager().pastePluginSettings (other->getProcessorId());   // nothing copied: nothing happens
    f.manager().copyPluginSettings (plugin->getProcessorId());
    EXPECT_TRUE (f.manager().hasCopiedSettings());
    const auto copied = parameterValues (*plugin->getPlugin());
    (*parameters)[0]->setValue (0.0f);
    // The source has changed since the copy was made. The clipboard must therefore hold the
    // settings as they were then, with parameter 0 at 0.55 and not at 0.0.
    f.manager().pastePluginSettings (other->getProcessorId());
    EXPECT_EQ (parameterValues (*other->getPlugin()), copied);
}

//==============================================================================
TEST (ProcessorManager, ProcessingParametersAreSetByIdOrToggled)
{
    ManagerFixture f;
    UiComponent ui (f.model.get());
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto plugin = f.create (eq);
    const auto id = plugin->getProcessorId();
    auto& p = *plugin;

    struct Case
    {
        const char* what;
        // The table uses the ids 12288 to 12296 and 12320; 12297 serves below as one that is
        // unknown.
        int parameterId;
        juce::var value;
        // For the on/off parameters a toggle ignores the value and inverts the present state:
        // "unbypass by toggle" passes true and ends at false. The gains ignore the flag instead
        // and take the value.
        bool toggle;
        // Called after the parameter was set, so it reads the state at that moment and not when
        // the table was built. The closures refer to locals of this test, so the table must not
        // outlive them.
        std::function<juce::var()> read;
        juce::var expected;
    };

    // The order matters: the cases act on one plug-in, and a toggle starts from what an earlier
    // case left, as with 12291, which goes from false to true and back to false. The clamped gain
    // passes 9.0 and reads 4.0, the upper limit. Selecting pays no heed to its value: even 0
    // selects.
    const Case cases[] = {
        { "disable",            12288, false, false, [&] { return juce::var (p.isProcessingEnabled()); }, false },
        { "enable by toggle",   12288, false, true,  [&] { return juce::var (p.isProcessingEnabled()); }, true },
        { "bypass",             12289, true,  false, [&] { return juce::var (p.isBypassed()); },          true },
        { "unbypass by toggle", 12289, true,  true,  [&] { return juce::var (p.isBypassed()); },          false },
        { "audio mute",         12290, 1,     false, [&] { return juce::var (p.isAudioMuted()); },        true },
        { "midi mute toggle",   12291, false, true,  [&] { return juce::var (p.isMidiMuted()); },         true },
        { "midi mute toggle 2", 12291, true,  true,  [&] { return juce::var (p.isMidiMuted()); },         false },
        { "input gain",         12292, 2.5,   false, [&] { return juce::var (p.getInputGain()); },        2.5 },
        { "output gain ignores toggle", 12293, 0.25, true, [&] { return juce::var (p.getOutputGain()); }, 0.25 },
        { "gain clamped",       12293, 9.0,   false, [&] { return juce::var (p.getOutputGain()); },       4.0 },
        { "isolate",            12294, true,  false, [&] { return juce::var (p.isIsolated()); },          true },
        { "select",             12295, 0,     false, [&] { return juce::var (ui.getPluginWindowManager().getSelectionSet().isSelected ((unsigned int) id)); }, true },
        { "listen toggle",      12296, false, true,  [&] { return juce::var (p.isListening()); },         true },
        { "listen off",         12296, false, false, [&] { return juce::var (p.isListening()); },         false },
        { "window toggle",      12320, false, true,  [&] { return juce::var (f.model->isPluginWindowOpen (id)); }, true },
        { "window toggle back", 12320, false, true,  [&] { return juce::var (f.model->isPluginWindowOpen (id)); }, false },
        { "window show",        12320, true,  false, [&] { return juce::var (f.model->isPluginWindowOpen (id)); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.manager().setProcessorParameter (id, c.parameterId, c.value, c.toggle, false);
        EXPECT_EQ (c.read(), c.expected) << c.read().toString();
    }

    // Unknown ids and processors change nothing.
    f.manager().setProcessorParameter (id, 12297, true, false, false);
    f.manager().setProcessorParameter (999, 12290, false, false, false);
    // The mute was set by the 12290 case in the table. The call for processor 999 passes false for
    // that same parameter, so if it reached this plug-in by mistake, the mute would be gone.
    EXPECT_TRUE (p.isAudioMuted());
}

// Zero means that there is no such neighbour, both past either end and for an id that is not
// known. The plug-in order does not wrap around: after c comes 0, not a.
TEST (ProcessorManager, NextAndPreviousPluginFollowCreationOrderWithZeroAtTheEnds)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto a = f.create (eq);
    auto b = f.create (eq);
    auto c = f.create (eq);

    struct Case { int id; int next; int previous; };
    const Case cases[] = {
        { a->getProcessorId(), b->getProcessorId(), 0 },
        { b->getProcessorId(), c->getProcessorId(), a->getProcessorId() },
        { c->getProcessorId(), 0,                   b->getProcessorId() },
        { 999,                 0,                   0 },
    };

    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.id);
        EXPECT_EQ (f.manager().getNextProcessorId (t.id), t.next);
        EXPECT_EQ (f.manager().getPreviousProcessorId (t.id), t.previous);
    }
}

TEST (ProcessorManager, LookupsSelectionAndRemovalWithConfirmation)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    const auto pan = f.scan (TestPlugins::dpfPingPongPan());
    auto a = f.create (eq);
    auto b = f.create (pan);
    auto c = f.create (eq);

    // The key is "plugin-UID" followed by the type's uniqueId. Both equaliser plug-ins come back
    // in creation order, and the one of the other type created between them is left out.
    EXPECT_EQ (f.manager().getPluginsByControllableType ("plugin-UID" + juce::String (eq.uniqueId)),
               (juce::Array<PluginContainer*> { a.get(), c.get() }));
    EXPECT_TRUE (f.manager().getPluginsByControllableType ("nothing").isEmpty());

    b->setIsolated (true, false);
    EXPECT_TRUE (f.manager().isProcessorIsolated (b->getProcessorId()));
    EXPECT_FALSE (f.manager().isProcessorIsolated (a->getProcessorId()));
    EXPECT_FALSE (f.manager().isProcessorIsolated (999));

    f.manager().processorSelected ((unsigned int) a->getProcessorId());
    // Sent between selecting the first plug-in and checking it, so an unknown id must also leave
    // the existing selection alone.
    f.manager().processorSelected (999u);
    EXPECT_TRUE (a->isSelected());
    f.manager().processorDeselected ((unsigned int) a->getProcessorId());
    EXPECT_FALSE (a->isSelected());

    // "No" keeps it, "Yes" removes it; an unknown id asks nothing.
    a->setName ("Lead EQ", false);
    // The question is an OK/Cancel prompt with its buttons named "Yes" and "No", so the scripted
    // cancel stands for "No".
    ScriptedPrompts::current().expectCancel();
    f.manager().removeProcessorWithConfirmation (a->getProcessorId());
    EXPECT_EQ (f.manager().getNumPlugins(), 3);
    const auto& question = ScriptedPrompts::current().getRequests().back();
    EXPECT_EQ (question.title, "Remove plugin?");
    EXPECT_EQ (question.message, "Do you want to remove Lead EQ from the project?");
    EXPECT_EQ (question.text, "Yes\nNo");

    ScriptedPrompts::current().expectOk();
    f.manager().removeProcessorWithConfirmation (a->getProcessorId());
    // The test still holds the container, so its id can be read, and its state checked, after the
    // manager has let it go.
    EXPECT_EQ (f.manager().getPluginById (a->getProcessorId()), nullptr);
    EXPECT_FALSE (f.router().hasNode (a->getProcessorId()));
    EXPECT_TRUE (a->isFeedbackOff());

    f.manager().removeProcessorWithConfirmation (999);
    // The two questions are the one answered "No" and the one answered "Yes"; the call for 999
    // must not add a third.
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel), 2);
}

//==============================================================================
TEST (ProcessorManager, InsideAChainPluginsAreReplacedInPlaceRemovedFromItAndRecordedWithItsName)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    const auto pan = f.scan (TestPlugins::dpfPingPongPan());
    auto* chains = f.manager().getChainManager();
    auto drums = std::make_shared<ProcessorChain> (f.model.get());
    drums->setName ("Drums", false);
    chains->addChain (drums);

    juce::Array<int> ids;

    for (int i = 0; i < 3; ++i)
    {
        // Passing the chain ties the plug-in to it and keeps it out of the router, but does not
        // insert it: insertPlugin has to follow. Index -1 appends, so ids[i] ends up at position
        // i.
        auto plugin = f.manager().createPlugin (eq, 0, drums.get(), false);
        ASSERT_NE (plugin, nullptr);
        EXPECT_FALSE (f.router().hasNode (plugin->getProcessorId()));
        drums->insertPlugin (plugin, -1);
        ids.add (plugin->getProcessorId());
    }

    // Replaced in the middle: same id, same place, still no router node of its own.
    auto replaced = f.manager().replacePlugin (ids[1], pan);
    ASSERT_NE (replaced, nullptr);
    ASSERT_EQ (drums->getNumPlugins(), 3);
    EXPECT_EQ (drums->getPlugin (1), replaced);
    EXPECT_EQ (replaced->getProcessorId(), ids[1]);
    EXPECT_EQ (replaced->getParentChain(), drums.get());
    EXPECT_EQ (replaced->getPluginDescription().fileOrIdentifier, pan.fileOrIdentifier);
    EXPECT_FALSE (f.router().hasNode (ids[1]));

    // A placeholder loaded into the chain is recorded with the chain's name.
    ProjectLoadLogger loadLog;
    auto tree = storedTree (*replaced);
    // Changing the identifier is enough to make the type unknown, although the stored type name
    // and state are still those of a plug-in that can be loaded.
    tree.setProperty ("pluginTypeId", "VST-Gone-1-0", nullptr);
    // The log is handed to this call only, so the chain name in the record has to come from the
    // chain passed here and not from the insertion that follows.
    auto placeholder = f.manager().loadPlugin (tree, false, false, drums.get(), &loadLog);
    ASSERT_NE (placeholder, nullptr);
    drums->insertPlugin (placeholder, -1);
    ASSERT_EQ (loadLog.getMissingPlugins().size(), 1u);
    EXPECT_EQ (loadLog.getMissingPlugins().front().chainName, "Drums");

    // Removed: out of the chain and the manager.
    f.manager().removePluginById (ids[0]);
    // The chain held four plug-ins, the three created and the placeholder, so three remain. The
    // replaced one moves up from index 1 to index 0.
    EXPECT_EQ (drums->getNumPlugins(), 3);
    EXPECT_EQ (drums->getPlugin (0), replaced);
    EXPECT_EQ (f.manager().getPluginById (ids[0]), nullptr);

    // Next and previous of a chain come from the chain order: a lone chain is its own neighbour.
    EXPECT_EQ (f.manager().getNextProcessorId (drums->getProcessorId()), drums->getProcessorId());
    EXPECT_EQ (f.manager().getPreviousProcessorId (drums->getProcessorId()), drums->getProcessorId());

    // Asking to remove a chain by id does nothing.
    f.manager().removeProcessorWithConfirmation (drums->getProcessorId());
    EXPECT_EQ (chains->getNumChains(), 1);
    // Counted over the whole test: the request to remove the chain must end before anything is
    // asked.
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel), 0);
}
