// Chain state trees and "*.chain" files with real plug-ins: the file is the project's chain tree
// under another root type; loading replaces plug-ins, settings and snapshots while the chain
// keeps its id, name and place; unreadable files and failed writes are reported and change
// nothing; plug-in types the catalogue does not know are never instantiated from a file.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ChainTestHelpers.h"
#include "engine/ProcessorChain.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/ScriptedPrompts.h"

#include <functional>
#include <sys/stat.h>

using namespace velunor::test;

namespace
{
    // Builds chains through a real ChainManager, sends them to disk and back, and compares state
    // trees as XML text to show what a load or a failed write changed. Chains come from
    // chainWith() and files from scratch(). A file is then written and read either through the
    // scripted context menu, which also covers the messages, or straight through the chain's own
    // file methods, which hand back an error text.
    struct FileFixture : ManagerFixture
    {
        // The ManagerFixture base is complete before eq is initialised, so scan() can already run
        // here.
        FileFixture() : eq (scan (TestPlugins::dpfThreeBandEq())) {}

        ChainManager& chains() const   { return *manager().getChainManager(); }

        /** A stereo chain with that many EQs, delay mode 1 in group 5, muting its input. */
        std::shared_ptr<ProcessorChain> chainWith (const juce::String& name, int numPlugins) const
        {
            auto chain = chains().createChain (name, false, {}, false, nullptr);
            ProcessorChain::ChainSettings s;
            // Starts from the chain's current settings, because applySettings() takes the whole
            // struct and fields not set below should keep their values.
            chain->getSettings (s);
            s.busesLayout.inputBuses = { juce::AudioChannelSet::stereo() };
            s.busesLayout.outputBuses = { juce::AudioChannelSet::stereo() };
            // LoadingReplacesContentsButKeepsIdNameAndPlace looks for teal, group 5 and
            // timeAlignGroup on its target chain, so change these values in both places.
            s.chainColour = juce::Colours::teal;
            s.adcGroup = 5;
            s.delayMode = ProcessorChain::timeAlignGroup;
            s.muteAffectsInput = true;
            chain->applySettings (s, false, false);

            for (int i = 0; i < numPlugins; ++i)
            {
                auto plugin = manager().createPlugin (eq, 0, chain.get(), false);
                // EXPECT and not ASSERT: the fatal gtest macros return without a value and do not
                // compile in a function that returns one.
                EXPECT_NE (plugin, nullptr);
                chain->insertPlugin (plugin, -1);
            }

            return chain;
        }

        static juce::File scratch (const juce::String& name)
        {
            // Creating the folder on each call does no harm when it exists. Only the folder is
            // made; the file itself is left to the caller, which some tests use to get a path with
            // nothing behind it.
            auto folder = TestEnvironment::getScratchFolder().getChildFile ("chains");
            folder.createDirectory();
            return folder.getChildFile (name);
        }

        /** Saves through the context-menu command, answering the file chooser. */
        void saveThroughMenu (ProcessorChain& chain, const juce::File& file) const
        {
            // The answers are queued before the menu opens, since the tests read the file as soon
            // as showChainMenu() returns. Item 4 is the save command.
            ScriptedPrompts::current().expectMenuItem (4);
            ScriptedPrompts::current().expectFile (ModalPrompts::Kind::saveFile, file);
            chains().showChainMenu (&chain, nullptr);
        }

        void loadThroughMenu (ProcessorChain& chain, const juce::File& file) const
        {
            // Item 5 is the load command. It asks with the open chooser, so the expected kind
            // differs from the one in saveThroughMenu().
            ScriptedPrompts::current().expectMenuItem (5);
            ScriptedPrompts::current().expectFile (ModalPrompts::Kind::openFile, file);
            chains().showChainMenu (&chain, nullptr);
        }

        /** A tree as XML text without the two values every write makes afresh: the embedded
            plug-in snapshot's id and time. */
        static juce::String comparable (juce::ValueTree tree)
        {
            // A ValueTree is a handle to shared data, so without the copy the stripping below
            // would alter the caller's tree.
            tree = tree.createCopy();
            // The lambda calls itself, which needs a named std::function captured by reference. It
            // is used only while this function runs, so the reference stays valid.
            std::function<void (juce::ValueTree)> strip = [&strip] (juce::ValueTree t)
            {
                if (t.hasType ("PluginSnapshot"))
                {
                    t.removeProperty ("uId", nullptr);
                    t.removeProperty ("updateTime", nullptr);
                }

                for (auto child : t)
                    strip (child);
            };

            strip (tree);
            // Comparing text rather than trees makes a number held in memory equal to the same
            // number read back from a file as a string. The order of properties and children still
            // counts.
            return tree.createXml()->toString();
        }

