#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Router.h"

class PatchContainer;

namespace AudioEngine
{
    /** The menus and one-line pin texts of the routing panels and cue editors, over a router:
        they show the live routing or, when a patch is given, that stored patch, and a chosen
        menu item changes the router's connections.

        Audio menu item ids: (node index + 1) * 65536 + channel; -1 is "Not Connected" and 0 a
        dismissed menu. MIDI menu item ids are node ids.

        Made where it is needed and holds nothing but the router, which must outlive it.
        Message thread only.
    */
    class RoutingMenus final
    {
    public:
        explicit RoutingMenus (Router& router) noexcept;

        /** Fills the menu of one audio pin: with inputSide what can feed (nodeId, channel),
            otherwise what it can feed. hardwareOnly leaves out the other processors. */
        void addInputSourceMenuItems (juce::PopupMenu& menu, int nodeId, int channel, bool inputSide,
                                      const PatchContainer* patch, bool hardwareOnly) const;

        /** Fills the menu of the node's MIDI pin: with sources the processors that can feed its MIDI
            input, otherwise those its MIDI output can feed. */
        void addMidiSourceMenuItems (juce::PopupMenu& menu, int nodeId, bool sources, const PatchContainer* patch) const;

        /** For an item id above 0: the channel from the low 16 bits and the id of the node at
            index (high 16 bits - 1), or 0 without such a node. Leaves both alone otherwise. */
        void decodeMenuId (int& nodeId, int& channel, int itemId) const;

        /** Applies a chosen audio-menu item to an input pin: -1 disconnects it (true), 0 does
            nothing (false). A pin with more than one source, or a choice made with Shift or Ctrl
            held, toggles the chosen source in the sum; otherwise the choice replaces the sources.
            Returns what addConnection returns, or true after a removal. */
        bool handleInputMenuResult (int nodeId, int channel, int itemId, bool notify);

        /** The same for an output pin and its destinations (the listen bus not counted). */
        bool handleOutputMenuResult (int nodeId, int channel, int itemId, bool notify);

        /** One line on an audio pin: "Not Connected", "Summed from n sources" / "Split to n
            destinations", or the single source or destination. */
        juce::String getInputConnectionText (int nodeId, int channel, bool inputSide, const PatchContainer* patch) const;

        /** One line on the node's MIDI pin: "Not Connected", "Summed from n sources" / "Split to
            n targets", or the single source or destination: a plug-in's name with " MIDI Out" /
            " MIDI In", the label of a MIDI input device (as a source) or of a MIDI output device
            (as a destination), else an empty text. */
        juce::String getMidiConnectionText (int nodeId, bool inputSide, const PatchContainer* patch) const;

    private:
        bool handleMenuResult (int nodeId, int channel, int itemId, bool notify, bool inputSide);
        void addOtherProcessorItems (juce::PopupMenu& menu, int nodeId, int channel, bool inputSide, const PatchContainer* patch) const;
        bool isPinConnected (const PatchContainer* patch, int sourceId, int sourceChannel, int destinationId, int destinationChannel) const;

        Router& router;

        JUCE_DECLARE_NON_COPYABLE (RoutingMenus)
    };
}
