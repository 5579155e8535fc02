/*
 * Publishes the plug-in window commands and carries them out on the window manager and the
 * processor model. getAllCommands lists the ids, getCommandInfo gives each its name, category and
 * default key, and perform runs it; the three must agree on the same ids, which are 17 single
 * commands and a block of ten consecutive recall ids. The selected processor's id, held by the
 * window manager, is the state most commands start from, and 0 there means that nothing is
 * selected. stepChain and stepPlugin move that selection through the model.
 */
#include "ui/plugins/PluginWindowCommands.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/SnapshotListBase.h"
#include "ui/plugins/PluginWindowManager.h"

using WindowCommandIds = PluginWindowManager::CommandIds;

//==============================================================================
PluginWindowCommands::PluginWindowCommands (PluginWindowManager& windowManager) noexcept
    : windows (windowManager)
{
}

// Appends the ids to the caller's array, leaving what is already in it. An id added here also
// needs a row in the table of getCommandInfo and a case in perform.
void PluginWindowCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ WindowCommandIds::toggleSelectedWindowCommand,
                         WindowCommandIds::toggleProcessingCommand, WindowCommandIds::toggleBypassCommand, WindowCommandIds::toggleAudioMuteCommand,
                         WindowCommandIds::toggleMidiMuteCommand, WindowCommandIds::toggleIsolateCommand,
                         WindowCommandIds::updateActiveSnapshotCommand, WindowCommandIds::createSnapshotCommand, WindowCommandIds::renameActiveSnapshotCommand,
                         WindowCommandIds::addViewSetCommand, WindowCommandIds::toggleWindowsCommand, WindowCommandIds::sendAllToBackCommand, WindowCommandIds::bringAllToFrontCommand,
                         WindowCommandIds::selectNextChainCommand, WindowCommandIds::selectPreviousChainCommand,
                         WindowCommandIds::selectNextPluginCommand, WindowCommandIds::selectPreviousPluginCommand });

    // The recall commands are computed from the first id, so firstRecallCommand to
    // firstRecallCommand + 9 must stay free of other commands.
    for (int n = 0; n < 10; ++n)
        commands.add (WindowCommandIds::firstRecallCommand + n);
}

// Searches the table for the single commands first, then works out the recall commands from their
// number. An id that is in neither leaves info as it came in.
void PluginWindowCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    // One table row. A key of 0 means that the command gets no default shortcut; its modifiers are
    // then ignored.
    struct Entry { juce::CommandID id; const char* name; const char* description; const char* category; int key; int modifiers; };

    // JUCE's commandModifier is the Command key on macOS and Ctrl on other systems, so one table
    // serves all platforms.
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    constexpr auto windowsCategory = "Plugin Windows";
    constexpr auto selectedCategory = "Selected Plugin";

    // The table is static, so it is built on the first call and reused. Row order has no effect on
    // the result because rows are found by id.
    static const Entry entries[] = {
        { WindowCommandIds::toggleSelectedWindowCommand, "Show/Hide selected plugin", "Show/Hide selected plugin's editor", windowsCategory, 'e', ctrl },
        { WindowCommandIds::toggleWindowsCommand, "Toggle Plugin Windows", "Show or hide all the plugin windows in the current View Set", windowsCategory, 't', ctrl },
        { WindowCommandIds::sendAllToBackCommand, "Send all to back", "Make all the plugin windows go behind other windows", windowsCategory, 0, 0 },
        { WindowCommandIds::bringAllToFrontCommand, "Send all to front", "Bring all the plugin windows to the foreground", windowsCategory, 0, 0 },
        { WindowCommandIds::updateActiveSnapshotCommand, "Update Active Snapshot", "Update the active snapshot of the selected plugin", selectedCategory, 'u', ctrl },
        { WindowCommandIds::renameActiveSnapshotCommand, "Rename Active Snapshot", "Rename the active snapshot of the selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::createSnapshotCommand, "Create New Plugin Snapshot", "Create a new plugin snapshot with the current settings of the selected plugin", selectedCategory, 'm', ctrlShift },
        { WindowCommandIds::selectNextChainCommand, "Select Next Chain", "Select the next chain", windowsCategory, juce::KeyPress::downKey, ctrl },
        { WindowCommandIds::selectPreviousChainCommand, "Select Previous Chain", "Select the chain above", windowsCategory, juce::KeyPress::upKey, ctrl },
        { WindowCommandIds::selectNextPluginCommand, "Select Next Plugin", "Select Next Plugin", windowsCategory, juce::KeyPress::rightKey, ctrl },
        { WindowCommandIds::selectPreviousPluginCommand, "Select Previous Plugin", "Select Previous Plugin", windowsCategory, juce::KeyPress::leftKey, ctrl },
        { WindowCommandIds::toggleProcessingCommand, "Enable Processing on selected plugin", "Enable/Disable processing on selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::toggleBypassCommand, "Enable Bypass on selected plugin", "Enable/Disable bypass on selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::toggleAudioMuteCommand, "Enable Audio Mute on selected plugin", "Enable/Disable Audio Mute on selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::toggleMidiMuteCommand, "Enable MIDI Mute on selected plugin", "Enable/Disable MIDI Mute on selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::toggleIsolateCommand, "Enable ISO-Mode on selected plugin", "Enable/Disable ISO-Mode on selected plugin", selectedCategory, 0, 0 },
        { WindowCommandIds::addViewSetCommand, "Add a new ViewSet", "Create a new ViewSet. A ViewSet can save and recall the position and visibility of plugin windows", selectedCategory, 'm', ctrlShift },
    };

    for (const auto& entry : entries)
    {
        if (entry.id != commandId)
            continue;

        info.setInfo (entry.name, entry.description, entry.category, 0);

        if (entry.key != 0)
            info.addDefaultKeypress (entry.key, entry.modifiers);

        // A table match ends the search here, so the range test below sees only ids that have no
        // row.
        return;
    }

    // The range is half open: an offset of 0 to 9 passes, 10 does not.
    if (commandId >= WindowCommandIds::firstRecallCommand && commandId < WindowCommandIds::firstRecallCommand + 10)
    {
        // Users count view sets from 1 while ids count from 0, hence the + 1. perform uses the
        // plain offset as its index.
        const auto n = (int) (commandId - WindowCommandIds::firstRecallCommand) + 1;
        info.setInfo ("Recall View Set " + juce::String (n), "Recall The Settings Of View Set #" + juce::String (n), "View Sets", 0);
        // The remainder puts the tenth set on the 0 key: n = 1 gives '1', n = 9 gives '9', and n =
        // 10 gives '0' + 0, which is '0'.
        info.addDefaultKeypress ('0' + (n % 10), ctrl);
    }
}

