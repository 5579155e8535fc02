#pragma once

#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "services/ScopedListener.h"
#include "ui/panels/PropertiesPanelBase.h"

#include <optional>

class CueListManager;
class CueListWindowManager;

/** The "Cue Lists" side panel: every cue list of the project, with buttons to add, rename and
    delete lists; a double click opens a list's own window. The rows follow the cue-list
    manager's change messages. Message thread only. */
class CueListPanel final : public PropertiesPanelBase,
                           private juce::ListBoxModel,
                           private juce::ChangeListener,
                           private juce::Button::Listener
{
public:
    CueListPanel (DataModule* dataModule, CueListManager* cueLists, CueListWindowManager* windows, juce::ApplicationCommandManager& commandManager);
    ~CueListPanel() override;

    juce::ListBox& getListBox() noexcept   { return listBox; }

    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    CueListManager* cueListManager = nullptr;
    CueListWindowManager* windowManager = nullptr;
    IconButton addButton { "createbutton", "Add new cue list" };
    IconButton renameButton { "renameButton", "Rename the selected cue list" };
    IconButton deleteButton { "deleteButton", "Delete the selected cue list" };
    LiquidButtonBar buttonBar;
    juce::ListBox listBox { "ListBox" };

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> cueListEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListPanel)
};
