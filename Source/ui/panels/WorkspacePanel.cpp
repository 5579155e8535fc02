/*
 * Lists the workspaces of the manager and passes the user's requests on to it. The list box pulls
 * its rows through getNumRows() and refreshComponentForRow(), where a row number is the index of a
 * workspace. Recall, rename and delete act on the selected row, while create and update are bound
 * to commands. The manager's change messages renew the rows and the label of the active workspace.
 */
#include "ui/panels/WorkspacePanel.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "services/ModalPrompts.h"
#include "app/WorkspaceManager.h"

namespace
{
    void setWorkspaceButtonImage (IconButton& button, const char* image)
    {
        // A picture drawn in black (rename) takes the button's text colour on the dark bar.
        const auto drawable = createEmbeddedDrawable (image, button.getTextColour());
        // The drawable is freed at the end of this function, so the button gets a pointer that is
        // valid only during the call.
        button.setImages (drawable.get(), nullptr, nullptr);
        button.setComponentID (button.getName());
    }
}

juce::String WorkspacePanel::WorkspaceListItem::getText()
{
    // An item without a workspace still has a text to show.
    return workspace != nullptr ? workspace->getName() : juce::String ("null");
}

WorkspacePanel::WorkspacePanel (DataModule* root, WorkspaceManager& workspaces, juce::ApplicationCommandManager& commandManager)
    : PropertiesPanelBase (root, commandManager), manager (workspaces),
      workspaceEvents (workspaces, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("workspace-panel");

    list.setComponentID ("workspaceList");
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    activeLabel.setComponentID ("labelActive");
    activeLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    activeLabel.setJustificationType (juce::Justification::centredLeft);
    activeLabel.setEditable (false, false, false);
    activeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe9e9e9));
    addAndMakeVisible (activeLabel);

    setWorkspaceButtonImage (createButton, "PlusSymbolGreen_svg");
    setWorkspaceButtonImage (updateButton, "UpdateIcon_svg");
    setWorkspaceButtonImage (recallButton, "RecallIcon_svg");
    setWorkspaceButtonImage (renameButton, "RenameIcon_svg");
    setWorkspaceButtonImage (deleteButton, "DeleteIcon_svg");

    createButton.setCommandToTrigger (&commandManager, WorkspaceManager::addNewWorkspaceCommand, true);
    updateButton.setCommandToTrigger (&commandManager, WorkspaceManager::updateActiveWorkspaceCommand, true);

    buttonBar.setComponentID ("buttonBar");
    buttonBar.setName ("buttonBar");

    // All five buttons report to buttonClicked(), but the clicks of create and update match no
    // branch there, so their commands do not run twice.
    for (auto* button : { &createButton, &updateButton, &recallButton, &renameButton, &deleteButton })
    {
        button->addListener (this);
        buttonBar.addAndMakeVisible (button);
    }

    addAndMakeVisible (buttonBar);

    setSize (300, 300);
}

WorkspacePanel::~WorkspacePanel() = default;

void WorkspacePanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 300 by 300 the list ends at y = 252, the label takes 253 to 268 and the buttons 269 to
    // 298.
    list.setBounds (2, 2, w - 4, h - 50);
    activeLabel.setBounds (0, h - 47, w - 6, 15);
    buttonBar.setBounds (2, h - 31, w - 4, 29);
}

int WorkspacePanel::getNumRows()
{
    return manager.getNumWorkspaces();
}

// The list box hands over its old row component, and this method must either return it or delete
// it. What it returns belongs to the list box again.
juce::Component* WorkspacePanel::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    // The list box can ask for rows past the end, to fill its visible area; these get no
    // component.
    if (row >= manager.getNumWorkspaces())
    {
        delete existing;
        return nullptr;
    }

    // The cast gives null both for a missing component and for one of another type; deleting a
    // null pointer is harmless, so one branch handles both.
    auto* item = dynamic_cast<WorkspaceListItem*> (existing);

    if (item != nullptr)
        item->setWorkspace (nullptr);
    else
    {
        delete existing;
        item = new WorkspaceListItem (list);
    }

    auto* workspace = manager.getWorkspace (row);
    item->setWorkspace (workspace);
    item->setSelected (selected);
    item->setRow (row);
    // The null test matters when no workspace is active: two null pointers would compare equal and
    // mark an empty row as active.
    item->setActive (workspace != nullptr && workspace == manager.getActiveWorkspace());
    item->repaint();
    return item;
}

void WorkspacePanel::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (3, "Update");
    menu.addItem (1, "Rename");
    menu.addItem (2, "Delete");

    const auto chosen = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withMousePosition());

    // Zero means that the menu was closed without a choice.
    if (chosen == 0)
        return;

    // The selection is read after the menu has closed, so the action applies to the row selected
    // at that moment.
    const auto row = list.getSelectedRow();

    switch (chosen)
    {
        case 1: manager.renameWorkspace (row, {}); break;
        case 2: manager.removeWorkspace (row, true); break;
        case 3: manager.updateWorkspace (row); break;
        default: break;
    }
}

void WorkspacePanel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    manager.recallWorkspace (list.getSelectedRow());
}

void WorkspacePanel::buttonClicked (juce::Button* button)
{
    // This is -1 when no row is selected, and the manager receives it as it is.
    const auto row = list.getSelectedRow();

    if (button == &deleteButton)
        manager.removeWorkspace (row, true);
    else if (button == &recallButton)
        manager.recallWorkspace (row);
    else if (button == &renameButton)
        manager.renameWorkspace (row, {});
}

void WorkspacePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Makes the list box count its rows again and refresh the visible ones through
    // refreshComponentForRow(), which also renews their active marks.
    list.updateContent();
    list.repaint();

    if (auto* active = manager.getActiveWorkspace())
        activeLabel.setText ("Active: " + active->getName(), juce::dontSendNotification);
    else
        activeLabel.setText ("No Active Workspace", juce::dontSendNotification);
}
