#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PluginTypeManager;

/** The plug-in chooser, which the views show: the processor manager and a chain ask it for a
    plug-in to add or to put in place of another, without knowing the views.

    The views install one for the whole run before any window opens (ModelViews::install). With
    none installed (a model without views) only a ModalPrompts responder (tests) can choose: it
    is asked as the views' chooser asks it before it shows itself.

    Message thread only.
*/
class PluginChooser
{
public:
    virtual ~PluginChooser() = default;

    /** Shows the chooser over the catalogue, pointing at the screen area. The callback is called
        at most once, on the message thread, with the chosen plug-in; nothing is called when the
        user dismisses it. */
    virtual void choosePlugin (PluginTypeManager* catalogue, juce::Rectangle<int> screenArea,
                               std::function<void (juce::PluginDescription)> onChosen) = 0;

    /** Asks the installed chooser; without one, the ModalPrompts responder's pick
        (ModalPrompts::answerPluginChooser) from the catalogue, if any. */
    static void show (PluginTypeManager* catalogue, juce::Rectangle<int> screenArea,
                      std::function<void (juce::PluginDescription)> onChosen);

    //==============================================================================
    /** The chooser of the run (null: none). Installed once; the installed object lives on. */
    static void install (PluginChooser* chooser) noexcept;
    static PluginChooser* getInstalled() noexcept;
};
