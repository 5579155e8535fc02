#pragma once

#include <juce_data_structures/juce_data_structures.h>

class UiComponent;

/** One stored layout of the main window: the view mode of the main area, the dock layout of the
    side panels (places, order, roll-up states), the cue-list windows, and the view set that was
    current with its plug-in windows. Cues and the workspace commands know it by its id.

    Stored as a "Workspace" tree: "WorkspaceId" and "storedViewSetId" as 64-bit integers holding
    the 32 bits read as an unsigned number, "WorkspaceName", "ViewMode", then copies of the
    "DockablePanelLayout", "CueListWindows" and "storedViewSet" trees in that order.

    Message thread only (or with the message thread locked).
*/
class Workspace final
{
public:
    /** An empty workspace with a random id; the owner is the main content it captures from and
        recalls into (null for one that is only stored). */
    explicit Workspace (UiComponent* owner);
    ~Workspace();

    int getId() const noexcept                          { return workspaceId; }
    juce::String getName() const                        { return name; }
    void setName (const juce::String& newName)          { name = newName; }

    /** Writes the properties and appends copies of the three trees. */
    void saveToTree (juce::ValueTree& tree) const;

    /** Reads the four properties (missing ones read as 0 or empty) and takes a copy of each of
        the three children; a missing child leaves its tree invalid. */
    void restoreFromTree (const juce::ValueTree& tree);

    /** Captures the owner's current layout, replacing the previous capture. */
    void update();

    /** Applies the layout to the owner; with the view set, the stored view set is recalled with
        its windows first (see PluginWindowManager::recallStoredViewSet). */
    void recall (bool withViewSet);

    /** Only switches to the view set with the stored id; nothing when none has it. */
    void recallViewSet();

    int getStoredViewSetId() const noexcept             { return storedViewSetId; }
    int getViewMode() const noexcept                    { return viewMode; }
    const juce::ValueTree& getPanelLayout() const noexcept      { return panelLayout; }
    const juce::ValueTree& getCueListWindows() const noexcept   { return cueListWindows; }
    const juce::ValueTree& getStoredViewSet() const noexcept    { return storedViewSet; }

private:
    UiComponent* owner = nullptr;
    int workspaceId = 0;
    juce::String name;
    juce::ValueTree panelLayout, cueListWindows;
    int storedViewSetId = 0;
    int viewMode = 0;
    juce::ValueTree storedViewSet;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Workspace)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Workspace)
};
