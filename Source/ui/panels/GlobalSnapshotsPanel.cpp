/*
 * Builds the side panel's snapshot tree and button row, and turns button clicks into calls on the
 * tree or the model. One table in the constructor drives the creation of all six buttons, and the
 * names in it become the component ids that getButton looks up. Create goes through the command
 * manager; the other five come back to buttonClicked, where delete, rename, recall and folder are
 * passed on to the tree. Update alone chooses its target from a setting.
 */
#include "ui/panels/GlobalSnapshotsPanel.h"

#include "BinaryData.h"
#include "app/CommandTable.h"
#include "services/SettingsKeys.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

GlobalSnapshotsPanel::GlobalSnapshotsPanel (DataModule* model, juce::ApplicationCommandManager& commandManager,
                                            juce::PropertiesFile& settingsStore)
    : settings (settingsStore), dataModule (model)
{
    tree = std::make_unique<GlobalSnapshotTree> (model);
    tree->setName ("snapshotTree");
    tree->setComponentID ("snapshotTree");
    addAndMakeVisible (*tree);

    buttonBar.setName ("buttonBar");
    buttonBar.setComponentID ("buttonBar");
    addAndMakeVisible (buttonBar);

    struct Kind
    {
        // A reference to the member pointer, so filling in a row's button in the loop below sets
        // the panel's own member.
        std::unique_ptr<IconButton>& button;
        const char* name;
        juce::String tooltip;
        const char* image;
        int imageSize;
    };

    const Kind kinds[] = {
        { createButton, "createbutton", {}, BinaryData::PlusSymbolGreen_svg, BinaryData::PlusSymbolGreen_svgSize },
        { updateButton, "updateButton", "Update the active snapshot. \nThis will update the snapshot that was last recalled",
          BinaryData::UpdateIcon_svg, BinaryData::UpdateIcon_svgSize },
        { recallButton, "recallButton", "Recall the snapshot selected in the list", BinaryData::RecallIcon_svg, BinaryData::RecallIcon_svgSize },
        { renameButton, "renameButton", "Rename the selected snapshot", BinaryData::RenameIcon_svg, BinaryData::RenameIcon_svgSize },
        { deleteButton, "deleteButton", "Delete the selected snapshot", BinaryData::DeleteIcon_svg, BinaryData::DeleteIcon_svgSize },
        { folderButton, "folderButton", "Add folder", BinaryData::Folder_svg, BinaryData::Folder_svgSize }
    };

    for (const auto& kind : kinds)
    {
        kind.button = std::make_unique<IconButton> (kind.name, kind.tooltip);
        kind.button->setComponentID (kind.name);

        // A picture drawn in black (rename) takes the button's text colour on the dark bar.
        if (auto image = juce::Drawable::createFromImageData (kind.image, (size_t) kind.imageSize))
        {
            image->replaceColour (juce::Colours::black, kind.button->getTextColour());
            kind.button->setImages (image.get(), nullptr, nullptr);
        }

        buttonBar.addAndMakeVisible (*kind.button);

        // The create button gets no listener because its click already triggers the command;
        // buttonClicked has no branch for it.
        if (kind.button != createButton)
            kind.button->addListener (this);
    }

    // Creating is the program's command: its tooltip names the command and its keys.
    createButton->setCommandToTrigger (&commandManager, CommandIDs::addGlobalSnapshot, true);

    // Calls resized() at once, which dereferences the tree, so this has to stay after the tree's
    // creation.
    setSize (200, 200);
}

GlobalSnapshotsPanel::~GlobalSnapshotsPanel()
{
    for (auto* button : { updateButton.get(), recallButton.get(), renameButton.get(), deleteButton.get(), folderButton.get() })
        button->removeListener (this);
}

// The comparison is case-sensitive, and "createbutton" is the one id written without a capital B.
IconButton* GlobalSnapshotsPanel::getButton (const juce::String& componentId) const
{
    for (auto* button : { createButton.get(), updateButton.get(), recallButton.get(), renameButton.get(), deleteButton.get(), folderButton.get() })
        if (button->getComponentID() == componentId)
            return button;

    return nullptr;
}

void GlobalSnapshotsPanel::resized()
{
    // At the initial 200 x 200 the tree covers y 2 to 168 and the bar y 169 to 198, which leaves
    // one pixel between them and two below the bar.
    tree->setBounds (2, 2, getWidth() - 4, getHeight() - 34);
    buttonBar.setBounds (2, getHeight() - 31, getWidth() - 4, 29);
}

void GlobalSnapshotsPanel::buttonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
    {
        tree->deleteSelectedSnapshots();
    }
    else if (button == renameButton.get())
    {
        tree->renameSelectedSnapshot();
    }
    else if (button == recallButton.get())
    {
        tree->recallSelectedSnapshot();
    }
    else if (button == updateButton.get())
    {
        // Read at each click, so a changed option applies to the next click without rebuilding the
        // panel. A missing entry counts as true, which updates the active snapshot whatever is
        // selected in the tree. Without a model that branch does nothing.
        const auto updatesActive = settings.getBoolValue (SettingsKeys::updateButtonUpdatesActiveSnapshot, true);

        if (! updatesActive)
            tree->updateSelectedSnapshot();
        else if (auto* snapshots = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr)
            snapshots->updateActiveSnapshot();
    }
    else if (button == folderButton.get())
    {
        tree->newFolder ({});
    }
}
