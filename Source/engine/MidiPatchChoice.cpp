/*
 * Turns a click on a MIDI source or destination into a change of the patch, for the Router and for
 * a PatchContainer alike. Each choose method counts the connections at the node's own end, checks
 * whether the chosen one is among them, and lets effectOf decide between replace, add and remove.
 * Only then does it change the patch, so the decision rests on the state before the click.
 */
#include "engine/MidiPatchChoice.h"

#include "engine/PatchContainer.h"
#include "engine/Router.h"

namespace AudioEngine
{
    bool MidiPatchChoice::toggles (juce::ModifierKeys modifiers) noexcept
    {
        return modifiers.isShiftDown() || modifiers.isCtrlDown();
    }

    MidiPatchChoice::Effect MidiPatchChoice::effectOf (juce::ModifierKeys modifiers, int numConnected, bool chosenIsConnected) noexcept
    {
        // With no modifier and at most one connection, the choice replaces it, even when the
        // chosen one is already connected.
        if (! toggles (modifiers) && numConnected < 2)
            return Effect::replace;

        // Two or more connections toggle even without a modifier, so a plain click cannot wipe out
        // a multiple patch. With three connected, choosing one of them leaves two, and choosing
        // another makes four. With a modifier, choosing the only connected one leaves none.
        return chosenIsConnected ? Effect::remove : Effect::add;
    }

    void MidiPatchChoice::chooseSource (Router& router, int nodeId, int sourceId, juce::ModifierKeys modifiers)
    {
        const auto pin = Router::midiChannelIndex;
        const auto effect = effectOf (modifiers, router.getNumSources (nodeId, pin), router.isConnected (sourceId, pin, nodeId, pin));

        if (effect == Effect::remove)
            router.disconnectMidiFrom (nodeId, sourceId, true);
        else
            router.connectMidi (sourceId, nodeId, effect == Effect::replace, true);
    }

    void MidiPatchChoice::chooseDestination (Router& router, int nodeId, int destinationId, juce::ModifierKeys modifiers)
    {
        const auto pin = Router::midiChannelIndex;
        // The mirror image of chooseSource: here nodeId is the sending end, so its destinations
        // are counted and it comes first in the connection.
        const auto effect = effectOf (modifiers, router.getNumDestinations (nodeId, pin), router.isConnected (nodeId, pin, destinationId, pin));

        if (effect == Effect::remove)
            router.disconnectMidiTo (nodeId, destinationId, true);
        else
            router.connectMidiReplacingOutput (nodeId, destinationId, effect == Effect::replace, true);
    }

    void MidiPatchChoice::chooseSource (PatchContainer& patch, int nodeId, int sourceId, juce::ModifierKeys modifiers)
    {
        const auto pin = PatchContainer::midiChannelId;
        const auto effect = effectOf (modifiers, patch.getNumSources (nodeId, pin), patch.isConnected (sourceId, pin, nodeId, pin));

        // Both replace and add end in this call; only the flag tells them apart.
        if (effect == Effect::remove)
            patch.removeConnection (sourceId, pin, nodeId, pin);
        else
            patch.connectMidiReplacingInput (sourceId, nodeId, effect == Effect::replace, false);
    }

    void MidiPatchChoice::chooseDestination (PatchContainer& patch, int nodeId, int destinationId, juce::ModifierKeys modifiers)
    {
        const auto pin = PatchContainer::midiChannelId;
        const auto effect = effectOf (modifiers, patch.getNumDestinations (nodeId, pin), patch.isConnected (nodeId, pin, destinationId, pin));

        if (effect == Effect::remove)
            patch.removeConnection (nodeId, pin, destinationId, pin);
        else
            patch.connectMidiReplacingOutput (nodeId, destinationId, effect == Effect::replace, false);
    }
}