        /** The chain's whole state tree, comparable. */
        static juce::String stateOf (ProcessorChain& chain)
        {
            // The type is only a holder for what writeToValueTree() adds. Both sides of a
            // comparison get the same one, so it never makes a difference.
            juce::ValueTree tree ("Any");
            chain.writeToValueTree (tree);
            return comparable (tree);
        }

        juce::PluginDescription eq;
    };
}

//==============================================================================
TEST (ChainFile, TheFileIsTheProjectTreeUnderTheRootVelunorChain)
{
    FileFixture f;
    auto vox = f.chainWith ("Vox", 2);
    const auto file = FileFixture::scratch ("vox.chain");

    // Saved twice over the same name: one document.
    f.saveThroughMenu (*vox, file);
    f.saveThroughMenu (*vox, file);
    // A failed write would have put up a message, so zero messages means that both saves went
    // through.
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), 0);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The first and the last declaration are at the same position, so there is exactly one. A
    // second save that appended to the file would leave two.
    EXPECT_EQ (text.indexOf ("<?xml"), text.lastIndexOf ("<?xml"));

    auto fromFile = juce::ValueTree::fromXml (*juce::parseXML (file));
    ASSERT_TRUE (fromFile.isValid());
    EXPECT_TRUE (fromFile.hasType ("VelunorChain"));

    juce::ValueTree project ("Chains");
    f.chains().storeChains (project);
    // Finds the chain by its view order. Without a match the result is an invalid tree, whose
    // hasType() is false, so the next check stops the test.
    const auto inProject = project.getChildWithProperty ("ChainViewOrder", vox->getChainOrder());
    ASSERT_TRUE (inProject.hasType ("Chain"));

    // The same tree but for the type: compared as XML, where the types are the root names.
    auto renamed = inProject.createCopy();
    // A ValueTree cannot change its type after it is made, so the contents are copied into a new
    // tree of the file's type.
    juce::ValueTree asFile ("VelunorChain");
    asFile.copyPropertiesAndChildrenFrom (renamed, nullptr);
    EXPECT_EQ (FileFixture::comparable (asFile), FileFixture::comparable (fromFile));

    // The checks go by index, so the order of the children is part of the format: settings,
    // plug-ins, snapshots. The snapshot list is written even though no snapshot was added here.
    ASSERT_EQ (fromFile.getNumChildren(), 3);
    EXPECT_TRUE (fromFile.getChild (0).hasType ("ChainSettings"));
    EXPECT_TRUE (fromFile.getChild (1).hasType ("ChainPlugins"));
    EXPECT_EQ (fromFile.getChild (1).getNumChildren(), 2);
    EXPECT_TRUE (fromFile.getChild (2).hasType ("ChainSnapshotList"));
}

