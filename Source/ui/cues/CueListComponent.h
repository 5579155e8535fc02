#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"

#include <optional>

class CueList;
class CueListManager;
class DataModule;

/** One cue list as rows of its cues (number and name), the next cue marked in blue.

    The list is held by its uid and found in the cue-list manager on every use, so a deleted list
    simply shows nothing. It follows the manager's change messages and, on a 150 ms timer, the
    list's next cue.

    Message thread only.
*/
class CueListComponent final : public juce::Component,
                               private juce::ListBoxModel,
                               private juce::ChangeListener,
                               private juce::Timer
{
public:
    CueListComponent (CueListManager* cueListManager, DataModule* dataModule);
    ~CueListComponent() override;

    /** Shows the list (null shows nothing). */
    void setCueList (CueList* list);

    /** The shown list; null when none is shown or it was deleted. */
    CueList* getCueList() const;

    /** The texts of the rows: the cue number, a space and the cue name. */
    juce::StringArray getRowTexts() const;

    /** The row of the list's next cue, -1 when there is none. */
    int getNextCueRow() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    CueListManager* cueListManager = nullptr;
    DataModule* dataModule = nullptr;
    int listUid = 0;
    int shownNextRow = -1;
    juce::ListBox rows;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> cueListEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListComponent)
};
