#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/FlatButton.h"
#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"

class PluginWindowManager;

/** The view-set bar at the top of the main area: the add button, one button per view set (a
    click recalls it, a right click offers rename, renumber, clone and delete), the grid button
    and the button that shows or hides all plug-in windows. A click on the background opens the
    grid. The current set's button is lit. Message thread only. */
class ViewSetBar final : public juce::Component,
                         private juce::ChangeListener,
                         private juce::Button::Listener
{
public:
    ViewSetBar (PluginWindowManager& windows, juce::ApplicationCommandManager& commandManager);
    ~ViewSetBar() override;

    /** One button per view set, with its name and its position + 1 in the corner. */
    void rebuildButtons();

    /** Names and toggle states from the view sets: only the current set's button is lit. */
    void updateButtons();

    /** Opens the grid of all view sets in a call-out box below the bar. */
    void showViewSetGrid();

    int getNumButtons() const noexcept                 { return viewSetButtons.size(); }
    FlatButton* getViewSetButton (int index) const     { return viewSetButtons[index]; }
    IconButton& getToggleWindowsButton() noexcept      { return toggleWindowsButton; }
    IconButton& getAddViewSetButton() noexcept         { return addViewSetButton; }
    IconButton& getDropDownButton() noexcept           { return dropDownButton; }

    static constexpr int buttonWidth = 90;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void showButtonMenu (int index);

    PluginWindowManager& windows;
    juce::OwnedArray<FlatButton> viewSetButtons;
    IconButton toggleWindowsButton { "Toggle All Plugin Windows", "Toggle All Plugin Windows" };
    IconButton addViewSetButton { "Add New View Set", "Add New View Set" };
    IconButton dropDownButton { "Show all View Sets", "Show all View Sets" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> windowEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetBar)
};
