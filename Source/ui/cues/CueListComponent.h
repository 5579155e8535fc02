#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "ui/cues/CueEditorArea.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CuelistToolbar.h"

#include <memory>
#include <optional>

class CueList;
class CueListManager;
class DataModule;

/** The working view of one cue list: the cue-kind toolbar along the top, the tree of cues, a
    resizer bar, the editor area of the selected cue and the status bar along the bottom. It is
    the content of every floating cue-list window and the body of the live cue list, and the
    drag container of the drags that start in it (toolbar items, tree rows).

    It holds its list weakly and listens to it: a window it sits in is titled after the list,
    and the list's Show Mode hides toolbar, resizer and editor area (the tree then reaches from
    the top to the status bar). It also listens to the cue-list manager, so a deleted list
    empties the tree at once. The tree's openness (open groups, selection, scroll position) is
    kept in the list's window state as "CueListOpennessState".

    Message thread only.
*/
class CueListComponent final : public juce::Component,
                               public juce::DragAndDropContainer,
                               public juce::ChangeListener
{
public:
    /** The status bar's "Stop All" runs its command on the command manager. */
    CueListComponent (CueListManager* cueListManager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~CueListComponent() override;

    /** Shows the list (null shows nothing), with no row selected and so no editor. */
    void setCueList (CueList* list);

    /** The shown list; null when none is shown or it was deleted. */
    CueList* getCueList() const;

    /** Reads "CueListOpennessState" of the window-state tree into the tree: open groups,
        selection and scroll position; the editor area then shows the first selected cue.
        Missing or unreadable text changes nothing. */
    void restoreOpennessState (const juce::ValueTree& windowState);

    /** Writes the tree's openness (with the scroll position) into "CueListOpennessState";
        nothing while no list is shown. */
    void saveOpennessState (juce::ValueTree& windowState);

    /** The texts of the top-level rows: the cue number, a space and the cue name. */
    juce::StringArray getRowTexts() const;

    CueListUi& getTree() noexcept                 { return *tree; }
    CuelistToolbar& getToolbar() noexcept         { return *toolbar; }
    CueEditorArea& getEditorArea() noexcept       { return *editorArea; }
    CueListStatusBar& getStatusBar() noexcept     { return *statusBar; }
    juce::Component& getResizerBar() noexcept     { return *resizerBar; }

    /** The shown list broadcast (or a direct refresh): the window title and Show Mode follow. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void cueListManagerChanged();

    CueListManager* cueListManager = nullptr;
    juce::WeakReference<CueList> cueList;
    juce::StretchableLayoutManager layout;
    std::unique_ptr<juce::StretchableLayoutResizerBar> resizerBar;
    bool showMode = false;
    std::unique_ptr<CuelistToolbar> toolbar;
    std::unique_ptr<CueEditorArea> editorArea;
    std::unique_ptr<CueListUi> tree;
    std::unique_ptr<CueListStatusBar> statusBar;

    /** Tells the component when the manager deletes (or adds, renames) a list. */
    struct ManagerWatch final : public juce::ChangeListener
    {
        explicit ManagerWatch (CueListComponent& o) : owner (o) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { owner.cueListManagerChanged(); }
        CueListComponent& owner;
    };

    ManagerWatch managerWatch { *this };
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> managerEvents;
    std::optional<ScopedListener<CueList, juce::ChangeListener, juce::WeakReference<CueList>>> listEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListComponent)
};
