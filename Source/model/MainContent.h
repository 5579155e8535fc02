#pragma once

#include "model/ViewSetBroadcaster.h"
#include "model/WorkspaceHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginContainer;
class ProcessorChain;
class VnControllable;

/** What the model asks of the main content and its plug-in windows, so that it never needs to
    know the views: the window layout (WorkspaceHost), the plug-in windows with the selection and
    the view sets, the window's state in a project, and the program's commands.

    The main content component implements it and attaches itself to the model root
    (DataModule::attachUi), which hands it out while one is attached (DataModule::getMainContent);
    a model without user interface has none, and whoever asks does without.

    Message thread only.
*/
class MainContent : public WorkspaceHost
{
public:
    ~MainContent() override = default;

    //==============================================================================
    /** The model is going: the views stop using it now. */
    virtual void detachFromModel() = 0;

    /** Takes input or not (off while a project loads or is emptied). */
    virtual void setContentEnabled (bool shouldBeEnabled) = 0;

    /** A chain moved to the new index: the chain views follow. */
    virtual void chainMoved (ProcessorChain* chain, int newIndex) = 0;

    /** Opens the plug-in's bus layout window. */
    virtual void showIOConfigurationWindow (PluginContainer& processor) = 0;

    //==============================================================================
    /** The window's state in the project tree: written on save, read back on load. */
    virtual void saveUiState (juce::ValueTree& projectTree) const = 0;
    virtual void loadUiState (const juce::ValueTree& projectTree) = 0;

    /** Closes what belongs to the old project before the model empties. */
    virtual void clearForNewProject() = 0;

    //==============================================================================
    /** The selection of processors (id 0: none). */
    virtual void selectProcessor (unsigned int processorId) = 0;
    virtual void deselectProcessor (unsigned int processorId) = 0;

    /** The plug-in windows, by processor id. */
    virtual bool isPluginWindowOpen (int processorId) const = 0;
    virtual void showPluginWindow (int processorId) = 0;
    virtual void hidePluginWindow (int processorId) = 0;
    virtual void centrePluginWindow (int processorId) = 0;
    virtual void updatePluginThumbnail (int processorId) = 0;

    //==============================================================================
    /** The view sets: recalled by index or id, their structure as the remote control lists it,
        their stored form in a project, and their changes with the current one's index. */
    virtual void recallViewSet (int index) = 0;
    virtual void recallViewSetById (int viewSetId) = 0;
    virtual juce::ValueTree getViewSetsStructure() const = 0;
    virtual void saveViewSets (juce::ValueTree& tree) const = 0;
    virtual void restoreViewSets (const juce::ValueTree& tree) = 0;
    virtual ViewSetBroadcaster& getViewSetEvents() = 0;

    /** Recalls the workspace with the id; nothing when none has it. */
    virtual void recallWorkspaceById (int workspaceId) = 0;

    //==============================================================================
    /** The program's commands: the target that performs them, and each one's entry in the
        command table (an id that is not in it leaves the info unchanged). */
    virtual juce::ApplicationCommandTarget& getCommandTarget() = 0;
    virtual void describeCommand (juce::CommandID commandId, juce::ApplicationCommandInfo& info) const = 0;

    /** The program's commands as a controllable of controller maps ("ProgramActions"). */
    virtual VnControllable* getProgramActions() const = 0;
};
