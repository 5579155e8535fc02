// The "Plugin Presets" panel: a plug-in's programs and preset files from the library, loading
// them by double click, a preset file that went, and the empty state.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/LibraryController.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginPresetComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include <unistd.h>

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    struct PresetPanelFixture
    {
        // Scans the file, creates a running instance and enters it in the library, from which the
        // panel takes its programs and presets. The null check uses EXPECT because ASSERT returns
        // without a value and cannot be used in a function that returns one, so the code after it
        // has to guard against null itself.
        std::shared_ptr<PluginContainer> makePlugin (const juce::File& file)
        {
            const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), file);
            auto plugin = model->getProcessorManager()->createPlugin (type, 0, nullptr, false);
            EXPECT_NE (plugin, nullptr);

            if (plugin != nullptr && plugin->getPlugin() != nullptr)
                model->getLibraryController()->addPluginToLibrary (*plugin->getPlugin());

            return plugin;
        }

        void select (int id)
        {
            // The pending selection message is dispatched here, so the panel is up to date when
            // select() returns. An id of 0 clears the selection.
            windows.selectProcessor ((unsigned int) id);
            windows.getSelectionSet().dispatchPendingMessages();
        }

        /** The items under the root: folders as "[name: child, child]". */
        static juce::String shownTree (PluginPresetComponent& panel)
        {
            // Goes two levels deep. A folder "Presets" with the child "Quarter" becomes "[Presets:
            // Quarter]", an item without children is given by its bare name, and an empty root
            // yields an empty string.
            juce::StringArray top;
            auto& root = panel.getTreeView().getRoot();

            for (int i = 0; i < root.getNumSubItems(); ++i)
            {
                auto* item = dynamic_cast<SimpleTreeView::SimpleTreeViewItem*> (root.getSubItem (i));

                if (item->getNumSubItems() == 0)
                {
                    top.add (item->getName());
                    continue;
                }

                juce::StringArray inner;
                for (int j = 0; j < item->getNumSubItems(); ++j)
                    inner.add (dynamic_cast<SimpleTreeView::SimpleTreeViewItem*> (item->getSubItem (j))->getName());

                top.add ("[" + item->getName() + ": " + inner.joinIntoString (", ") + "]");
            }

            return top.joinIntoString (", ");
        }

        // Declared before the window manager, which is built from it and has to be destroyed
        // first.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
    };

    // Fetches the state of a VST3 plug-in through JUCE's visitor interface. For another format
    // visitVST3Client() is not called and the data stays empty, so callers check its size.
    struct PresetPanelVst3Preset final : public juce::ExtensionsVisitor
    {
        // JUCE returns this block in the .vstpreset format, so it can be written to a file as it
        // is.
        void visitVST3Client (const VST3Client& client) override   { data = client.getPreset(); }
        juce::MemoryBlock data;
    };
}