TEST (ChainFile, LoadingReplacesContentsButKeepsIdNameAndPlace)
{
    FileFixture f;
    auto source = f.chainWith ("Source", 2);
    auto target = f.chains().createChain ("Target", false, {}, false, nullptr);
    // The target gets a plug-in of its own so that replacing can be told from adding: the load
    // must leave 2 plug-ins, not 1 + 2 = 3.
    auto previous = f.manager().createPlugin (f.eq, 0, target.get(), false);
    ASSERT_NE (previous, nullptr);
    target->insertPlugin (previous, -1);
    // The file will carry the source's order 1 while the target has 0. The check for 0 after
    // loading fails if the loader takes the order from the file.
    target->setChainOrder (0);
    source->setChainOrder (1);

    // Has to come before the save, or the file would hold no snapshot to check after loading.
    source->getSnapshotList()->addNewSnapshot ("Scene");
    const auto file = FileFixture::scratch ("source.chain");
    f.saveThroughMenu (*source, file);

    const auto targetId = target->getProcessorId();
    f.loadThroughMenu (*target, file);

    EXPECT_EQ (target->getProcessorId(), targetId);
    EXPECT_EQ (target->getStoredName(), "Target");
    EXPECT_EQ (target->getChainOrder(), 0);
    EXPECT_EQ (target->getColour(), juce::Colours::teal);
    EXPECT_EQ (target->getDelayMode(), ProcessorChain::timeAlignGroup);
    EXPECT_EQ (target->getAdcGroup(), 5);
    EXPECT_TRUE (target->getChainFlag());
    EXPECT_EQ (target->getBusesLayout(), source->getBusesLayout());

    // The old plug-in is gone; two new ones (new ids: the source's are still in use).
    EXPECT_EQ (f.manager().getPluginById (previous->getProcessorId()), nullptr);
    ASSERT_EQ (target->getNumPlugins(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE (target->getPlugin (i)->getProcessorId(), source->getPlugin (i)->getProcessorId());
        EXPECT_EQ (target->getPlugin (i)->getParentChain(), target.get());
    }

    // The snapshot follows the new plug-ins.
    ASSERT_EQ (target->getSnapshotList()->getNumSnapshots(), 1);
    // The loaded plug-ins have new ids, so the ids inside the stored snapshot must be mapped to
    // them. Left as stored, they would still name the source's plug-ins.
    EXPECT_EQ (snapshotTargets (*target), pluginIds (*target));

    // A file without plug-ins still empties the chain.
    auto empty = f.chains().createChain ("Empty", false, {}, false, nullptr);
    // The target holds two plug-ins at this point, so the count of 0 below can only come from this
    // second load.
    const auto emptyFile = FileFixture::scratch ("empty.chain");
    f.saveThroughMenu (*empty, emptyFile);
    f.loadThroughMenu (*target, emptyFile);
    EXPECT_EQ (target->getNumPlugins(), 0);
}

TEST (ChainFile, AnUnreadableFileGivesAClearErrorAndChangesNothing)
{
    struct Case { const char* what; const char* content; };

    // The cases fail at different stages. Most are broken as XML, but the one with a
    // PluginSnapshot root parses well and must be turned down for its root type.
    const Case cases[] {
        { "not XML",               "this is not a chain" },
        { "truncated XML",         "<?xml version=\"1.0\"?>\n<VelunorChain ChainViewOrder=\"0\"><ChainSettings" },
        { "empty file",            "" },
        { "XML without a chain",   "<?xml version=\"1.0\"?>\n<PluginSnapshot name=\"x\"/>" },
        { "binary junk",           "\x01\x02\x7f<<<>>>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own fixture, so a chain changed by one case cannot affect the next.
        FileFixture f;
        auto chain = f.chainWith ("Keys", 1);
        const auto before = FileFixture::stateOf (*chain);
        const auto file = FileFixture::scratch ("bad.chain");
        ASSERT_TRUE (file.replaceWithText (c.content));

        f.loadThroughMenu (*chain, file);

        EXPECT_EQ (FileFixture::stateOf (*chain), before);
        const auto& requests = ScriptedPrompts::current().getRequests();
        ASSERT_FALSE (requests.empty());
        // The message comes after the menu and the file chooser, so it is the last request that
        // counts.
        EXPECT_EQ (requests.back().kind, ModalPrompts::Kind::message);
        EXPECT_TRUE (requests.back().message.contains ("not a readable chain file"));
        EXPECT_TRUE (requests.back().message.contains (file.getFullPathName()));
    }

    // A file that does not exist (chosen and then deleted) is reported the same way.
    FileFixture f;
    auto chain = f.chainWith ("Keys", 1);
    juce::String error;
    // Calls the chain directly, without menu or chooser, so the reason arrives in the error string
    // and not as a message.
    EXPECT_FALSE (chain->loadFromChainFile (FileFixture::scratch ("gone.chain"), error));
    EXPECT_TRUE (error.contains ("does not exist"));
    EXPECT_EQ (chain->getNumPlugins(), 1);
}

TEST (ChainFile, AFailedWriteIsReportedAndLeavesWhatWasThere)
{
    FileFixture f;
    auto chain = f.chainWith ("Pads", 1);

    // The folder does not exist: nothing is written.
    const auto missing = FileFixture::scratch ("no-such-folder").getChildFile ("pads.chain");
    f.saveThroughMenu (*chain, missing);
    // Saving must not create the missing parent folder either; if it did, the file would exist
    // here.
    EXPECT_FALSE (missing.exists());
    ASSERT_FALSE (ScriptedPrompts::current().getRequests().empty());
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().kind, ModalPrompts::Kind::message);
    EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains ("could not be"));

    // A target that cannot be replaced (a folder holding a file) stays as it was, and no
    // temporary file is left beside it.
    const auto blocked = FileFixture::scratch ("blocked.chain");
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").replaceWithText ("keep"));
    juce::String error;
    EXPECT_FALSE (chain->writeToChainFile (blocked, error));
    EXPECT_TRUE (error.contains (blocked.getFullPathName()));
    EXPECT_EQ (blocked.getChildFile ("keep.txt").loadFileAsString(), "keep");
    // Counts files and folders directly in the scratch folder, where blocked.chain is the one
    // entry allowed. This must run before good.chain is made below, and it also relies on the
    // first save not having created no-such-folder.
    EXPECT_EQ (blocked.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A good write over an existing file replaces it whole.
    const auto good = FileFixture::scratch ("good.chain");
    // 100,000 times four characters is 400,000 characters of old text, long enough that a write
    // which only overwrote the beginning would be likely to leave some of it behind.
    ASSERT_TRUE (good.replaceWithText (juce::String::repeatedString ("old ", 100000)));
    ASSERT_TRUE (chain->writeToChainFile (good, error));
    EXPECT_FALSE (good.loadFileAsString().contains ("old "));
    EXPECT_TRUE (juce::parseXML (good) != nullptr);
}

TEST (ChainFile, OnlyTypesTheCatalogueKnowsAreInstantiatedFromAFile)
{
    FileFixture f;
    auto chain = f.chainWith ("Fx", 2);
    const auto file = FileFixture::scratch ("fx.chain");
    juce::String error;
    ASSERT_TRUE (chain->writeToChainFile (file, error)) << error;

    // The second plug-in now names a type the catalogue has never seen, at a real module path.
    auto tree = juce::ValueTree::fromXml (*juce::parseXML (file));
    // This handle shares its data with tree, so the property set on it is part of what gets
    // written back to the file.
    auto second = tree.getChildWithName ("ChainPlugins").getChild (1);
    second.setProperty ("pluginTypeId", "VST-NeverScanned-1234-5678", nullptr);
    ASSERT_TRUE (file.replaceWithText (tree.createXml()->toString()));

    auto target = f.chains().createChain ("Target", false, {}, false, nullptr);
    ASSERT_TRUE (target->loadFromChainFile (file, error)) << error;
    // The unknown type neither fails the load nor loses its slot: the known plug-in is real and
    // the other one is held by a placeholder.
    ASSERT_EQ (target->getNumPlugins(), 2);
    EXPECT_FALSE (target->getPlugin (0)->isPlaceholder());
    EXPECT_TRUE (target->getPlugin (1)->isPlaceholder());
}

TEST (ChainFile, HostileFilesAreRefusedWithoutWaitingAndChannelsAreLimitedWithAMessage)
{
    FileFixture f;
    auto chain = f.chainWith ("Keys", 1);
    const auto before = FileFixture::stateOf (*chain);

    // Refused: the chain stays as it was, whatever the file is.
    const auto fifo = FileFixture::scratch ("fifo.chain");
    // Opening a pipe for reading normally blocks until something opens it for writing, which never
    // happens here. A loader that opened the file before looking at its kind would hang the test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = FileFixture::scratch ("zero.chain");
    // Reading /dev/zero never reaches an end, so a loader that reads to the end of the file would
    // not return. The true argument replaces an existing link.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto entity = FileFixture::scratch ("entity.chain");
    // If the entity were resolved, the contents of another file would end up in the colour
    // attribute. The document must be refused as a whole.
    entity.replaceWithText ("<!DOCTYPE VelunorChain [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
                            "<VelunorChain><ChainSettings ChainColour=\"&x;\"/></VelunorChain>");

    const auto craft = [] (const char* name, const juce::String& text)
    {
        const auto file = FileFixture::scratch (name);
        file.replaceWithText (text);
        return file;
    };

    juce::String laughs ("<!DOCTYPE VelunorChain [<!ENTITY a \"haha\">");
    // Each entity stands for ten of the one before: b is ten times a, c ten times b, up to k.
    // Fully expanded, k is 4 x 10^10 characters from a document of less than a kilobyte.
    for (char c = 'b'; c <= 'k'; ++c)
        laughs << "<!ENTITY " << juce::String::charToString (c) << " \"" << juce::String::repeatedString ("&" + juce::String::charToString (c - 1) + ";", 10) << "\">";
    laughs << "]><VelunorChain><ChainSettings ChainColour=\"&k;\"/></VelunorChain>";

    // Beyond the files above, these cover an external document type, content before the root,
    // 200,000 nested elements that could exhaust the stack of a recursive parser, cut XML, plain
    // text and a foreign root. The last entry is a path that is never written.
    const juce::File crafted[] {
        fifo, zero, entity,
        craft ("laughs.chain", laughs),
        craft ("external.chain", "<!DOCTYPE VelunorChain SYSTEM \"/dev/zero\"><VelunorChain><ChainPlugins/></VelunorChain>"),
        craft ("instruction.chain", "<?xml version=\"1.0\"?><?velunor x?>text<VelunorChain><ChainPlugins/></VelunorChain>"),
        craft ("deep.chain", "<VelunorChain><ChainPlugins>" + juce::String::repeatedString ("<a>", 200000)
                                 + juce::String::repeatedString ("</a>", 200000) + "</ChainPlugins></VelunorChain>"),
        craft ("cut.chain", "<VelunorChain><ChainSettings ChainInputCount=\"2\"><ChainPlu"),
        craft ("text.chain", "no chain at all"),
        craft ("other.chain", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>"),
        FileFixture::scratch ("missing.chain"),
    };

    for (auto& file : crafted)
    {
        juce::String error;
        EXPECT_FALSE (chain->loadFromChainFile (file, error)) << file.getFileName();
        EXPECT_TRUE (error.contains ("not a readable chain file") || error.contains ("does not exist")) << error;
        // The same chain is used for all files and compared with its state before the first one,
        // so a change made by one file also shows in the checks that follow.
        EXPECT_EQ (FileFixture::stateOf (*chain), before) << file.getFileName();
    }

    // Channels beyond the audio core's: loaded, limited, and said.
    struct Case { const char* what; const char* settings; int inputs; int outputs; };
    // "lots" must end as one channel. The far discrete channel leaves three inputs, which is both
    // the number of channels listed and ChainInputCount. The old attribute has a single number for
    // both directions, so both are limited.
    const Case cases[] {
        { "a billion inputs",              "ChainInputCount=\"1000000000\" ChainOutputCount=\"2\"",           AudioCore::maxChannels, 2 },
        { "a count that is no number",     "ChainInputCount=\"lots\" ChainOutputCount=\"2\"",                 1, 2 },
        { "a discrete channel far out",    "ChainMainInputBusConfig=\"1 2 2000000000\" ChainMainOutputBusConfig=\"L R\" ChainInputCount=\"3\" ChainOutputCount=\"2\"", 3, 2 },
        { "an old count of a million",     "ChainIOcount=\"1000000\"",                                         AudioCore::maxChannels, AudioCore::maxChannels },
    };

    for (auto& c : cases)
    {
        const auto file = FileFixture::scratch ("channels.chain");
        file.replaceWithText (juce::String ("<VelunorChain><ChainSettings SideChainCount=\"0\" AuxCount=\"0\" ") + c.settings
                              + "/><ChainPlugins/></VelunorChain>");
        // Requests add up over the cases, so each case counts from what was there before its own
        // load.
        const auto messagesBefore = ScriptedPrompts::current().getRequests().size();

        juce::String error;
        ASSERT_TRUE (chain->loadFromChainFile (file, error)) << c.what << ": " << error;
        // The cases load into the same chain in turn, so each load also has to replace the channel
        // counts left by the previous one.
        EXPECT_EQ (chain->getMainBusNumInputChannels(), c.inputs) << c.what;
        EXPECT_EQ (chain->getMainBusNumOutputChannels(), c.outputs) << c.what;

        const auto& requests = ScriptedPrompts::current().getRequests();
        // One message per load, even in the last case where inputs and outputs are both limited.
        ASSERT_EQ (requests.size(), messagesBefore + 1) << c.what;
        // The title is that of the load command although no menu was used here, so the message
        // comes with the load itself.
        EXPECT_EQ (requests.back().title, "Load Chain From File") << c.what;
    }
}

TEST (ChainFile, AFileWithoutSnapshotsLeavesNoSnapshotsOfTheRemovedPlugins)
{
    FileFixture f;
    auto chain = f.chainWith ("Keys", 2);
    chain->getSnapshotList()->addNewSnapshot ("Scene");
    ASSERT_EQ (chain->getSnapshotList()->getNumSnapshots(), 1);

    const auto file = FileFixture::scratch ("nosnapshots.chain");
    juce::String error;
    ASSERT_TRUE (chain->writeToChainFile (file, error)) << error;

    auto tree = juce::ValueTree::fromXml (*juce::parseXML (file));
    // Takes out the whole element. The file then says nothing about snapshots, which is different
    // from holding an empty list.
    tree.removeChild (tree.getChildWithName ("ChainSnapshotList"), nullptr);
    ASSERT_TRUE (file.replaceWithText (tree.createXml()->toString()));

    ASSERT_TRUE (chain->loadFromChainFile (file, error)) << error;
    EXPECT_EQ (chain->getNumPlugins(), 2);
    // The chain had one snapshot, made for plug-ins that the load has replaced. A missing list
    // must therefore count as an empty one, not as a reason to keep the old snapshots.
    EXPECT_EQ (chain->getSnapshotList()->getNumSnapshots(), 0);
}