// Returns true for each id handled here, even when there was nothing to act on, and false only for
// an id it does not know. The result therefore says who owns the command, not whether anything
// changed.
bool PluginWindowCommands::perform (juce::CommandID commandId)
{
    if (commandId >= WindowCommandIds::firstRecallCommand && commandId < WindowCommandIds::firstRecallCommand + 10)
    {
        const auto index = (int) (commandId - WindowCommandIds::firstRecallCommand);

        // All ten recall commands exist however many view sets there are. With three sets, the
        // fourth command has index 3, fails 3 < 3 and does nothing.
        if (index < windows.getNumViewSets())
            windows.recallViewSet (index);

        return true;
    }

    auto* processors = getProcessorManager();
    // Manager and selection are read once, before the switch, and both helpers below capture
    // copies of them. The manager may be null, so each helper tests it before use.
    const auto selectedId = (int) windows.getSelectedProcessorId();

    // The snapshot commands act on a selected plug-in only; a chain or nothing is no error.
    const auto withSnapshots = [processors, selectedId] (auto&& action)
    {
        // The action runs only if the manager, the plug-in and its snapshot list are all there; if
        // one is absent the command ends quietly and still counts as handled.
        if (auto plugin = processors != nullptr ? processors->getPluginById (selectedId) : nullptr)
            if (auto* snapshots = plugin->getSnapshotList())
                action (*snapshots);
    };

    // Shared by the five switches of the selected processor, which differ only in the parameter
    // id. Unlike the snapshot helper it does not ask for a plug-in, so a selected chain is passed
    // on too.
    const auto toggleFlag = [processors, selectedId] (int parameterId)
    {
        if (processors != nullptr && selectedId != 0)
            processors->setProcessorParameter (selectedId, parameterId, false, true, true);
    };

    switch (commandId)
    {
        case WindowCommandIds::toggleSelectedWindowCommand:  windows.toggleSelectedWindow(); return true;
        case WindowCommandIds::toggleWindowsCommand:         windows.toggleAllWindows();     return true;
        case WindowCommandIds::sendAllToBackCommand:         windows.sendAllToBack();        return true;
        case WindowCommandIds::bringAllToFrontCommand:       windows.bringAllToFront();      return true;
        case WindowCommandIds::addViewSetCommand:            windows.addViewSet (true);      return true;

        case WindowCommandIds::updateActiveSnapshotCommand:  withSnapshots ([] (SnapshotListBase& list) { list.updateActiveSnapshot(); });   return true;
        case WindowCommandIds::renameActiveSnapshotCommand:  withSnapshots ([] (SnapshotListBase& list) { list.renameActiveSnapshot(); });   return true;
        case WindowCommandIds::createSnapshotCommand:        withSnapshots ([] (SnapshotListBase& list) { list.addNewSnapshot ({}); });      return true;

        case WindowCommandIds::selectNextChainCommand:       selectNextChain();      return true;
        case WindowCommandIds::selectPreviousChainCommand:   selectPreviousChain();  return true;
        case WindowCommandIds::selectNextPluginCommand:      selectNextPlugin();     return true;
        case WindowCommandIds::selectPreviousPluginCommand:  selectPreviousPlugin(); return true;

        case WindowCommandIds::toggleProcessingCommand:      toggleFlag (VnProcessorBase::enableProcessingId); return true;
        case WindowCommandIds::toggleBypassCommand:          toggleFlag (VnProcessorBase::bypassProcessingId); return true;
        case WindowCommandIds::toggleAudioMuteCommand:       toggleFlag (VnProcessorBase::audioMuteId);  return true;
        case WindowCommandIds::toggleMidiMuteCommand:        toggleFlag (VnProcessorBase::midiMuteId);   return true;
        case WindowCommandIds::toggleIsolateCommand:         toggleFlag (VnProcessorBase::isolateId);    return true;

        default:                                      return false;
    }
}

