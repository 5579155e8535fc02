#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"
#include "ui/cues/CueListComponent.h"

#include <memory>
#include <optional>
#include <vector>

class CueListWindowManager;

/** The live cue list (view mode 2): one cue list filling the main area. "Active Cue List:"
    chooses the list, the add button makes a new one. The choice is the window manager's
    selected live list id, so workspaces bring it back.

    The list box follows the cue-list manager and every list (added, deleted, renamed, armed)
    without showing the shown list again: its tree keeps its open groups and selection, also in
    Show Mode. Only a choice in the list box, the add button, a workspace recall and the deletion
    of the shown list change what is shown; a list id that names no list shows nothing (id 0).

    Message thread only.
*/
class LiveCueList final : public juce::Component,
                          private juce::ChangeListener,
                          private juce::ComboBox::Listener
{
public:
    LiveCueList (CueListWindowManager* windowManager, CueListManager* cueListManager, DataModule* dataModule,
                 juce::ApplicationCommandManager& commandManager);
    ~LiveCueList() override;

    /** Shows the list (null: nothing) and makes it the selected live list; the list shown
        already stays as it is. */
    void setCueList (CueList* list);
    void selectListById (int listUid);

    /** One item per cue list (its name, its uid), the shown list selected, without a change
        message. When the shown list was deleted the view shows none. */
    void refreshListCombo();

    CueListComponent& getCueListComponent() noexcept   { return cueUi; }
    juce::ComboBox& getListCombo() noexcept            { return comboList; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Listens to every list of the manager (for their names). */
    void followLists();

    using ListEvents = ScopedListener<CueList, juce::ChangeListener, juce::WeakReference<CueList>>;

    CueListWindowManager* windowManager = nullptr;
    CueListManager* cueListManager = nullptr;
    juce::ComboBox comboList { "comboList" };
    juce::Label label { "new label", "Active Cue List:" };
    CueListComponent cueUi;
    IconButton addButton { "Add", "Add new cue list" };
    std::vector<std::unique_ptr<ListEvents>> listEvents;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> cueListEvents, windowEvents;   // last: go first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveCueList)
};
