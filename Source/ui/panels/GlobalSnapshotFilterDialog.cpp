/*
 * Wraps one filter editor in a window that is hidden, not destroyed, on closing, so the editor
 * keeps its state between showings. The window owns the editor; the member pointer merely borrows
 * it.
 */
#include "ui/panels/GlobalSnapshotFilterDialog.h"

#include "ui/panels/GlobalSnapshotFilterEditor.h"

GlobalSnapshotFilterDialog::GlobalSnapshotFilterDialog (DataModule* dataModule)
    : juce::DialogWindow ("Global Snapshot Filter", juce::Colour (0xff3b3b3b), true, false, 1.0f)
{
    setComponentID ("globalSnapshotFilterDialog");
    // The editor starts without a snapshot and stays disabled until its setSnapshot is given one.
    auto content = std::make_unique<GlobalSnapshotFilterEditor> (juce::WeakReference<GlobalSnapshot>(), dataModule);
    editor = content.get();
    setUsingNativeTitleBar (true);   // before the content, which the window is then sized around
    setContentOwned (content.release(), true);
}

GlobalSnapshotFilterDialog::~GlobalSnapshotFilterDialog() = default;

void GlobalSnapshotFilterDialog::showWindow()
{
    if (! isOnDesktop())
        addToDesktop();

    setVisible (true);
}

juce::Rectangle<int> GlobalSnapshotFilterDialog::placeBesideTree (juce::Point<int> dialogSize, juce::Rectangle<int> tree,
                                                                  int userAreaHeight)
{
    // For a dialog 450 wide and a tree at 300, x would be -150, so the tree's right edge is used.
    auto x = tree.getX() - dialogSize.x;

    if (x < 10)
        x = tree.getRight();

    auto y = tree.getY();

    // With a top of 400, a dialog 500 high and a user area of 800, the bottom would reach 900, so
    // y becomes 300.
    if (userAreaHeight < y + dialogSize.y)
        y = userAreaHeight - dialogSize.y;

    return { x, y, dialogSize.x, dialogSize.y };
}

void GlobalSnapshotFilterDialog::closeButtonPressed()
{
    setVisible (false);
}

void GlobalSnapshotFilterDialog::activeWindowStatusChanged()
{
    juce::DialogWindow::activeWindowStatusChanged();

    if (isVisible() && ! isActiveWindow())
        setVisible (false);
}
