#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginTypeManager;

/** The shared plug-in chooser: the user picks one plug-in type of the catalogue.

    A pop-up menu of the catalogue's known types that are not hidden, sorted by name, shown
    through ModalPrompts.

    Message thread only.
*/
class PluginMenuComponent final
{
public:
    /** The one shared chooser, created on first use; it offers the types of that catalogue. */
    static PluginMenuComponent& getInstance (PluginTypeManager* catalogue);

    /** Shows the chooser at the screen area; the callback receives the chosen type. Nothing is
        called when the user dismisses it. */
    void showMenu (juce::Rectangle<int> screenArea, std::function<void (juce::PluginDescription)> onChosen);

    /** Dismisses the chooser when it is showing. */
    void closeIfShowing();

    /** At user-interface teardown: the chooser closes and forgets its catalogue, so that nothing
        of it outlives the main window. It offers nothing until getInstance gives it a catalogue
        again. */
    void teardown();

private:
    PluginMenuComponent() = default;

    PluginTypeManager* catalogue = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginMenuComponent)
};