//==============================================================================
ProcessorManager* PluginWindowCommands::getProcessorManager() const
{
    // Asked for anew on each call and never stored, so commands use the model the window manager
    // has at that moment. Null when it has no model.
    auto* model = windows.getDataModule();
    return model != nullptr ? model->getProcessorManager() : nullptr;
}

// Gives the stepping commands a starting point. Returns true when nothing was selected on entry,
// which tells the caller to stop: the first key press lands on the first processor and only the
// next one moves on.
bool PluginWindowCommands::selectFirstWhenNothingSelected()
{
    if (windows.getSelectedProcessorId() != 0)
        return false;

    auto* processors = getProcessorManager();

    if (processors != nullptr && ! processors->getProcessors().isEmpty())
        windows.selectProcessor ((unsigned int) processors->getProcessors().getFirst()->getProcessorId());

    // Also true when there was no manager or no processor to select, so that a caller never goes
    // on to step from id 0.
    return true;
}

// Moves from chain to chain. From a plug-in inside a chain either direction selects the chain that
// holds it, so a second press is needed to reach a neighbour; a processor outside any chain keeps
// the selection.
void PluginWindowCommands::stepChain (bool forwards)
{
    if (selectFirstWhenNothingSelected())
        return;

    auto* processors = getProcessorManager();
    const auto id = (int) windows.getSelectedProcessorId();
    auto processor = processors->getProcessorById (id);

    // The selected id may no longer belong to a processor in the model; the selection then stays
    // as it is.
    if (processor == nullptr)
        return;

    if (processor->getProcessorType() == VnProcessorBase::chain)
    {
        auto* chains = processors->getChainManager();
        windows.selectProcessor ((unsigned int) (forwards ? chains->getNextChainId (id) : chains->getPreviousChainId (id)));
    }
    else if (processor->isPartOfChain())
    {
        windows.selectProcessor ((unsigned int) processor->getParentChainId());
    }
}

// Moves from plug-in to plug-in, with three cases tried in order: a selected chain, a member of a
// chain, and a processor that stands alone. The chain test comes first and returns, so the later
// cases never see a chain.
void PluginWindowCommands::stepPlugin (bool forwards)
{
    if (selectFirstWhenNothingSelected())
        return;

    auto* processors = getProcessorManager();
    auto* chains = processors->getChainManager();
    const auto id = (int) windows.getSelectedProcessorId();
    auto processor = processors->getProcessorById (id);

    if (processor == nullptr)
        return;

    // From a chain both steps go to its first plug-in.
    if (processor->getProcessorType() == VnProcessorBase::chain)
    {
        // Asking for the plug-in after id 0 yields the first one. If the chain cannot be found, 0
        // is passed on, which is the id for no selection.
        auto chain = chains->getChainForNodeId (id);
        windows.selectProcessor (chain != nullptr ? (unsigned int) chain->getNextPluginId (0) : 0u);
        return;
    }

    if (processor->isPartOfChain())
    {
        auto chain = chains->getChainForNodeId (processor->getParentChainId());

        if (chain == nullptr)
            return;

        if (forwards)
        {
            windows.selectProcessor ((unsigned int) chain->getNextPluginId (id));
        }
        else
        {
            // A previous id of 0 means that there is no plug-in before this one, so stepping back
            // from the first plug-in selects the chain itself. Stepping forwards from there leads
            // to the first plug-in again.
            const auto previous = chain->getPreviousPluginId (id);
            windows.selectProcessor ((unsigned int) (previous != 0 ? previous : chain->getProcessorId()));
        }

        return;
    }

    // Outside a chain there is no chain order to follow, so the processor manager supplies the
    // neighbour.
    windows.selectProcessor ((unsigned int) (forwards ? processors->getNextProcessorId (id)
                                                      : processors->getPreviousProcessorId (id)));
}
