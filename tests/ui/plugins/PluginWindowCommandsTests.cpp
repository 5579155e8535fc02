// The plug-in window manager as command target: its 27 commands with names, categories and
// default keys, what each does with a chain, a plug-in or nothing selected, the selection's steps
// through chains and plug-ins, the key Ctrl+Shift+M in the main content, and Ctrl+Down typed
// into a focused plug-in editor.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "services/SettingsKeys.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/SnapshotListBase.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <map>
#include <memory>

using velunor::test::VirtualDisplay;

namespace
{
    /** Two chains ("Drums" with P1 to P3, "Empty" with none) made first, then the stand-alone
        plug-ins S1 and S2: placeholders, quick to make. */
    struct PluginCommandsRig
    {
        PluginCommandsRig()
        {
            windows.addViewSet (false);
            windows.recallViewSet (0);

            auto& chains = *model->getProcessorManager()->getChainManager();
            drums = velunor::test::makeStereoChain (chains, "Drums");
            empty = velunor::test::makeStereoChain (chains, "Empty");
            ids["Drums"] = (unsigned int) drums->getProcessorId();
            ids["Empty"] = (unsigned int) empty->getProcessorId();

            for (auto name : { "P1", "P2", "P3" })
                add (name, drums.get());

            for (auto name : { "S1", "S2" })
                add (name, nullptr);
        }

        ~PluginCommandsRig()
        {
            windows.hideAllWindows();
        }

        void add (const juce::String& name, ProcessorChain* chain)
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = name;
            unknown.fileOrIdentifier = "/nowhere/" + name + ".vst3";
            auto plugin = model->getProcessorManager()->createPlugin (unknown, 0, chain, true);
            ASSERT_NE (plugin, nullptr);

            if (chain != nullptr)
                chain->insertPlugin (plugin, -1);

            plugins[name] = plugin;
            ids[name] = (unsigned int) plugin->getProcessorId();
        }

        bool run (juce::CommandID id)
        {
            return windows.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
        }

        /** The name of the selected processor, "" when none. */
        juce::String selected() const
        {
            for (auto& entry : ids)
                if (entry.second == windows.getSelectedProcessorId())
                    return entry.first;

            return windows.getSelectedProcessorId() == 0 ? "" : "?";
        }

        void select (const juce::String& name)
        {
            windows.selectProcessor (name.isEmpty() ? 0u : ids.at (name));
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        std::shared_ptr<ProcessorChain> drums, empty;
        std::map<juce::String, std::shared_ptr<PluginContainer>> plugins;
        std::map<juce::String, unsigned int> ids;
    };

    juce::String pluginCommandsKeyText (const juce::ApplicationCommandInfo& info)
    {
        return info.defaultKeypresses.isEmpty() ? juce::String() : info.defaultKeypresses[0].getTextDescription();
    }
}

