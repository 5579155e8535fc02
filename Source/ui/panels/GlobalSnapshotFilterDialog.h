#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class GlobalSnapshotFilterEditor;

/** The window "Global Snapshot Filter" holding the one filter editor of the global snapshots
    tree. Built once and only shown and hidden: Escape, the close button or activating another
    window hide it. Message thread only. */
class GlobalSnapshotFilterDialog final : public juce::DialogWindow
{
public:
    explicit GlobalSnapshotFilterDialog (DataModule* dataModule);
    ~GlobalSnapshotFilterDialog() override;

    GlobalSnapshotFilterEditor& getEditor() const noexcept   { return *editor; }

    /** Puts the window on the desktop (the first time) and makes it visible. The window is
        built off the desktop, so that building it needs no display. */
    void showWindow();

    /** Where the dialog of that size goes beside the tree: left of it, or right of it when
        that would leave fewer than 10 pixels at the screen's left; its top at the tree's
        top, raised so that its bottom stays within the user area's height. */
    static juce::Rectangle<int> placeBesideTree (juce::Point<int> dialogSize, juce::Rectangle<int> treeScreenBounds,
                                                 int userAreaHeight);

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;

private:
    GlobalSnapshotFilterEditor* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotFilterDialog)
};
