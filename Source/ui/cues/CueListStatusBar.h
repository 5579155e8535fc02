#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CueListManager;
class CueListUi;
class DataModule;

/** The bar along the bottom of a cue-list component, in its least form: "Go Next" (GO on the
    list the tree shows). The list-wide switches come with the full bar. Message thread only. */
class CueListStatusBar final : public juce::Component,
                               public juce::ChangeListener
{
public:
    CueListStatusBar (CueListUi& tree, CueListManager* cueListManager, DataModule* dataModule);
    ~CueListStatusBar() override;

    /** Follows the tree's list (enables GO while a list is shown). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    CueListUi& tree;
    juce::TextButton goButton { "goButton" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListStatusBar)
};
