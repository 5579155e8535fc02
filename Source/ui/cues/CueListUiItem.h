#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"

#include <memory>
#include <optional>

class Cue;
class CueListUi;

/** A row of the cue tree: one cue (held weakly, listened to), drawn by its row component. A
    group's row keeps one sub-item per child cue and rebuilds them when the children differ from
    its sub-items in number or order (a move in another view of the list); the tree's openness
    state, keyed by cue uids, keeps open groups and the selection through every rebuild. The row
    also decides what may be dropped on it and into which group and at which index it lands; the
    group then inserts, moves or copies by its own rules (CueGroup::insertNewCue, moveCues).

    Message thread only.
*/
class CueListUiItem final : public juce::TreeViewItem,
                            private juce::ChangeListener
{
public:
    /** The row component: number and name (groups) or kind icon and name (actions), trigger
        marks, the pre-wait, duration and post-wait columns with their progress, the state
        colours, and the buttons that open the drop-down time editors. */
    class CueListUiItemContent final : public juce::Component,
                                       private juce::Button::Listener
    {
    public:
        explicit CueListUiItemContent (CueListUiItem& item);
        ~CueListUiItemContent() override;

        /** The row's buttons ("preWaitButton", "postWaitButton", "fadeButton"); null when the row
            has none of that kind. */
        IconButton* getPreWaitButton() const noexcept    { return preWaitButton.get(); }
        IconButton* getPostWaitButton() const noexcept   { return postWaitButton.get(); }
        IconButton* getFadeButton() const noexcept       { return fadeButton.get(); }

        /** The background colour of the cue's state: normal, current, running or next. */
        static juce::Colour getStateColour (Cue& cue);

        /** The row answers the test port as "cue-row-" and its cue's name, kept in step with the
            name (a cue may be renamed by its own edits: an audio cue takes its file's name). */
        void updateComponentId();

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void buttonClicked (juce::Button*) override;

        juce::WeakReference<CueListUiItem> item;
        std::unique_ptr<IconButton> preWaitButton, postWaitButton, fadeButton;
        std::unique_ptr<juce::Drawable> kindIcon, openMark, closedMark, midiMark, oscMark, timecodeMark;
        juce::Rectangle<int> numberArea, nameArea, preWaitArea, durationArea, postWaitArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUiItemContent)
    };

    explicit CueListUiItem (Cue* cue);
    ~CueListUiItem() override;

    /** Shows another cue (rebuilding the sub-items). */
    void setCue (Cue* cue);
    Cue* getCue() const noexcept;

    /** One sub-item per child of a group, in order; open groups and selection are kept. */
    void rebuildChildren();

    /** Whether the sub-items are the group's children in the group's order (always for an
        action). */
    bool subItemsMatchChildren() const;

    /** Inserts a new cue into this group, or into this action's group, at the index
        (CueGroup::insertNewCue: an action at list level goes into a new group made there).
        Returns the inserted cue (null for a null cue or a row without a cue). */
    Cue* insertNewCue (std::unique_ptr<Cue> newCue, int insertIndex);

    /** A plug-in snapshot cue or a global snapshot cue made from a snapshot row, with the row's
        target when the source is such a row; other descriptions make nothing. */
    Cue* insertSnapshotCue (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex);

    /** The item of the cue in this item or below it (depth first, this item first), or null. */
    CueListUiItem* findItemForCue (const Cue* cue);

    /** Repaints the rows whose cues ask for it or whose action progress runs, here and below. */
    void refreshRunState();

    /** The tree that shows the row, or null. */
    CueListUi* getCueListUi() const;

    //==============================================================================
    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool) override   {}
    juce::var getDragSourceDescription() override   { return "CueListItem"; }
    bool isInterestedInFileDrag (const juce::StringArray&) override   { return true; }
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showRowMenu();
    static void renameCue (const juce::WeakReference<Cue>& cue);

    juce::WeakReference<Cue> cue;
    juce::Component::SafePointer<CueListUiItemContent> content;   // the tree's row component, while it shows one
    std::optional<ScopedListener<Cue, juce::ChangeListener, juce::WeakReference<Cue>>> cueEvents;   // last: goes first

    JUCE_DECLARE_WEAK_REFERENCEABLE (CueListUiItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUiItem)
};
