#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"

#include <optional>

class CueList;
class CueListManager;
class CueListUi;
class DataModule;

/** The bar along the bottom of a cue-list component, with what stays available in Show Mode:
    "Go Next" (GO on the list the tree shows), "Stop All" (the command, of the command manager it
    is given, that stops every running cue and audio cue), the Edit/Show Mode switch, "Armed"
    (the list is the cue-list manager's selected list, the one "Fire Next Cue" fires) and the cog
    that opens the list's settings in a call-out.

    It keeps no list of its own: every click asks the tree, and without a shown list GO, the
    mode switch and the cog do nothing and "Armed" shows off. Its switches show the model's state
    only (they never toggle themselves): the manager's broadcasts and the component's refreshes
    set them. Message thread only. */
class CueListStatusBar final : public juce::Component,
                               public juce::ChangeListener,
                               public juce::Button::Listener
{
public:
    CueListStatusBar (CueListUi& tree, CueListManager* cueListManager, DataModule* dataModule,
                      juce::ApplicationCommandManager& commandManager);
    ~CueListStatusBar() override;

    /** Reads "Armed" and Show Mode for the tree's list. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getGoButton() noexcept         { return goButton; }
    juce::TextButton& getStopAllButton() noexcept    { return stopAllButton; }
    juce::TextButton& getShowModeButton() noexcept   { return showModeButton; }
    juce::TextButton& getArmButton() noexcept        { return armButton; }
    IconButton& getSettingsButton() noexcept         { return settingsButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    CueListUi& tree;
    CueListManager* cueListManager = nullptr;
    DataModule* dataModule = nullptr;
    juce::TextButton goButton { "goButton" };
    IconButton settingsButton { "iconButton", "Cue List Settings" };
    juce::TextButton armButton { "armButton" };
    juce::TextButton showModeButton { "showModeButton" };
    juce::TextButton stopAllButton { "stopAllButton" };

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListStatusBar)
};
