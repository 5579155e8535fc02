// The side panels of the selected processor, the missing-plug-ins view and the plug-in
// chooser's teardown.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/SnapshotListBase.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "ui/panels/PluginNavigatorList.h"
#include "ui/plugins/MissingPluginsView.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/PluginMidiRoutingEditor.h"
#include "ui/plugins/PluginPresetComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/ProcessorAudioRoutingEditor.h"
#include "ui/plugins/ProcessorSnapshotComp.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    // Each test builds its own fixture first and the panels after it, so the panels are destroyed
    // before the window manager and the model they were given pointers to.
    struct PanelsFixture
    {
        AudioEngine::Router& router() const   { return model->getAudioCore()->getRouter(); }
        ProcessorManager& manager() const     { return *model->getProcessorManager(); }

        std::shared_ptr<ProcessorChain> addStereoChain (const juce::String& name) const
        {
            return velunor::test::makeStereoChain (*manager().getChainManager(), name);
        }

        juce::PluginDescription scanPanelPlugin (const juce::File& file) const
        {
            return velunor::test::scanPluginType (*model->getPluginTypeManager(), file);
        }

        // The order of these members matters: the window manager is initialised from the model,
        // and since members are destroyed in reverse order it also goes before the model does.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
    };

    /** The stored tree of a plug-in whose type this machine does not have. */
    juce::ValueTree missingPluginTree (ProcessorManager& manager, const juce::String& name)
    {
        // Nothing is scanned here. The description is filled in by hand and points to a path that
        // does not exist, so the result doesn't depend on the plug-ins installed on the machine.
        juce::PluginDescription unknown;
        unknown.pluginFormatName = "VST3";
        unknown.name = unknown.descriptiveName = name;
        unknown.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        auto placeholder = manager.createPlugin (unknown, 0, nullptr, true);
        // The placeholder is needed only to have the real writer fill the tree. It is removed from
        // the manager again before returning, so the caller starts with the stored tree alone and
        // decides how often to load it.
        juce::ValueTree tree ("Plugin");
        placeholder->writeToValueTree (tree);
        manager.removePlugin (placeholder);
        // The type id is derived from the name, so "Gone Reverb" becomes "VST3-Gone Reverb-1-2".
        // Loading one tree twice therefore gives two plug-ins of the same missing type.
        tree.setProperty ("pluginTypeId", "VST3-" + name + "-1-2", nullptr);
        tree.setProperty ("pluginTypeName", name, nullptr);
        return tree;
    }
}

//==============================================================================
TEST (PluginPanels, EveryPanelFollowsTheSelectedProcessor)
{
    PanelsFixture f;
    f.router().setHardwareChannelCounts (2, 2);
    auto drums = f.addStereoChain ("Drums");
    drums->getSnapshotList()->addNewSnapshot ("Verse");
    // Only hardware input channel 0 is wired, to channel 0 of the chain. That leaves input row 0
    // connected and row 1 free, so the checks below see both texts in one panel.
    f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, drums->getProcessorId(), 0, 0, false);

    ProcessorAudioRoutingEditor audio (&f.windows, f.model.get(), f.commands);
    PluginMidiRoutingEditor midi (&f.windows, f.model.get(), &f.router(), f.commands);
    ProcessorSnapshotComp snapshots (&f.windows, f.model.get(), f.commands);
    PluginPresetComponent presets (&f.windows, f.model.get(), f.commands);

    // The element type is spelled out because the four addresses have different types, from which
    // a braced list could not deduce a common base pointer.
    for (auto* panel : std::initializer_list<PluginEditorBase*> { &audio, &midi, &snapshots, &presets })
        EXPECT_EQ (panel->getShownProcessor(), nullptr);

    // The selection tells its listeners asynchronously. Dispatching the pending messages delivers
    // the change now, without which the panels would still show nothing at the checks below.
    f.windows.selectProcessor ((unsigned int) drums->getProcessorId());
    f.windows.getSelectionSet().dispatchPendingMessages();

    for (auto* panel : std::initializer_list<PluginEditorBase*> { &audio, &midi, &snapshots, &presets })
    {
        EXPECT_EQ (panel->getShownProcessor(), drums.get());
        EXPECT_EQ (panel->getShownPlugin(), nullptr) << "a chain is no plug-in";
    }

    auto& audioInputs = audio.getPatchComponent().getInputs();
    ASSERT_EQ (audioInputs.getNumChannelRows(), 2);
    // Row texts count channels from one with two digits, so row 0 starts with "01 - " and is
    // followed by the label of the hardware input feeding it.
    EXPECT_EQ (audioInputs.getChannelRow (0)->getText(), "01 - " + f.router().getHardwareInputLabel (0));
    EXPECT_EQ (audioInputs.getChannelRow (1)->getText(), "02 - Not Connected");
    EXPECT_EQ (audio.getPatchComponent().getOutputs().getChannelRow (0)->getText(), "01 - Not Connected");
    EXPECT_EQ (midi.getInputText(), "Not Connected");
    EXPECT_EQ (midi.getOutputText(), "Not Connected");
    EXPECT_EQ (snapshots.getListBox().getModel()->getNumRows(), 1);
    EXPECT_TRUE (snapshots.isEnabled());
    EXPECT_FALSE (presets.isEnabled()) << "presets are for plug-ins only";

    // A routing change reaches the panel through the router's change message.
    f.router().removeConnection (AudioEngine::Router::hardwareInputNodeId, 0, drums->getProcessorId(), 0, true);
    f.router().dispatchPendingMessages();
    EXPECT_EQ (audioInputs.getChannelRow (0)->getText(), "01 - Not Connected");

    // Id 0 selects nothing. The MIDI text is then "--", which differs from the "Not Connected" of
    // a selected processor that has no MIDI connection.
    f.windows.selectProcessor (0);
    f.windows.getSelectionSet().dispatchPendingMessages();
    EXPECT_EQ (audio.getPatchComponent().getInputs().getNumChannelRows(), 0);
    EXPECT_EQ (snapshots.getListBox().getModel()->getNumRows(), 0);
    EXPECT_EQ (midi.getInputText(), "--");
}

