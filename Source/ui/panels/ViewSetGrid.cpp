/*
 * Shows the view sets as buttons that can be clicked, right-clicked or dragged. Each button
 * carries the id of its set, so recalls and menu actions find the right set even if positions have
 * changed. A drop arrives in itemMoved(), which reorders the manager's sets and the button array
 * alike. Nothing here listens to the manager, so each action ends by refreshing the grid.
 */
#include "ui/panels/ViewSetGrid.h"

#include "services/ModalPrompts.h"
#include "ui/plugins/PluginWindowManager.h"

ViewSetGridButton::ViewSetGridButton (int setId, const juce::String& name, const juce::String& buttonText, const juce::String& tooltip)
    : FlatButton (name, buttonText, tooltip),
      viewSetId (setId)
{
}

// Drag events keep coming while the mouse moves, so a drag starts only if none is active. The
// empty image makes JUCE use a snapshot of the button, and false keeps the drag inside this
// window's components.
void ViewSetGridButton::mouseDrag (const juce::MouseEvent&)
{
    if (auto* container = dynamic_cast<juce::DragAndDropContainer*> (getParentComponent()))
        if (! container->isDragAndDropActive())
            container->startDragging (GridLayout::dragDescription, this, juce::ScaledImage(), false);
}

//==============================================================================
ViewSetGrid::ViewSetGrid (PluginWindowManager& manager)
    : windows (manager)
{
    setComponentID ("view-set-grid");
    setCellSize (96, 42);
    rebuildButtons();
}

ViewSetGrid::~ViewSetGrid() = default;

void ViewSetGrid::rebuildButtons()
{
    // All buttons are made anew, because a button's set id is const and cannot be given to another
    // set.
    removeAllChildren();
    gridButtons.clear();

    for (int i = 0; i < windows.getNumViewSets(); ++i)
    {
        auto* set = windows.getViewSet (i);
        auto* button = gridButtons.add (new ViewSetGridButton (set->getId(), "button", {}, "Recall View Set, right click for options"));
        addAndMakeVisible (button);
        button->setComponentID ("view-set-grid-button-" + juce::String (i));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff379bc0));
        button->addListener (this);
        // Brings right clicks on the button to mouseUp() of the grid.
        button->addMouseListener (this, false);
        button->setButtonText (set->getName());
        button->setCornerText (juce::String (i + 1));
    }

    resized();
    updateButtons();
}

void ViewSetGrid::updateButtons()
{
    for (int i = 0; i < windows.getNumViewSets() && i < gridButtons.size(); ++i)
    {
        gridButtons[i]->setButtonText (windows.getViewSet (i)->getName());
        // After a drag the buttons change places: their corners show positions again.
        gridButtons[i]->setCornerText (juce::String (i + 1));
        gridButtons[i]->setToggleState (false, juce::dontSendNotification);
    }

    // Null when there is no valid current index, which leaves all buttons unlit.
    if (auto* button = gridButtons[windows.getCurrentViewSetIndex()])
        button->setToggleState (true, juce::dontSendNotification);
}

void ViewSetGrid::buttonClicked (juce::Button* button)
{
    if (auto* gridButton = dynamic_cast<ViewSetGridButton*> (button))
    {
        windows.recallViewSetById (gridButton->getViewSetId());
        updateButtons();
    }
}

void ViewSetGrid::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    auto* button = dynamic_cast<ViewSetGridButton*> (e.eventComponent);
    if (button == nullptr || ! gridButtons.contains (button))
        return;

    ViewSet* viewSet = nullptr;
    // Looks the set up by id; if no set has it any more, viewSet stays null and no menu opens.
    for (int i = 0; i < windows.getNumViewSets(); ++i)
        if (windows.getViewSet (i)->getId() == button->getViewSetId())
            viewSet = windows.getViewSet (i);

    if (viewSet == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Rename View Set");
    menu.addItem (2, "Clone View Set");
    menu.addItem (3, "Delete View Set");

    switch (ModalPrompts::showPopupMenu ({ this, viewSet }, menu, juce::PopupMenu::Options().withTargetComponent (button)))
    {
        case 1:
        {
            auto name = viewSet->getName();
            if (ModalPrompts::runNameBox ({ this, viewSet }, "Rename View Set", "View Set Name:", name))
            {
                windows.renameViewSet (viewSet, name);
                updateButtons();
            }
            break;
        }

        case 2:
            windows.duplicateViewSet (viewSet);
            // This deletes the button on which the menu was opened, so it must not be used
            // afterwards. The rebuild also refreshes the lit state.
            rebuildButtons();
            break;

        case 3:
            windows.removeViewSet (viewSet);
            rebuildButtons();
            break;

        default:
            break;
    }
}

void ViewSetGrid::itemMoved (int from, int to)
{
    if (auto* viewSet = windows.getViewSet (from))
    {
        windows.moveViewSet (viewSet, to);

        // The buttons are moved, not rebuilt, so the dragged one stays alive and keeps its id. A
        // target outside the array becomes -1, which OwnedArray::move() takes as the end: with
        // three buttons, a move from 0 to 3 puts the first one last.
        if (from != to)
            gridButtons.move (from, juce::isPositiveAndBelow (to, gridButtons.size()) ? to : -1);
    }

    updateButtons();
}