//==============================================================================
TEST (PluginPresetComponent, ProgramsAndPresetFilesLoadByDoubleClickAndAFileThatWentIsReported)
{
    PresetPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    auto plugin = f.makePlugin (TestPlugins::testGain());
    ASSERT_NE (plugin, nullptr);
    // The container owns the instance, so this pointer is good only while the plug-in is held.
    auto* instance = plugin->getPlugin();

    PluginPresetComponent panel (&f.windows, f.model.get(), f.commands);
    EXPECT_FALSE (panel.isEnabled());
    f.select (plugin->getProcessorId());
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_EQ (PresetPanelFixture::shownTree (panel), "Program 3, Program 2, Program 1") << "programs alone: a flat list";

    // A double-clicked program is set.
    const auto library = f.model->getLibraryController()->getLibraryEntry (*instance);
    // Program numbers count from zero, so number 1 is the second program, and the same number is
    // expected from getCurrentProgram() after loading.
    const auto program2 = library.getChildWithName ("Programs").getChildWithProperty ("ProgramNumber", 1);
    ASSERT_TRUE (program2.isValid());
    // activateItem() takes the library entry itself and stands in for the double click, so no
    // mouse events are needed.
    panel.activateItem (program2);
    EXPECT_EQ (instance->getCurrentProgram(), 1);

    // A preset saved with a changed parameter restores it after a reset.
    auto* gain = instance->getParameters()[0];
    gain->setValueNotifyingHost (0.25f);
    PresetPanelVst3Preset preset;
    instance->getExtensions (preset);
    ASSERT_GT (preset.data.getSize(), 0u);

    // The process id in the name, together with the search for an unused one, keeps test runs at
    // the same time out of each other's folder.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velunor-presets" + juce::String ((int) getpid()), "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Quarter.vstpreset");
    ASSERT_TRUE (file.replaceWithData (preset.data.getData(), preset.data.getSize()));
    f.model->getLibraryController()->addPresetFiles (instance->getPluginDescription(), { file });
    // The parameter is moved away from the saved 0.25, so that finding 0.25 later can only come
    // from the preset file.
    gain->setValueNotifyingHost (1.0f);

    // The list is read when the plug-in is selected (again).
    f.select (0);
    f.select (plugin->getProcessorId());
    // With both kinds present they are grouped into folders, while programs alone were shown as a
    // flat list above.
    EXPECT_EQ (PresetPanelFixture::shownTree (panel), "[Programs: Program 3, Program 2, Program 1], [Presets: Quarter]");

    // A ValueTree is a handle to shared data, so the entry fetched before the preset was added
    // shows the new child too.
    const auto presetItem = library.getChildWithName ("PresetFiles").getChild (0);
    panel.activateItem (presetItem);
    EXPECT_NEAR (gain->getValue(), 0.25f, 1.0e-4f);

    // A file that went: reported with its name, and the list read again without it.
    gain->setValueNotifyingHost (1.0f);
    // The entry is still held by the test after its file is deleted, so it can be activated just
    // like a row that has gone stale. The parameter must then keep its 1.0.
    ASSERT_TRUE (file.deleteFile());
    panel.activateItem (presetItem);
    EXPECT_NEAR (gain->getValue(), 1.0f, 1.0e-4f);
    ASSERT_FALSE (prompts.getRequests().empty());
    EXPECT_EQ (prompts.getRequests().back().kind, ModalPrompts::Kind::message);
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("Quarter"));
    EXPECT_EQ (PresetPanelFixture::shownTree (panel), "Program 3, Program 2, Program 1");

    // A FIFO named like a preset is refused at once (reading it would wait for a writer that
    // never comes) and stays listed: it is there, it is just not a preset.
    const auto fifo = folder.getChildFile ("Pipe.vstpreset");
    ASSERT_EQ (0, mkfifo (fifo.getFullPathName().toRawUTF8(), 0600));
    f.model->getLibraryController()->addPresetFiles (instance->getPluginDescription(), { fifo });
    f.select (0);
    f.select (plugin->getProcessorId());
    const auto fifoItem = library.getChildWithName ("PresetFiles").getChildWithProperty ("FilePath", fifo.getFullPathName());
    ASSERT_TRUE (fifoItem.isValid());
    // The message about the deleted file is still on record, so the count is taken first to prove
    // that exactly one new message belongs to the FIFO.
    const auto requestsBefore = prompts.getRequests().size();
    panel.activateItem (fifoItem);
    ASSERT_EQ (prompts.getRequests().size(), requestsBefore + 1);
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("\"" + fifo.getFullPathName() + "\" is not a regular file"))
        << prompts.getRequests().back().message;
    EXPECT_NEAR (gain->getValue(), 1.0f, 1.0e-4f);
    EXPECT_EQ (PresetPanelFixture::shownTree (panel), "[Programs: Program 3, Program 2, Program 1], [Presets: Pipe]");

    // A chain, or nothing selected, empties the panel.
    auto chain = velunor::test::makeStereoChain (*f.model->getProcessorManager()->getChainManager(), "Drums");
    // A chain has a processor id as well, so it can be selected like a plug-in, but it has neither
    // programs nor presets.
    f.select (chain->getProcessorId());
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_EQ (PresetPanelFixture::shownTree (panel), "");
    // An entry from the earlier plug-in is activated while the panel shows none. Nothing is
    // checked afterwards, the call only has to return.
    panel.activateItem (program2);

    folder.deleteRecursively();
}

// Saves pictures of the panel for two plug-ins. The checks cover only that the picture files were
// written, not what they show.
TEST (GuiPluginPresetComponent, ThePanelOfTheFixtureAndOfADpfPlugin)
{
    PresetPanelFixture f;
    auto gain = f.makePlugin (TestPlugins::testGain());
    auto eq = f.makePlugin (TestPlugins::dpfThreeBandEq());
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (eq, nullptr);

    // These files do not exist, which is enough here because the presets are only listed and never
    // loaded.
    f.model->getLibraryController()->addPresetFiles (gain->getPlugin()->getPluginDescription(),
                                                     { juce::File ("/nowhere/Bright.vstpreset"), juce::File ("/nowhere/Warm.vstpreset") });

    PluginPresetComponent panel (&f.windows, f.model.get(), f.commands);
    // Declared after the panel, so the window showing it is destroyed first.
    velunor::test::ShownComponent shown (panel, { 100, 100 });

    f.select (gain->getProcessorId());
    // The first folder is opened so that its children appear in the picture, and the posted
    // messages are then handled before the snapshot is taken, so that pending layout and repaints
    // are included.
    panel.getTreeView().getRoot().getSubItem (0)->setOpen (true);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiPluginPresetComponent-testGain").existsAsFile());

    f.select (eq->getProcessorId());
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiPluginPresetComponent-dpfThreeBandEq").existsAsFile());
}