//==============================================================================
TEST (PluginWindowCommands, TheTwentySevenCommandsInOrderWithNamesCategoriesAndKeys)
{
    PluginCommandsRig rig;

    struct Command { juce::CommandID id; const char* name; const char* category; juce::KeyPress key; };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    const std::vector<Command> expected {
        { 0x100600,  "Show/Hide selected plugin",            "Plugin Windows", juce::KeyPress ('e', ctrl, 0) },
        { 0x100807,  "Enable Processing on selected plugin", "Selected Plugin", {} },
        { 0x100808,  "Enable Bypass on selected plugin",     "Selected Plugin", {} },
        { 0x100809,  "Enable Audio Mute on selected plugin", "Selected Plugin", {} },
        { 0x10080a,  "Enable MIDI Mute on selected plugin",  "Selected Plugin", {} },
        { 0x10080b,  "Enable ISO-Mode on selected plugin",   "Selected Plugin", {} },
        { 0x100800,  "Update Active Snapshot",               "Selected Plugin", juce::KeyPress ('u', ctrl, 0) },
        { 0x100802,  "Create New Plugin Snapshot",           "Selected Plugin", juce::KeyPress ('m', ctrlShift, 0) },
        { 0x100801,  "Rename Active Snapshot",               "Selected Plugin", {} },
        { 0x1001650, "Add a new ViewSet",                    "Selected Plugin", juce::KeyPress ('m', ctrlShift, 0) },
        { 0x100660,  "Toggle Plugin Windows",                "Plugin Windows", juce::KeyPress ('t', ctrl, 0) },
        { 0x100661,  "Send all to back",                     "Plugin Windows", {} },
        { 0x100662,  "Send all to front",                    "Plugin Windows", {} },
        { 0x100803,  "Select Next Chain",                    "Plugin Windows", juce::KeyPress (juce::KeyPress::downKey, ctrl, 0) },
        { 0x100804,  "Select Previous Chain",                "Plugin Windows", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0) },
        { 0x100805,  "Select Next Plugin",                   "Plugin Windows", juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0) },
        { 0x100806,  "Select Previous Plugin",               "Plugin Windows", juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0) },
    };

    juce::Array<juce::CommandID> ids;
    rig.windows.getAllCommands (ids);
    ASSERT_EQ (ids.size(), 27);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        EXPECT_EQ (ids[(int) i], e.id) << e.name;

        juce::ApplicationCommandInfo info (e.id);
        rig.windows.getCommandInfo (e.id, info);
        EXPECT_EQ (info.shortName, e.name);
        EXPECT_EQ (info.categoryName, e.category) << e.name;
        EXPECT_EQ (info.flags, 0) << e.name;
        EXPECT_EQ (pluginCommandsKeyText (info), e.key.isValid() ? e.key.getTextDescription() : juce::String()) << e.name;
        EXPECT_TRUE (info.description.isNotEmpty()) << e.name;
    }

    for (int n = 1; n <= 10; ++n)
    {
        const auto id = 0x100651 + n - 1;
        EXPECT_EQ (ids[16 + n], id);
        juce::ApplicationCommandInfo info (id);
        rig.windows.getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, "Recall View Set " + juce::String (n));
        EXPECT_EQ (info.description, "Recall The Settings Of View Set #" + juce::String (n));
        EXPECT_EQ (info.categoryName, "View Sets");
        EXPECT_EQ (pluginCommandsKeyText (info), juce::KeyPress ('0' + n % 10, ctrl, 0).getTextDescription());
    }
}

