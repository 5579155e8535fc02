#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CueList;
class DataModule;

/** The settings of one cue list and those shared by all lists, shown in a call-out from the
    list's status bar; in its least form an empty panel of its final size. It holds its list
    weakly. Message thread only. */
class CueListSettingsWindow final : public juce::Component
{
public:
    CueListSettingsWindow (CueList& listToEdit, DataModule& root);
    ~CueListSettingsWindow() override;

    /** The edited list while it exists, else null. */
    CueList* getCueList() const;

private:
    juce::WeakReference<CueList> cueList;
    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListSettingsWindow)
};
