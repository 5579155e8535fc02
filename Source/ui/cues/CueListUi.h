#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueSelectionListener.h"

#include <memory>
#include <optional>

class Cue;
class CueList;

/** One cue list as a tree: every cue is a row, groups open and close, running cues show their
    progress, the next and the last fired cue are coloured. Cues are created by drops (toolbar
    items, audio files, snapshot rows), moved and copied by dragging rows (Ctrl copies), renamed,
    deleted, fired (double click) and made next (row menu); Delete (or Ctrl+Backspace) deletes
    the selection. Every question goes through ModalPrompts.

    The tree keeps no copy of the cues: each row holds its cue weakly and listens to it. Run state
    is polled: every 150 ms the rows whose cues ask for a repaint are repainted, and when the
    list's next cue moved the tree scrolls it into view without changing the selection (every
    view of one list does, each keeping its own count of the moves it followed).

    Message thread only.
*/
class CueListUi : public juce::TreeView,
                  private juce::ChangeListener,
                  private juce::Timer,
                  private juce::KeyListener
{
public:
    CueListUi();
    ~CueListUi() override;

    /** Asks ("Do you want to delete the selected cues?", Yes / No) and deletes the top-most
        selected cues; nothing when no row is selected. */
    virtual void deleteSelectedCues();

    /** Shows a list (null: none, the tree is empty and disabled). */
    void setCueList (CueList* list);
    CueList* getCueList() const noexcept;

    /** Creates the root row for the list, or points it at the list again (refresh); with no
        list the root row goes. Restarts the 150 ms poll. */
    void rebuild (bool refresh);

    void go();
    void setNextCue (Cue* cue);
    void fireCue (Cue* cue);
    void scrollToCue (Cue* cue);

    /** The selected cues in tree order, without those inside another selected cue. */
    juce::Array<Cue*> getSelectedCues() const;

    /** Opens or closes the rows directly below the root; nested groups keep their state. */
    void expandAll();
    void contractAll();

    /** Show Mode: group rows 63 pixels high, all closed, without open marks. */
    void setShowMode (bool shouldBeInShowMode);
    bool isShowMode() const noexcept   { return showMode; }

    void addCueSelectionListener (CueSelectionListener* listener);
    void removeCueSelectionListener (CueSelectionListener* listener);
    void notifySelectionListeners();

    CueListUiItem* getRootCueItem() const noexcept   { return rootItem.get(); }

    /** The row of the cue, or null. */
    CueListUiItem* findItemForCue (const Cue* cue) const;

    void paint (juce::Graphics&) override;
    using juce::TreeView::keyPressed;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    bool showMode = false;
    juce::uint32 followedNextCueMoves = 0;   // the list's count of next-cue moves this view has followed
    juce::ListenerList<CueSelectionListener> selectionListeners;
    juce::WeakReference<CueList> cueList;
    std::unique_ptr<CueListUiItem> rootItem;
    std::optional<ScopedListener<CueList, juce::ChangeListener, juce::WeakReference<CueList>>> listEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUi)
};