TEST (PluginWindowCommands, EveryCommandIsHandledWithAChainAPluginOrNothingSelected)
{
    PluginCommandsRig rig;
    juce::Array<juce::CommandID> ids;
    rig.windows.getAllCommands (ids);

    // Nothing selected, a chain, a plug-in: the snapshot commands act on plug-ins only, the
    // flag commands on any processor, and every command is taken.
    auto& prompts = velunor::test::ScriptedPrompts::current();
    auto* p1Snapshots = rig.plugins["P1"]->getSnapshotList();
    ASSERT_NE (p1Snapshots, nullptr);

    for (const juce::String selected : { "", "Drums", "P1" })
    {
        SCOPED_TRACE (("selected: " + selected).toStdString());

        // Snapshots: only with a plug-in, and then a name is asked for the new one.
        rig.select (selected);
        const auto snapshotsBefore = p1Snapshots->getNumSnapshots();

        if (selected == "P1")
            prompts.expectName ("Verse");

        EXPECT_TRUE (rig.run (PluginWindowManager::createSnapshotCommand));
        EXPECT_EQ (p1Snapshots->getNumSnapshots(), snapshotsBefore + (selected == "P1" ? 1 : 0));
        EXPECT_EQ (prompts.numUnanswered(), 0);

        // The active snapshot's update and rename ask for nothing without a plug-in.
        const auto promptsBefore = prompts.getRequests().size();
        rig.select (selected);

        if (selected == "P1")
        {
            p1Snapshots->setActiveSnapshot (p1Snapshots->getSnapshot (0));
            prompts.expectOk();
            prompts.expectName ("Chorus");
        }

        EXPECT_TRUE (rig.run (PluginWindowManager::updateActiveSnapshotCommand));
        EXPECT_TRUE (rig.run (PluginWindowManager::renameActiveSnapshotCommand));
        EXPECT_EQ (prompts.getRequests().size(), promptsBefore + (selected == "P1" ? 2u : 0u));

        if (selected == "P1")
        {
            EXPECT_EQ (p1Snapshots->getSnapshot (0)->getName(), "Chorus");
        }

        // The five flags toggle on the selected processor, a chain too.
        struct Flag { juce::CommandID id; std::function<bool (VnProcessorBase&)> state; };
        const Flag flags[] = {
            { PluginWindowManager::toggleProcessingCommand, [] (VnProcessorBase& p) { return p.isProcessingEnabled(); } },
            { PluginWindowManager::toggleBypassCommand,     [] (VnProcessorBase& p) { return p.isBypassed(); } },
            { PluginWindowManager::toggleAudioMuteCommand,  [] (VnProcessorBase& p) { return p.isAudioMuted(); } },
            { PluginWindowManager::toggleMidiMuteCommand,   [] (VnProcessorBase& p) { return p.isMidiMuted(); } },
            { PluginWindowManager::toggleIsolateCommand,    [] (VnProcessorBase& p) { return p.isIsolated(); } },
        };

        auto target = selected.isEmpty() ? nullptr : rig.model->getProcessorManager()->getProcessorById ((int) rig.ids.at (selected));

        for (const auto& flag : flags)
        {
            rig.select (selected);
            const auto before = target != nullptr ? flag.state (*target) : false;
            EXPECT_TRUE (rig.run (flag.id));

            if (target != nullptr)
            {
                EXPECT_EQ (flag.state (*target), ! before) << juce::String::toHexString (flag.id);
            }
        }

        // MIDI mute from the command is not exclusive.
        if (selected == "P1")
        {
            EXPECT_FALSE (rig.plugins["P2"]->isMidiMuted());
        }

        // Every other command is taken as well (window and view-set commands included).
        for (auto id : ids)
        {
            if (id >= PluginWindowManager::updateActiveSnapshotCommand && id <= PluginWindowManager::createSnapshotCommand)
                continue;   // above, with their prompts

            rig.select (selected);
            EXPECT_TRUE (rig.run (id)) << juce::String::toHexString (id);
        }
    }

    EXPECT_FALSE (rig.run (0x100663));
    EXPECT_FALSE (rig.run (0x100650));
    EXPECT_FALSE (rig.run (0x10080c));
}

TEST (PluginWindowCommands, TheSelectionStepsThroughChainsAndPlugins)
{
    PluginCommandsRig rig;
    ASSERT_EQ (rig.model->getProcessorManager()->getProcessors().getFirst()->getProcessorId(), (int) rig.ids["Drums"]);

    const auto next = PluginWindowManager::selectNextChainCommand, previous = PluginWindowManager::selectPreviousChainCommand;
    const auto nextPlugin = PluginWindowManager::selectNextPluginCommand, previousPlugin = PluginWindowManager::selectPreviousPluginCommand;

    struct Step { const char* from; juce::CommandID command; const char* to; };
    const Step steps[] = {
        // Nothing selected: the first processor, whichever step.
        { "", next, "Drums" }, { "", previous, "Drums" }, { "", nextPlugin, "Drums" }, { "", previousPlugin, "Drums" },
        // Chains step to each other, wrapping both ways.
        { "Drums", next, "Empty" }, { "Empty", next, "Drums" }, { "Drums", previous, "Empty" },
        // A chain's plug-in steps to its chain.
        { "P2", next, "Drums" }, { "P3", previous, "Drums" },
        // From a chain both plug-in steps go to its first plug-in; an empty chain deselects.
        { "Drums", nextPlugin, "P1" }, { "Drums", previousPlugin, "P1" }, { "Empty", nextPlugin, "" }, { "Empty", previousPlugin, "" },
        // Within a chain; the first plug-in steps back up to its chain; the last wraps forwards.
        { "P1", nextPlugin, "P2" }, { "P2", previousPlugin, "P1" }, { "P1", previousPlugin, "Drums" }, { "P3", nextPlugin, "P1" },
        // Stand-alone plug-ins step through the processor manager's plug-ins; chain steps do nothing.
        { "S1", nextPlugin, "S2" }, { "S2", previousPlugin, "S1" }, { "S2", nextPlugin, "" }, { "S1", next, "S1" }, { "S1", previous, "S1" },
    };

    for (const auto& step : steps)
    {
        rig.select (step.from);
        EXPECT_TRUE (rig.run (step.command));
        EXPECT_EQ (rig.selected(), step.to) << "from \"" << step.from << "\" by " << juce::String::toHexString (step.command);
    }
}

