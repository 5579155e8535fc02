// The main menu's own items beyond the commands: "Add Plugin" puts the plug-in where the
// selection says, and the View menu offers the plug-in windows' "Send all to front" and "Send
// all to back".
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
    /** A chain "Band" holding the plug-ins "A" and "B", a plug-in "Alone" beside it, and the main
        content over them. */
    struct MainMenuBarRig : velunor::test::ManagerFixture, velunor::test::ScopedCommandManager
    {
        MainMenuBarRig()
        {
            type = scan (velunor::test::TestPlugins::testGain());
            chain = velunor::test::makeStereoChain (*manager().getChainManager(), "Band");

            for (const auto* name : { "A", "B" })
            {
                auto plugin = manager().createPlugin (type, 0, chain.get(), false);
                chain->insertPlugin (plugin, -1);
                plugin->setName (name, false);
            }

            alone = create (type);
            alone->setName ("Alone", false);
        }

        /** The chain's plug-ins by name, in order. */
        juce::String chainNames() const
        {
            juce::StringArray names;
            for (int i = 0; i < chain->getNumPlugins(); ++i)
                names.add (chain->getPlugin (i)->getName());
            return names.joinIntoString (",");
        }

        /** Chooses "Add Plugin" with that processor selected; the chooser answers with the type. */
        void addPluginWithSelected (int processorId)
        {
            ui.getPluginWindowManager().selectProcessor ((unsigned int) processorId);
            velunor::test::ScriptedPrompts::current().expectPlugin (type.createIdentifierString());
            ui.menuItemSelected (10, 1);
            velunor::test::pumpPostedMessages();
        }

        juce::PluginDescription type;
        std::shared_ptr<ProcessorChain> chain;
        std::shared_ptr<PluginContainer> alone;
        UiComponent ui { model.get() };
    };
}

TEST (MainMenuBar, AddPluginGoesIntoTheSelectedPluginsChainRightAfterIt)
{
    MainMenuBarRig rig;
    ASSERT_EQ (rig.chainNames(), "A,B");
    const auto standalone = [&] { return rig.manager().getNumPlugins() - rig.chain->getNumPlugins(); };
    // Adds with that processor selected and names the chain's new plug-in.
    const auto addNamed = [&] (int selectedId, const juce::String& name)
    {
        juce::Array<int> before;
        for (int i = 0; i < rig.chain->getNumPlugins(); ++i)
            before.add (rig.chain->getPlugin (i)->getProcessorId());

        rig.addPluginWithSelected (selectedId);

        for (int i = 0; i < rig.chain->getNumPlugins(); ++i)
            if (! before.contains (rig.chain->getPlugin (i)->getProcessorId()))
                rig.chain->getPlugin (i)->setName (name, false);
    };

    // The chain's first plug-in selected: between A and B. Its last: at the end. The chain
    // itself: at its end too.
    addNamed (rig.chain->getPlugin (0)->getProcessorId(), "New1");
    EXPECT_EQ (rig.chainNames(), "A,New1,B");
    addNamed (rig.chain->getPlugin (2)->getProcessorId(), "New2");
    EXPECT_EQ (rig.chainNames(), "A,New1,B,New2");
    addNamed (rig.chain->getProcessorId(), "New3");
    EXPECT_EQ (rig.chainNames(), "A,New1,B,New2,New3");
    EXPECT_EQ (standalone(), 1);

    // A plug-in of no chain, or nothing, selected: a plug-in of its own.
    rig.addPluginWithSelected (rig.alone->getProcessorId());
    EXPECT_EQ (standalone(), 2);
    rig.addPluginWithSelected (0);
    EXPECT_EQ (standalone(), 3);
    EXPECT_EQ (rig.chain->getNumPlugins(), 5);
    EXPECT_EQ (velunor::test::ScriptedPrompts::current().numUnanswered(), 0);
}

TEST (MainMenuBar, TheViewMenuSendsThePluginWindowsToTheFrontAndToTheBack)
{
    MainMenuBarRig rig;
    rig.commands.registerAllCommandsForTarget (&rig.ui);
    rig.commands.setFirstCommandTarget (&rig.ui);

    juce::Array<juce::CommandID> ids;
    juce::StringArray texts;
    const auto viewMenu = rig.ui.getMenuForIndex (3, "View");

    for (juce::PopupMenu::MenuItemIterator it (viewMenu); it.next();)
    {
        ids.add (it.getItem().itemID);
        texts.add (it.getItem().text);
    }

    const auto front = ids.indexOf (PluginWindowManager::bringAllToFrontCommand);
    const auto back = ids.indexOf (PluginWindowManager::sendAllToBackCommand);
    ASSERT_GE (front, 0);
    ASSERT_EQ (back, front + 1);
    EXPECT_EQ (texts[front], "Send all to front");
    EXPECT_EQ (texts[back], "Send all to back");
    EXPECT_TRUE (texts[back + 1].isEmpty()) << "a separator before \"Full Screen\"";

    // What they do to the open windows: let go of the main window, then kept above it again.
    auto& windows = rig.ui.getPluginWindowManager();
    windows.showWindow (rig.alone->getProcessorId(), false);
    auto* window = windows.getWindow (rig.alone->getProcessorId());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isKeptAboveMainWindow());

    EXPECT_TRUE (rig.commands.invokeDirectly (PluginWindowManager::sendAllToBackCommand, false));
    EXPECT_FALSE (window->isKeptAboveMainWindow());
    EXPECT_TRUE (rig.commands.invokeDirectly (PluginWindowManager::bringAllToFrontCommand, false));
    EXPECT_TRUE (window->isKeptAboveMainWindow());
}
