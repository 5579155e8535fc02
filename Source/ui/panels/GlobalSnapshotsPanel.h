#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "ui/panels/GlobalSnapshotTree.h"

class DataModule;

/** The "Global Snapshots" side panel: the snapshot tree with its folders, and one row of
    buttons to create, update, recall, rename and delete snapshots and to add a folder.
    Message thread only. */
class GlobalSnapshotsPanel final : public juce::Component,
                                   private juce::Button::Listener
{
public:
    /** Its create button runs the program's command; its update button reads the option
        "updateButtonUpdatesActiveSnapshot" from the settings store. Both outlive the panel. */
    GlobalSnapshotsPanel (DataModule* dataModule, juce::ApplicationCommandManager& commandManager, juce::PropertiesFile& settings);
    ~GlobalSnapshotsPanel() override;

    GlobalSnapshotTree& getSnapshotTree() noexcept   { return *tree; }

    /** The button with that component id ("createbutton", "updateButton", "recallButton",
        "renameButton", "deleteButton", "folderButton"); null for another id. */
    IconButton* getButton (const juce::String& componentId) const;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::PropertiesFile& settings;
    DataModule* dataModule = nullptr;
    std::unique_ptr<IconButton> createButton, updateButton, recallButton, renameButton, deleteButton, folderButton;
    std::unique_ptr<GlobalSnapshotTree> tree;
    LiquidButtonBar buttonBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotsPanel)
};