//==============================================================================
TEST (PluginPanels, ViewsKeepNoProcessorAliveAndShowNothingOnceItIsGone)
{
    PanelsFixture f;
    juce::PluginDescription unknown;
    unknown.pluginFormatName = "VST3";
    unknown.name = unknown.descriptiveName = "Short Lived";
    unknown.fileOrIdentifier = "/nowhere/Short Lived.vst3";
    // A placeholder is enough here, since the test is about who holds the container and not about
    // a running plug-in.
    auto plugin = f.manager().createPlugin (unknown, 0, nullptr, true);
    ASSERT_NE (plugin, nullptr);
    // The id is copied now because the test gives up its pointer below, yet still needs the id to
    // look up and remove the navigator row.
    const auto id = plugin->getProcessorId();

    ProcessorAudioRoutingEditor panel (&f.windows, f.model.get(), f.commands);
    f.windows.selectProcessor ((unsigned int) id);
    f.windows.getSelectionSet().dispatchPendingMessages();
    ASSERT_EQ (panel.getShownPlugin(), plugin.get());

    PluginNavigatorList navigator (f.windows, f.model.get());
    navigator.addProcessorItem (plugin);
    // This is a plain pointer to a row held by the navigator. It may be used only until
    // removeProcessorItem() at the end of the test.
    auto* row = navigator.findProcessorItem (id);
    ASSERT_NE (row, nullptr);
    // The row's component is made while the plug-in still exists, so that there is an old
    // component left to paint afterwards. Asked again once the plug-in is gone, the row returns
    // null instead.
    auto rowContent = row->createItemComponent();
    ASSERT_NE (rowContent, nullptr);

    // The selection keeps the id, so only the views' own hold on the plug-in could keep it.
    f.windows.detachFromModel();
    // The weak pointer observes the container without adding an owner. The test's own shared
    // pointer has to be reset as well, or the count could never reach zero and the wait below
    // would fail.
    std::weak_ptr<PluginContainer> watch = plugin;
    f.manager().removePlugin (plugin);
    plugin.reset();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return watch.expired(); })) << "a view kept the plug-in alive";

    EXPECT_EQ (panel.getShownProcessor(), nullptr);
    EXPECT_EQ (panel.getPatchedProcessor(), nullptr);
    EXPECT_EQ (row->getProcessor(), nullptr);
    EXPECT_EQ (row->getPlugin(), nullptr);
    EXPECT_EQ (row->createItemComponent(), nullptr);

    // Painting, clicking and renaming the orphaned row and panel touch nothing that is gone.
    juce::Image image (juce::Image::ARGB, 200, 32, true);
    // Painting into an image needs no window. The components get a size first, because one with
    // empty bounds would have nothing to draw and the calls would prove little.
    juce::Graphics g (image);
    panel.setSize (200, 100);
    panel.paintEntireComponent (g, false);
    row->paintItem (g, 200, 32);
    row->renameItem();
    EXPECT_EQ (row->getDragSourceDescription(), juce::var ("PluginNavigatorItem"));
    rowContent->setSize (200, 32);
    rowContent->paintEntireComponent (g, false);
    // The component goes before the row that created it is removed from the navigator.
    rowContent.reset();
    navigator.removeProcessorItem (id);
    EXPECT_EQ (navigator.findProcessorItem (id), nullptr);
}

