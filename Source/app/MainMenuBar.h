#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UiComponent;

/** The main window's six menus ("Project", "Plugins", "Controllers", "View", "Options",
    "Help"), built from the program's commands, with the few plain items that are no command:
    the recent projects, "Add Plugin" and "About". The main content is the menu-bar model the
    window knows and hands these calls on. Message thread only.
*/
class MainMenuBar final
{
public:
    explicit MainMenuBar (UiComponent& content) noexcept;

    juce::StringArray getMenuBarNames();
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName);
    void menuItemSelected (int menuItemId, int topLevelMenuIndex);

private:
    UiComponent& ui;

    JUCE_DECLARE_NON_COPYABLE (MainMenuBar)
};
