#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/plugins/ViewSet.h"

#include <set>

class DataModule;

/** The plug-in windows of the current view set and the processor selection that every view
    follows.

    It holds the selection set, which windows of the current view set are open, and the view-set
    structure.

    Message thread only.
*/
class PluginWindowManager final : public juce::ChangeBroadcaster
{
public:
    explicit PluginWindowManager (DataModule* dataModule);
    ~PluginWindowManager() override;

    //==============================================================================
    /** Selects only that processor; 0 deselects all. */
    void selectProcessor (unsigned int processorId);

    /** The selection set of processor ids (also a change broadcaster). */
    juce::SelectedItemSet<unsigned int>& getSelectionSet() noexcept   { return selection; }

    //==============================================================================
    /** Opens the processor's window in the current view set, selecting it when asked, and
        broadcasts a change. */
    void showWindow (int processorId, bool select);

    /** Closes the processor's window in the current view set and broadcasts a change. */
    void hideWindow (int processorId);

    bool isWindowOpen (int processorId) const;

    /** Opens the processor's window and centres it on the main window. */
    void centreWindow (int processorId);

    /** Asks for a new capture of the processor's open window as its plug-in image. There are no
        plug-in images yet: only the number of requests is counted. */
    void updateThumbnail (int processorId);
    int getNumThumbnailRequests() const noexcept   { return numThumbnailRequests; }

    /** Appends a view set with that name and returns it. */
    ViewSet* addViewSet (const juce::String& name);

    int getNumViewSets() const noexcept                 { return viewSets.size(); }

    /** Null out of range. */
    ViewSet* getViewSet (int index) const noexcept      { return viewSets[index]; }

    /** Makes the view set at that index (clamped to the list) current and broadcasts a
        change; nothing while there is none. */
    void recallViewSet (int index);

    /** Recalls the view set with that id; nothing when none has it. */
    void recallViewSetById (int viewSetId);

    /** The index of the current view set, or -1 when there is none. */
    int getCurrentViewSetIndex() const noexcept         { return currentViewSet; }

    /** "ViewSetsStructure" with one "ViewSet" child per view set. */
    juce::ValueTree getViewSetsStructure() const;

private:
    DataModule* dataModule = nullptr;
    juce::SelectedItemSet<unsigned int> selection;
    std::set<int> openWindows;
    int numThumbnailRequests = 0;
    juce::OwnedArray<ViewSet> viewSets;
    int currentViewSet = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindowManager)
};
