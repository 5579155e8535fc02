#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What the model may ask of the main content about the window layout, so that a global
    snapshot can capture and recall one without knowing the views. The main content component
    implements it; the model root hands it out while one is attached
    (DataModule::getWorkspaceHost), and where none is (a model without user interface) a
    snapshot keeps its stored layout as it was read.

    A layout travels as a stored workspace, the "Workspace" tree that the workspace list writes
    for each of its workspaces.

    Message thread only.
*/
class WorkspaceHost
{
public:
    virtual ~WorkspaceHost() = default;

    /** The stored tree read as a workspace and written back: what a workspace does not hold is
        dropped, what is missing reads as a workspace reads it. */
    virtual juce::ValueTree readWorkspaceTree (const juce::ValueTree& stored) = 0;

    /** The current layout, captured under the stored workspace's id and name (a new id when the
        stored tree has none). Parts the stored tree lacks are captured all the same. */
    virtual juce::ValueTree captureWorkspace (const juce::ValueTree& stored) = 0;

    /** Applies the stored layout: view mode, side panels, cue-list windows and, when asked, the
        view set with its plug-in windows. */
    virtual void recallWorkspace (const juce::ValueTree& stored, bool withViewSet) = 0;

    /** Only switches to the view set the stored layout names; nothing when none has its id. */
    virtual void recallWorkspaceViewSet (const juce::ValueTree& stored) = 0;
};
