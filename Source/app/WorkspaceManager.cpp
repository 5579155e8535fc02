/*
 * Owns the ordered list of workspaces, tracks which one is active and offers both as application
 * commands. Adding, recalling, renaming, removing and loading first change the list or the active
 * entry, then call the listeners, and end with a change message. A workspace's position in the
 * list is what the recall commands and listener callbacks use, while its id stays the same when
 * positions shift. The capturing and applying of layouts is left to the workspaces themselves.
 */
#include "app/WorkspaceManager.h"

#include "services/ModalPrompts.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ViewSet.h"

namespace
{
    const juce::Identifier workspacesTreeType ("Workspaces");
    const juce::Identifier workspaceTreeType ("Workspace");
}

WorkspaceManager::WorkspaceManager (DataModule* root, UiComponent* ownerComponent)
    : dataModule (root), owner (ownerComponent)
{
}

WorkspaceManager::~WorkspaceManager() = default;

// Null means that no workspace is active. Setting the one already active returns early, so
// listeners hear of real changes only.
void WorkspaceManager::setActiveWorkspace (Workspace* workspace)
{
    if (activeWorkspace.get() == workspace)
        return;

    activeWorkspace = workspace;
    listeners.call ([workspace] (Listener& l) { l.activeWorkspaceChanged (workspace); });
}

//==============================================================================
Workspace* WorkspaceManager::addNewWorkspace()
{
    auto* workspace = workspaces.add (new Workspace (owner));
    // The size is read after the add, so the first workspace becomes "Workspace 1". Names come
    // from the count and need not be unique; the id identifies a workspace.
    workspace->setName ("Workspace " + juce::String (workspaces.size()));
    // Listeners hear of the new entry, and then of its activation, before update() has captured a
    // layout into it. The change message is delivered asynchronously, after the capture.
    listeners.call ([this] (Listener& l) { l.workspaceAdded (workspaces.size() - 1); });

    setActiveWorkspace (workspace);
    workspace->update();
    sendChangeMessage();
    return workspace;
}

void WorkspaceManager::updateWorkspace (int index)
{
    // Indexing the array out of range gives null, so a bad index is ignored here and in the other
    // methods taking one.
    if (auto* workspace = workspaces[index])
        workspace->update();
}

void WorkspaceManager::updateActiveWorkspace()
{
    if (auto* workspace = activeWorkspace.get())
        workspace->update();
}

void WorkspaceManager::recallWorkspace (int index)
{
    auto* workspace = workspaces[index];

    if (workspace == nullptr)
        return;

    // Made active before the layout is applied, so activeWorkspaceChanged arrives while the old
    // layout is still showing.
    setActiveWorkspace (workspace);
    workspace->recall (true);
    sendChangeMessage();
}

void WorkspaceManager::recallWorkspaceById (int workspaceId)
{
    // An id that matches nothing leaves the layout and the active workspace as they are.
    for (int i = 0; i < workspaces.size(); ++i)
    {
        if (workspaces.getUnchecked (i)->getId() == workspaceId)
        {
            recallWorkspace (i);
            return;
        }
    }
}

void WorkspaceManager::renameWorkspace (int index, const juce::String& newName)
{
    auto* workspace = workspaces[index];

    if (workspace == nullptr)
        return;

    auto name = newName;

    // An empty new name means "ask the user": the box starts with the current name and its answer
    // comes back in the same variable. A non-empty name is applied without asking.
    if (name.isEmpty())
    {
        name = workspace->getName();

        // A project load or a remote command may remove the workspace while the box is open (the
        // manager lives as long as the main content).
        if (! ModalPrompts::runNameBox ({ workspace }, "Rename Workspace", "Workspace Name:", name))
            return;

        // The list may have shifted while the box was open: if entry 0 was removed meanwhile, a
        // workspace that was at 2 is now at 1, and listeners must get that position.
        index = workspaces.indexOf (workspace);
    }

    workspace->setName (name);
    listeners.call ([index] (Listener& l) { l.workspaceRenamed (index); });
    sendChangeMessage();
}

