/*
 * Builds each menu on request and acts on the items that are not commands. Command items carry the
 * command manager, which supplies their text and state and carries them out, so menuItemSelected
 * deals only with recent projects, "Add Plugin" and "About". The menu's position links the three
 * methods: the order of the names is the index that the other two test.
 */
#include "app/MainMenuBar.h"

#include "app/CommandTable.h"
#include "app/UiComponent.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/ProjectManager.h"
#include "ui/plugins/PluginWindowManager.h"

namespace MainMenuIds
{
    // An item is recognised by its menu and id together, so a plain id must differ from the
    // command ids in its own menu. The recent range 100 to 129 has room for 30 projects.
    constexpr int about = 1001;
    constexpr int addPlugin = 10;
    constexpr int firstRecentProject = 100;
    constexpr int lastRecentProject = 129;
}

MainMenuBar::MainMenuBar (UiComponent& content) noexcept
    : ui (content)
{
}

juce::StringArray MainMenuBar::getMenuBarNames()
{
    // Moving a name here means changing the switch in getMenuForIndex and the index tests in
    // menuItemSelected as well.
    return { "Project", "Plugins", "Controllers", "View", "Options", "Help" };
}

juce::PopupMenu MainMenuBar::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    using namespace CommandIDs;
    juce::PopupMenu menu;
    auto* commands = &ui.getViewContext().commands;

    // In these lists 0 stands for a separator, so { newProject, 0, openProject } gives two items
    // with a line between them.
    auto add = [&menu, commands] (std::initializer_list<juce::CommandID> ids)
    {
        for (auto id : ids)
        {
            if (id == 0)
                menu.addSeparator();
            else
                menu.addCommandItem (commands, id);
        }
    };

    switch (topLevelMenuIndex)
    {
        case 0:
        {
            juce::PopupMenu recent;

            if (ui.dataModule != nullptr)
            {
                const auto paths = ui.dataModule->getProjectManager()->getRecentProjectMenuTexts();

                // Stops at the end of the id range: i = 29 gives 129, the last id that
                // menuItemSelected accepts, and a 31st path is left out.
                for (int i = 0; i < paths.size() && MainMenuIds::firstRecentProject + i <= MainMenuIds::lastRecentProject; ++i)
                    recent.addItem (MainMenuIds::firstRecentProject + i, paths[i], true, false);
            }

            add ({ newProject, 0, openProject, closeProject });
            menu.addSubMenu ("Recent Projects", recent, true);
            add ({ 0, saveProject, saveProjectAs, saveAsTemplate, renameProject, 0, projectOptions, exitApplication });
            break;
        }
        case 1:
            menu.addItem (MainMenuIds::addPlugin, "Add Plugin", true);
            add ({ duplicatePlugin, removePlugin, missingPlugins });
            break;
        case 2:
            add ({ controllersSetup, mapControllers, oscControlOptions });
            break;
        case 3:
        {
            juce::PopupMenu editors;
            for (auto id : { pluginAudioRoutingPanel, pluginMidiPanel, pluginSnapshotPanel, pluginPresetPanel })
                editors.addCommandItem (commands, id);
            menu.addSubMenu ("Plugin Editors", editors);
            // The two PluginWindowManager commands are not in the main table;
            // MainCommands::perform hands them on to that manager.
            add ({ navigatorPanel, globalSnapshotsPanel, cueListPanel, transportPanel, workspacePanel, audioPerformancePanel,
                   0, viewChains, viewPatchGrid, viewWires, viewLiveCueList,
                   0, PluginWindowManager::bringAllToFrontCommand, PluginWindowManager::sendAllToBackCommand, 0, fullScreen });
            break;
        }
        case 4:
            add ({ audioMidiOptions, pluginManager, programOptions, projectOptions, redundancyOptions, keyboardShortcuts });
            break;
        case 5:
            menu.addItem (MainMenuIds::about, "About", true);
            break;
        default:
            break;
    }

    return menu;
}

void MainMenuBar::menuItemSelected (int menuItemId, int topLevelMenuIndex)
{
    if (topLevelMenuIndex == 0 && menuItemId >= MainMenuIds::firstRecentProject && menuItemId <= MainMenuIds::lastRecentProject)
    {
        // Turns the id back into a list position, so 103 opens entry 3. This relies on the list
        // keeping the order it had when the menu was built.
        if (ui.dataModule != nullptr)
            ui.dataModule->getProjectManager()->openRecentProject (menuItemId - MainMenuIds::firstRecentProject);
    }
    else if (topLevelMenuIndex == 1 && menuItemId == MainMenuIds::addPlugin)
    {
        if (ui.dataModule == nullptr)
            return;

        // Given relative to the window and then moved to screen coordinates: with an unscaled
        // window at (200, 100), the corner (119, 11) becomes (319, 111).
        juce::Rectangle<int> area (119, 11, 13, 20);

        if (auto* window = ui.getTopLevelComponent())
            area = window->localAreaToGlobal (area);

        // With a chain's plug-in selected the new plug-in goes into that chain right after it,
        // with a chain selected to its end; otherwise it stands on its own.
        auto* processors = ui.dataModule->getProcessorManager();
        const auto selectedId = (int) ui.getPluginWindowManager().getSelectedProcessorId();
        // Id 0 means that nothing is selected, so no lookup is made and the last branch below
        // applies.
        const auto selected = selectedId != 0 ? processors->getProcessorById (selectedId) : nullptr;

        if (auto* chain = dynamic_cast<ProcessorChain*> (selected.get()))
        {
            chain->showAddPluginMenuAfter (0, area);
        }
        else if (selected != nullptr && selected->getProcessorType() == VnProcessorBase::hostedPlugin
                 && selected->getParentChainId() != 0)
        {
            // If the parent id no longer leads to a chain, the plug-in is offered on its own, as
            // with no selection.
            if (auto* parent = dynamic_cast<ProcessorChain*> (processors->getProcessorById (selected->getParentChainId()).get()))
                parent->showAddPluginMenuAfter (selectedId, area);
            else
                processors->showAddPluginMenu (area);
        }
        else
        {
            processors->showAddPluginMenu (area);
        }
    }
    else if (topLevelMenuIndex == 5 && menuItemId == MainMenuIds::about)
    {
        ui.showAboutBox();
    }
}