TEST (PluginWindowCommands, CtrlShiftMInTheMainContentCreatesAPluginSnapshot)
{
    // Two commands have Ctrl+Shift+M by default; the key mapping gives it to the one registered
    // first, which is "Create New Plugin Snapshot".
    velunor::test::ScopedCommandManager scoped;
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());
    scoped.commands.setFirstCommandTarget (&content);

    const juce::KeyPress ctrlShiftM ('m', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_EQ (scoped.commands.getKeyMappings()->findCommandForKeyPress (ctrlShiftM), PluginWindowManager::createSnapshotCommand);

    const auto both = scoped.commands.getKeyMappings()->getKeyPressesAssignedToCommand (PluginWindowManager::addViewSetCommand);
    EXPECT_TRUE (both.contains (ctrlShiftM)) << "the view-set command keeps the key as its default";
}

//==============================================================================
TEST (GuiPluginWindowCommands, CtrlDownTypedIntoAFocusedPluginEditorOrItsBarSelectsItsChain)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    velunor::test::TestAppContext::settings().setValue (SettingsKeys::openPluginWindowWhenAdding, false);
    velunor::test::ScopedCommandManager scoped;
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    model->getContext().commandManager = &scoped.commands;
    PluginWindowManager windows (model.get(), *model->getContext().settings);
    windows.addViewSet (false);
    windows.recallViewSet (0);
    scoped.commands.registerAllCommandsForTarget (&windows);
    scoped.commands.setFirstCommandTarget (&windows);

    // A placeholder's editor is the host's own component: the keys typed into it reach the
    // editor window (a native editor of another toolkit keeps what it is typed).
    auto& chains = *model->getProcessorManager()->getChainManager();
    auto chain = velunor::test::makeStereoChain (chains, "Guitar");
    juce::PluginDescription unknown;
    unknown.pluginFormatName = "VST3";
    unknown.name = unknown.descriptiveName = "Amp";
    unknown.fileOrIdentifier = "/nowhere/Amp.vst3";
    auto amp = model->getProcessorManager()->createPlugin (unknown, 0, chain.get(), true);
    ASSERT_NE (amp, nullptr);
    chain->insertPlugin (amp, -1);

    windows.showWindow (amp->getProcessorId(), false);
    auto* header = windows.getWindow (amp->getProcessorId());
    ASSERT_NE (header, nullptr);
    header->setTopLeftPosition (juce::Point<int> (100, 100));
    auto* editor = header->getUIWindow()->getEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (velunor::test::pumpUntil ([editor] { return editor->isShowing(); }));
    velunor::test::pumpFor (100);

    // A click into the editor selects the plug-in and gives its window the keyboard focus;
    // Ctrl+Down then goes through the editor window's key mappings to the command.
    ASSERT_TRUE (velunor::test::clickPointerAt (editor->getScreenBounds().getCentre()));
    ASSERT_EQ (windows.getSelectedProcessorId(), (unsigned int) amp->getProcessorId());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return header->getUIWindow()->hasKeyboardFocus (true); }));

    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "ctrl+Down" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return windows.getSelectedProcessorId() == (unsigned int) chain->getProcessorId(); }))
        << windows.getSelectedProcessorId();

    // The same from the bar: a click on its name selects the plug-in again and gives the bar's
    // window the focus, and the shortcut still reaches the command.
    const auto& name = header->getHeader().getNameLabel();
    ASSERT_TRUE (velunor::test::clickPointerAt (name.getScreenBounds().getCentre()));
    ASSERT_EQ (windows.getSelectedProcessorId(), (unsigned int) amp->getProcessorId());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return header->hasKeyboardFocus (true); }));

    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "ctrl+Down" }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return windows.getSelectedProcessorId() == (unsigned int) chain->getProcessorId(); }))
        << windows.getSelectedProcessorId();

    windows.hideAllWindows();
}