void WorkspaceManager::removeWorkspace (int index, bool ask)
{
    auto* workspace = workspaces[index];

    if (workspace == nullptr)
        return;

    if (ask)
    {
        if (! ModalPrompts::showOkCancel ({ workspace }, "Delete Workspace",
                                          "Do you want to delete the workspace " + workspace->getName() + "?"))
            return;

        // Looked up again after the question, as in renameWorkspace; the old index could now
        // delete a different workspace.
        index = workspaces.indexOf (workspace);
    }

    // Must come before the removal, which deletes the object: listeners are told that nothing is
    // active while the old workspace still exists.
    if (workspace == activeWorkspace.get())
        setActiveWorkspace (nullptr);

    workspaces.remove (index);
    // The index is the position the workspace had; by now the following entries have moved down by
    // one.
    listeners.call ([index] (Listener& l) { l.workspaceRemoved (index); });
    sendChangeMessage();
}

//==============================================================================
void WorkspaceManager::saveToTree (juce::ValueTree& tree) const
{
    // Children are written in list order, so the recall numbers stay the same after a reload.
    for (auto* workspace : workspaces)
    {
        juce::ValueTree stored (workspaceTreeType);
        workspace->saveToTree (stored);
        tree.appendChild (stored, nullptr);
    }
}

void WorkspaceManager::removeAllWorkspaces()
{
    // Loading an empty tree of the right type clears the list and tells the listeners, just as a
    // project without workspaces would.
    loadFromTree (juce::ValueTree (workspacesTreeType));
}

void WorkspaceManager::loadFromTree (const juce::ValueTree& tree)
{
    // A tree of another type, or an invalid one, leaves the present workspaces untouched.
    if (! tree.hasType (workspacesTreeType))
        return;

    setActiveWorkspace (nullptr);
    workspaces.clear();

    // While a project loads, a stored view set follows a plug-in whose stored id was taken.
    auto storedList = tree;

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
        processors != nullptr && processors->hasRestoredIdChanges())
    {
        // Assigning a ValueTree shares its data, so without this copy the remapping would rewrite
        // the caller's tree.
        storedList = tree.createCopy();
        ViewSet::remapStoredProcessorIds (storedList, [processors] (int id) { return processors->findRestoredProcessorId (id); });
    }

    for (const auto& stored : storedList)
    {
        if (! stored.hasType (workspaceTreeType))
            continue;

        // The random id drawn by the constructor is overwritten with the stored one, so references
        // by id still find the workspace.
        workspaces.add (new Workspace (owner))->restoreFromTree (stored);
    }

    listeners.call ([] (Listener& l) { l.workspacesReloaded(); });
    sendChangeMessage();
}

//==============================================================================
void WorkspaceManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (addNewWorkspaceCommand);
    commands.add (updateActiveWorkspaceCommand);

    for (int i = 0; i < numRecallCommands; ++i)
        commands.add (firstRecallCommand + i);
}

void WorkspaceManager::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    const juce::String category ("Workspaces");

    if (commandId == addNewWorkspaceCommand)
    {
        info.setInfo ("Add New Workspace", "Create a new workspace to save the current window layout", category, 0);
    }
    else if (commandId == updateActiveWorkspaceCommand)
    {
        info.setInfo ("Update Active Workspace", "Update the active workspace with the current window layout", category, 0);
    }
    else if (commandId >= firstRecallCommand && commandId < firstRecallCommand + numRecallCommands)
    {
        // Commands count from 0, names and keys from 1: the first command is "Recall Workspace 1"
        // on Alt+1. The modulo turns a 10 into Alt+0.
        const auto n = (int) (commandId - firstRecallCommand) + 1;
        info.setInfo ("Recall Workspace " + juce::String (n), "Recall the layout of workspace number " + juce::String (n), category, 0);
        info.addDefaultKeypress ('0' + (n % 10), juce::ModifierKeys::altModifier);
    }
}

bool WorkspaceManager::perform (const InvocationInfo& info)
{
    const auto commandId = info.commandID;

    if (commandId == addNewWorkspaceCommand)
    {
        addNewWorkspace();
        return true;
    }

    if (commandId == updateActiveWorkspaceCommand)
    {
        updateActiveWorkspace();
        return true;
    }

    if (commandId >= firstRecallCommand && commandId < firstRecallCommand + numRecallCommands)
    {
        // With fewer workspaces than recall commands the index can be out of range;
        // recallWorkspace then does nothing, and the command still counts as handled.
        recallWorkspace ((int) (commandId - firstRecallCommand));
        return true;
    }

    return false;
}
