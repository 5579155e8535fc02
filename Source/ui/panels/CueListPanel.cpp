/*
 * Shows the manager's cue lists as rows and turns clicks into calls on the manager and the window
 * manager. The row number is the link between them: row n stands for cue list n. Changes come back
 * as the manager's change messages, on which the list box counts and paints its rows again. Either
 * manager may be null; the panel is then built all the same and the actions that need the missing
 * one do nothing.
 */
#include "ui/panels/CueListPanel.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "services/ListRowPainting.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "ui/cues/CueListWindowManager.h"

CueListPanel::CueListPanel (DataModule* root, CueListManager* cueLists, CueListWindowManager* windows, juce::ApplicationCommandManager& commandManager)
    : PropertiesPanelBase (root, commandManager), cueListManager (cueLists), windowManager (windows)
{
    const std::pair<IconButton*, const char*> buttons[] { { &addButton, "PlusSymbolGreen_svg" },
                                                          { &renameButton, "RenameIcon_svg" },
                                                          { &deleteButton, "DeleteIcon_svg" } };
    for (auto [button, image] : buttons)
    {
        const auto drawable = createEmbeddedDrawable (image, button->getTextColour());
        button->setImages (drawable.get(), nullptr, nullptr);
        button->setComponentID ("cue-list-" + button->getName());
        button->addListener (this);
        buttonBar.addAndMakeVisible (button);
    }

    buttonBar.setName ("buttonBar");
    buttonBar.setComponentID ("buttonBar");
    addAndMakeVisible (buttonBar);

    listBox.setName ("cueListBox");
    listBox.setComponentID ("cueListBox");
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    // Without a manager the optional stays empty. The cast has to be made inside this class,
    // because ChangeListener is a private base and emplace could not convert to it.
    if (cueListManager != nullptr)
        cueListEvents.emplace (*cueListManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                               &juce::ChangeBroadcaster::removeChangeListener);

    setSize (200, 200);
}

CueListPanel::~CueListPanel()
{
    // The panel is the list box's model, and listBox is destroyed after this body has run, so it
    // must let go of the panel first.
    listBox.setModel (nullptr);
}

void CueListPanel::resized()
{
    // At a height of 200 the list covers 2 to 168 and the buttons 169 to 198, which leaves one
    // pixel between them and two below.
    buttonBar.setBounds (2, getHeight() - 31, getWidth() - 4, 29);
    listBox.setBounds (2, 2, getWidth() - 4, getHeight() - 34);
}

int CueListPanel::getNumRows()
{
    return cueListManager != nullptr ? cueListManager->getNumCueLists() : 0;
}

void CueListPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row for which the manager gives no list is still painted, with "*error*" as its text.
    const auto* list = cueListManager != nullptr ? cueListManager->getCueList (row) : nullptr;
    paintListRow (list != nullptr ? list->getName() : juce::String ("*error*"), row, g, width, height, selected,
                  juce::Colours::transparentBlack, juce::Colours::transparentBlack, 3);
}

void CueListPanel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (cueListManager == nullptr || windowManager == nullptr)
        return;

    // The list is taken from the selection, not from the row passed in.
    if (auto* list = cueListManager->getCueList (listBox.getSelectedRow()))
        windowManager->showWindow (list);
}

void CueListPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // updateContent asks getNumRows again; the repaint covers changes that keep the count, such as
    // a new name.
    listBox.updateContent();
    listBox.repaint();
}

void CueListPanel::buttonClicked (juce::Button* button)
{
    if (cueListManager == nullptr)
        return;

    const auto row = listBox.getSelectedRow();

    if (button == &addButton)
    {
        // The new list's window opens at once, while its row waits for the manager's change
        // message.
        if (auto* list = cueListManager->addCueList(); list != nullptr && windowManager != nullptr)
            windowManager->showWindow (list);
    }
    else if (button == &renameButton)
    {
        // The rename asks for the name, and the panel may go while it asks.
        const ModalPrompts::Watched panel (this);
        cueListManager->renameCueList (row);

        // The row number is a local copy and outlives the panel, but listBox is a member and may
        // be used only after this test.
        if (! panel.isGone())
            listBox.repaintRow (row);
    }
    else if (button == &deleteButton)
    {
        cueListManager->deleteCueList (row, true);
    }
}