//==============================================================================
TEST (MissingPluginsView, ListsTheProjectsMissingPluginsAndReplacesThemThroughTheChooser)
{
    PanelsFixture f;
    auto& prompts = ScriptedPrompts::current();
    auto& project = f.model->getProjectManager()->getProject();
    const auto eq = f.scanPanelPlugin (TestPlugins::dpfThreeBandEq());

    const auto tree = missingPluginTree (f.manager(), "Gone Reverb");
    // The same tree is loaded twice to get two separate placeholders of one type. The pointers are
    // kept so that the test can later ask these same objects whether they were replaced.
    auto first = f.manager().loadPlugin (tree, true, true, nullptr, &project.getLoadLogger());
    auto second = f.manager().loadPlugin (tree, true, true, nullptr, &project.getLoadLogger());
    ASSERT_TRUE (project.hasMissingPlugins());

    // The view is built after both loads, so its table has one row per placeholder, and not one
    // per missing type.
    MissingPluginsView view (*f.model, velunor::test::TestAppContext::settings());
    EXPECT_EQ (view.getWidth(), 600);
    EXPECT_EQ (view.getHeight(), 400);
    ASSERT_EQ (view.getNumRows(), 2);
    EXPECT_EQ (view.getCellText (0, MissingPluginsView::pluginColumn), "Gone Reverb");
    EXPECT_EQ (view.getCellText (0, MissingPluginsView::chainColumn), "") << "a plug-in outside any chain";
    EXPECT_EQ (view.getCellText (0, MissingPluginsView::errorColumn), "Not found");
    EXPECT_EQ (view.getTable().getHeader().getColumnName (MissingPluginsView::formatColumn), "Fromat");

    juce::TextButton anchor;

    // A dismissed chooser changes nothing; without a button nothing is offered.
    prompts.expectNoPlugin();
    view.showReplaceMenu (0, &anchor);
    view.showReplaceMenu (0, nullptr);
    EXPECT_EQ (view.getNumRows(), 2);
    // Only one answer was scripted for the two calls. The call with the anchor used it up, and the
    // call with a null button asked for nothing.
    EXPECT_EQ (prompts.numUnanswered(), 0);

    // One choice replaces both placeholders of the type and empties the table.
    prompts.expectPlugin (eq.createIdentifierString());
    // Row 1 is chosen this time, yet row 0 has to disappear too, because the replacement goes by
    // type and not by row.
    view.showReplaceMenu (1, &anchor);

    EXPECT_EQ (view.getNumRows(), 0);
    // The pointers from before are asked, which shows that the containers stay and only their
    // content is exchanged. Whoever holds such a pointer keeps a valid one.
    EXPECT_FALSE (first->isPlaceholder());
    EXPECT_FALSE (second->isPlaceholder());
}

//==============================================================================
TEST (PluginMenuComponent, AfterTeardownTheChooserOffersNothingUntilItHasACatalogueAgain)
{
    PanelsFixture f;
    auto& prompts = ScriptedPrompts::current();
    const auto eq = f.scanPanelPlugin (TestPlugins::dpfThreeBandEq());
    bool chosen = false;

    // getInstance() hands out a shared chooser, so an earlier user may have left it in any state.
    // The list tree is checked first to make sure that teardown() has something to take away.
    auto& chooser = PluginMenuComponent::getInstance (f.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    ASSERT_NE (chooser.getListTree(), nullptr);
    chooser.teardown();
    EXPECT_EQ (chooser.getNumChildComponents(), 0);
    EXPECT_EQ (chooser.getListTree(), nullptr);
    // With no catalogue the call must return without opening a chooser, which is why no answer has
    // been scripted yet and the count of chooser requests stays at 0.
    chooser.showMenu ({}, [&chosen] (juce::PluginDescription) { chosen = true; });
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::pluginChooser), 0);

    prompts.expectPlugin (eq.createIdentifierString());
    // Asking for the instance again with a type manager is what fills the chooser again after
    // teardown(). The scripted choice is then passed to the callback before showMenu() returns, so
    // the flag can be checked directly.
    auto& again = PluginMenuComponent::getInstance (f.model->getPluginTypeManager(), velunor::test::TestAppContext::settings());
    EXPECT_EQ (again.getNumChildComponents(), 7);
    again.showMenu ({}, [&chosen] (juce::PluginDescription) { chosen = true; });
    EXPECT_TRUE (chosen);
}
