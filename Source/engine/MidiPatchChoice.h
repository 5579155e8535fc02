#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatchContainer;

namespace AudioEngine
{
    class Router;

    /** What a choice in the menu of a processor's MIDI input or output does, on the live routing
        (the "MIDI" side panel) and on a MIDI patch cue's stored patch (its "Midi Routing" page),
        and what a choice in their MIDI channel menus does.

        A plain choice replaces what the pin had. With Shift or Ctrl held, or once the pin has
        two or more connections, a choice toggles instead: the chosen source (destination) leaves
        when it is connected, else joins. A plain channel choice selects that channel alone, one
        with Shift or Ctrl held toggles it.

        Holds nothing. Message thread only.
    */
    class MidiPatchChoice final
    {
    public:
        enum class Effect
        {
            replace,   // the chosen one becomes the only connection of the pin
            add,       // the chosen one joins the connections there
            remove     // the chosen one leaves
        };

        /** Shift or Ctrl: a choice toggles (a channel choice keeps the other channels). */
        static bool toggles (juce::ModifierKeys modifiers) noexcept;

        /** The effect of choosing one source (destination) for a pin that has numConnected, the
            chosen one among them or not. */
        static Effect effectOf (juce::ModifierKeys modifiers, int numConnected, bool chosenIsConnected) noexcept;

        /** A choice in the menu of the node's MIDI input, applied to the live routing; the router
            sends its change message. */
        static void chooseSource (Router& router, int nodeId, int sourceId, juce::ModifierKeys modifiers);

        /** A choice in the menu of the node's MIDI output, applied to the live routing. */
        static void chooseDestination (Router& router, int nodeId, int destinationId, juce::ModifierKeys modifiers);

        /** The same two on a stored patch, which sends no change message. */
        static void chooseSource (PatchContainer& patch, int nodeId, int sourceId, juce::ModifierKeys modifiers);
        static void chooseDestination (PatchContainer& patch, int nodeId, int destinationId, juce::ModifierKeys modifiers);

        MidiPatchChoice() = delete;
    };
}
