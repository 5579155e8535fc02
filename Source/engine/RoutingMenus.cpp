/*
 * Fills the popup menus with which the user picks the other end of a pin, turns the chosen item
 * back into a routing change, and writes the one-line text that says what a pin is connected to.
 * Every query takes an optional patch: with one, ticks and texts come from the stored routing,
 * without one from the live router. Audio menu results go through handleMenuResult, which changes
 * the live router only. Audio items carry a packed node index and channel, so the node list must
 * stay the same from building a menu to handling its result; MIDI items carry the plain node id.
 */
#include "engine/RoutingMenus.h"

#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
#include "engine/AudioCore.h"
#include "engine/PatchContainer.h"
#include "model/VnProcessorBase.h"

namespace RoutingMenuTexts
{
    /** A one-based channel number as the routing texts write it: 01 to 09, then 10, 11... */
    static juce::String channelNumber (int oneBasedNumber)
    {
        // 9 gives "09" and 10 gives "10"; callers add 1 to the zero-based channel first.
        return oneBasedNumber < 10 ? "0" + juce::String (oneBasedNumber) : juce::String (oneBasedNumber);
    }

    // Packs a node's list index and a channel into one item id, undone by decodeMenuId. Index 2,
    // channel 5 gives 3 * 65536 + 5 = 196613. The + 1 keeps ids at 65536 or more, clear of 0 (menu
    // dismissed) and -1 (Not Connected). A channel must stay below 65536, or it would spill into
    // the index.
    static int menuId (int nodeIndex, int channel) noexcept
    {
        return ((nodeIndex + 1) * 65536) + channel;
    }

    // Null for a null node as well as for a processor of another class, so callers can pass a
    // lookup result straight in.
    static VnProcessorBase* asProcessorBase (const AudioEngine::RouterNode* node)
    {
        return node != nullptr ? dynamic_cast<VnProcessorBase*> (node->getProcessor()) : nullptr;
    }
}

namespace AudioEngine
{
    // Router cannot be copied, so this holds a reference to it: the router must outlive the menus
    // object.
    RoutingMenus::RoutingMenus (Router& routerToUse) noexcept
        : router (routerToUse)
    {
    }

    bool RoutingMenus::isPinConnected (const PatchContainer* patch, int sourceId, int sourceChannel,
                                       int destinationId, int destinationChannel) const
    {
        return patch != nullptr ? patch->isConnected (sourceId, sourceChannel, destinationId, destinationChannel)
                                : router.isConnected (sourceId, sourceChannel, destinationId, destinationChannel);
    }

    // Serves both sides despite its name: with inputSide the menu offers sources for an input pin,
    // otherwise destinations for an output pin.
    void RoutingMenus::addInputSourceMenuItems (juce::PopupMenu& menu, int nodeId, int channel, bool inputSide,
                                                const PatchContainer* patch, bool hardwareOnly) const
    {
        // The id -1 is what handleMenuResult takes as "clear the pin". The item is never ticked,
        // even when the pin is free.
        menu.addItem (-1, TRANS ("Not Connected"), true, false);

        const auto hardwareNodeId = inputSide ? Router::hardwareInputNodeId : Router::hardwareOutputNodeId;
        const auto hardwareIndex = router.getNodeIndex (hardwareNodeId);

        int numHardwareChannels = 0;

        // With an audio core the count comes from its active channels; a router on its own falls
        // back on the bus layout of its hardware nodes.
        if (auto* audioCore = router.getAudioCore())
            numHardwareChannels = inputSide ? audioCore->getNumActiveInputChannels (true)
                                            : audioCore->getNumActiveOutputChannels (true);
        else
            numHardwareChannels = inputSide ? router.getNumHardwareInputChannels() : router.getNumHardwareOutputChannels();

        // The index test matters because the hardware nodes can be gone after Router::clear. An
        // index of -1 would make menuId return the bare channel, and channel 0 would then look
        // like a dismissed menu.
        if (numHardwareChannels > 0 && hardwareIndex >= 0)
        {
            menu.addSectionHeader (inputSide ? TRANS ("Hardware Inputs") : TRANS ("Hardware Outputs"));

            for (int i = 0; i < numHardwareChannels; ++i)
            {
                // The direction of the query follows the side: hardware input to this pin, or this
                // pin to hardware output.
                const auto ticked = inputSide ? isPinConnected (patch, Router::hardwareInputNodeId, i, nodeId, channel)
                                              : isPinConnected (patch, nodeId, channel, Router::hardwareOutputNodeId, i);

                menu.addItem (RoutingMenuTexts::menuId (hardwareIndex, i),
                              inputSide ? router.getHardwareInputLabel (i) : router.getHardwareOutputLabel (i),
                              true, ticked);
            }
        }

        if (! hardwareOnly)
            addOtherProcessorItems (menu, nodeId, channel, inputSide, patch);
    }

    // Adds one submenu per eligible processor with an item for each of its channels. Nodes are
    // walked by index, not by range-for, because the index goes into the item id.
    void RoutingMenus::addOtherProcessorItems (juce::PopupMenu& menu, int nodeId, int channel, bool inputSide,
                                               const PatchContainer* patch) const
    {
        menu.addSectionHeader (TRANS ("Other Plugins"));

        for (int index = 0; index < router.getNumNodes(); ++index)
        {
            const auto* other = router.getNodes()[(size_t) index].get();
            const auto otherId = other->nodeId;

            // Leaves out the low ids, among them hardware nodes 1 and 2, which have their own
            // section, and the node itself, since a self-connection is not legal. The listen bus
            // is hidden as a destination only; as a source it may be listed.
            if (otherId <= 64 || otherId == nodeId || (! inputSide && otherId == Router::listenBusNodeId))
                continue;

            auto* processor = RoutingMenuTexts::asProcessorBase (other);

            if (processor == nullptr)
                continue;

            const auto name = processor->getName();
            // The opposite side of the other processor counts: an input pin is fed by outputs, an
            // output pin feeds inputs.
            const auto numChannels = inputSide ? processor->getTotalNumOutputChannels()
                                               : processor->getTotalNumInputChannels();

            juce::PopupMenu subMenu;
            // Carried up to the submenu's own entry, so that a connection shows without opening
            // the submenu.
            bool anyTicked = false;

            for (int i = 0; i < numChannels; ++i)
            {
                const auto ticked = inputSide ? isPinConnected (patch, otherId, i, nodeId, channel)
                                              : isPinConnected (patch, nodeId, channel, otherId, i);
                anyTicked = anyTicked || ticked;

                subMenu.addItem (RoutingMenuTexts::menuId (index, i),
                                 name + (inputSide ? TRANS (" Output ") : TRANS (" Input ")) + RoutingMenuTexts::channelNumber (i + 1),
                                 true, ticked);
            }

            // A connection the other way round would close a loop.
            const auto closesLoop = inputSide ? router.isAnInputTo (nodeId, otherId, router.getNumNodes())
                                              : router.isAnInputTo (otherId, nodeId, router.getNumNodes());

            // A processor that would close a loop stays visible but disabled. The search depth is
            // the node count, which is enough, since a path visiting no node twice has fewer
            // connections than there are nodes. The test reads the live routing even when the
            // ticks come from a patch.
            menu.addSubMenu (name, subMenu, ! closesLoop, nullptr, anyTicked);
        }
    }

    // Lists the processors that can be joined to the node by MIDI: producers when sources is set,
    // else receivers. The item id is the other node's id, not a menuId, so decodeMenuId must not
    // be used on it: 170 >> 16 is 0, which leads to index -1 and no node.
    void RoutingMenus::addMidiSourceMenuItems (juce::PopupMenu& menu, int nodeId, bool sources, const PatchContainer* patch) const
    {
        menu.addSectionHeader (TRANS ("Other Plugins"));

        for (const auto& node : router.getNodes())
        {
            const auto otherId = node->nodeId;

            // A higher limit than in the audio menu: it also drops the listen bus (158), the
            // audio-cue engine (159) and the timecode reader (160).
            if (otherId <= 161 || otherId == nodeId)
                continue;

            auto* processor = RoutingMenuTexts::asProcessorBase (node.get());

            if (processor == nullptr)
                continue;

            if (sources)
            {
                if (! processor->producesMidi())
                    continue;

                // Enabled only if this node does not already feed the other one, directly or
                // through further nodes; audio connections count in that test too.
                menu.addItem (otherId, processor->getName() + TRANS (" MIDI Output "),
                              ! router.isAnInputTo (nodeId, otherId, router.getNumNodes()),
                              isPinConnected (patch, otherId, Router::midiChannelIndex, nodeId, Router::midiChannelIndex));
            }
            else
            {
                if (! processor->acceptsMidi())
                    continue;

                menu.addItem (otherId, processor->getName() + TRANS (" MIDI Input "),
                              ! router.isAnInputTo (otherId, nodeId, router.getNumNodes()),
                              isPinConnected (patch, nodeId, Router::midiChannelIndex, otherId, Router::midiChannelIndex));
            }
        }
    }

    // Leaves both references untouched for an id of 0 or less, so the caller must initialise them.
    // An index without a node gives node id 0, which addConnection reads as "disconnect" when it
    // is the source.
    void RoutingMenus::decodeMenuId (int& nodeId, int& channel, int itemId) const
    {
        if (itemId <= 0)
            return;

        channel = itemId & 0xffff;

        // Takes back the + 1 of menuId: 196613 >> 16 is 3, so list index 2, with channel 5 from
        // the low 16 bits.
        auto* node = router.getNode ((itemId >> 16) - 1);
        nodeId = node != nullptr ? node->nodeId : 0;
    }

    bool RoutingMenus::handleInputMenuResult (int nodeId, int channel, int itemId, bool notify)
    {
        return handleMenuResult (nodeId, channel, itemId, notify, true);
    }

    bool RoutingMenus::handleOutputMenuResult (int nodeId, int channel, int itemId, bool notify)
    {
        return handleMenuResult (nodeId, channel, itemId, notify, false);
    }

    // Returns true when the choice was carried out, false when the menu was dismissed or the
    // router refused the connection.
    bool RoutingMenus::handleMenuResult (int nodeId, int channel, int itemId, bool notify, bool inputSide)
    {
        if (itemId < 0)
        {
            if (inputSide)
                router.disconnectInput (nodeId, channel, notify);
            else
                router.disconnectOutput (nodeId, channel, notify);

            return true;
        }

        if (itemId == 0)
            return false;

        int otherId = 0, otherChannel = 0;
        decodeMenuId (otherId, otherChannel, itemId);

        // Puts the two pins in signal order, so that the code below need not care from which side
        // the menu was opened.
        const auto sourceId = inputSide ? otherId : nodeId;
        const auto sourceChannel = inputSide ? otherChannel : channel;
        const auto destinationId = inputSide ? nodeId : otherId;
        const auto destinationChannel = inputSide ? channel : otherChannel;

        // Connections into the listen bus are not counted, so an output pin feeding one plug-in
        // and the bus counts as 1 and stays in replace mode.
        const auto numExisting = inputSide ? router.getNumSources (nodeId, channel) : router.getNumDestinations (nodeId, channel);
        // The keys are read as they are while this runs; they are not part of itemId.
        const auto modifiers = juce::ModifierKeys::getCurrentModifiers();

        // Summing mode applies when the pin already has two or more connections, or when shift or
        // ctrl is held. With one connection and no key the choice replaces it; with two, picking a
        // third gives three, and picking one of the two leaves one.
        if (numExisting > 1 || modifiers.isShiftDown() || modifiers.isCtrlDown())
        {
            // Summing: the chosen pin goes out of the sum when it is in, else joins it.
            if (router.isConnected (sourceId, sourceChannel, destinationId, destinationChannel))
            {
                router.removeConnection (sourceId, sourceChannel, destinationId, destinationChannel, false);

                if (notify)
                    router.sendChangeMessage();

                return true;
            }
        }
        else
        {
            // The choice replaces what the pin had.
            if (inputSide)
                router.disconnectInput (nodeId, channel, false);
            else
                router.disconnectOutput (nodeId, channel, false);
        }

        // The clearing above is silent, so an accepted replacement sends a single change message,
        // from here. Note the argument order: both node ids come first, unlike in isConnected and
        // removeConnection.
        return router.addConnection (sourceId, destinationId, sourceChannel, destinationChannel, notify);
    }

    // Gives "Not Connected", a count such as "Summed from 3 sources", or the name of the single
    // other end. The text is empty when that end cannot be named.
    juce::String RoutingMenus::getInputConnectionText (int nodeId, int channel, bool inputSide, const PatchContainer* patch) const
    {
        const auto count = inputSide ? (patch != nullptr ? patch->getNumSources (nodeId, channel) : router.getNumSources (nodeId, channel))
                                     : (patch != nullptr ? patch->getNumDestinations (nodeId, channel) : router.getNumDestinations (nodeId, channel));

        if (count == 0)
            return TRANS ("Not Connected");

        if (count > 1)
            return inputSide ? TRANS ("Summed from ") + juce::String (count) + TRANS (" sources")
                             : TRANS ("Split to ") + juce::String (count) + TRANS (" destinations");

        // The single source or destination.
        RoutingConnection single;

        if (patch != nullptr)
        {
            const auto* found = inputSide ? patch->findConnectionToInput (nodeId, channel)
                                          : patch->findConnectionFromOutput (nodeId, channel);
            if (found == nullptr)
                return {};

            single = *found;
        }
        else if (inputSide)
        {
            single = router.getFirstConnectionIntoPin (nodeId, channel);
        }
        else
        {
            // Searches by hand because the count above leaves out the listen bus. If the pin feeds
            // 158 first and a plug-in second, the count is 1, and getFirstConnectionFromPin would
            // return the bus connection instead of the plug-in's.
            for (const auto& c : router.getConnections())
            {
                if (c.startsAt (nodeId, channel) && c.inputNodeId != Router::listenBusNodeId)
                {
                    single = c;
                    break;
                }
            }
        }

        const auto otherId = inputSide ? single.outputNodeId : single.inputNodeId;
        const auto otherChannel = inputSide ? single.outputChannelId : single.inputChannelId;
        const auto* other = router.getNodeForId (otherId);

        // A stored patch can name a node that the router no longer has.
        if (other == nullptr)
            return {};

        // Hardware channels show the device's channel label rather than a processor name and
        // number.
        if (inputSide && otherId == Router::hardwareInputNodeId)
            return router.getHardwareInputLabel (otherChannel);

        if (! inputSide && otherId == Router::hardwareOutputNodeId)
            return router.getHardwareOutputLabel (otherChannel);

        if (auto* processor = RoutingMenuTexts::asProcessorBase (other))
            return processor->getName() + (inputSide ? TRANS (" Out ") : TRANS (" In "))
                 + RoutingMenuTexts::channelNumber (otherChannel + 1);

        return {};
    }

    // Works like getInputConnectionText on the MIDI pin, but needs only the other node's id, as a
    // node has one MIDI pin per side.
    juce::String RoutingMenus::getMidiConnectionText (int nodeId, bool inputSide, const PatchContainer* patch) const
    {
        const auto count = inputSide ? (patch != nullptr ? patch->getNumSources (nodeId, Router::midiChannelIndex) : router.getNumSources (nodeId, Router::midiChannelIndex))
                                     : (patch != nullptr ? patch->getNumDestinations (nodeId, Router::midiChannelIndex) : router.getNumDestinations (nodeId, Router::midiChannelIndex));

        if (count == 0)
            return TRANS ("Not Connected");

        if (count > 1)
            return inputSide ? TRANS ("Summed from ") + juce::String (count) + TRANS (" sources")
                             : TRANS ("Split to ") + juce::String (count) + TRANS (" targets");

        // Stays 0 if no connection is found. No node has that id, so the lookup gives null and the
        // text ends up empty.
        int otherId = 0;

        if (patch != nullptr)
        {
            const auto* found = inputSide ? patch->findConnectionToInput (nodeId, Router::midiChannelIndex)
                                          : patch->findConnectionFromOutput (nodeId, Router::midiChannelIndex);
            if (found == nullptr)
                return {};

            otherId = inputSide ? found->outputNodeId : found->inputNodeId;
        }
        else if (inputSide)
        {
            otherId = router.getFirstConnectionIntoPin (nodeId, Router::midiChannelIndex).outputNodeId;
        }
        else
        {
            // Skips the listen bus for the same reason as the audio text: it is not in the count.
            for (const auto& c : router.getConnections())
            {
                if (c.startsAt (nodeId, Router::midiChannelIndex) && c.inputNodeId != Router::listenBusNodeId)
                {
                    otherId = c.inputNodeId;
                    break;
                }
            }
        }

        const auto* other = router.getNodeForId (otherId);

        if (auto* processor = RoutingMenuTexts::asProcessorBase (other))
            return processor->getName() + (inputSide ? TRANS (" MIDI Out") : TRANS (" MIDI In"));

        // A MIDI device shows its label: an input device as a source, an output device as a
        // destination.
        if (other != nullptr)
        {
            // The dynamic_cast checks the direction as well as the class, and only after it
            // succeeds is the static_cast to the common device class made. A processor that
            // matches neither falls through to the empty text.
            if (inputSide ? dynamic_cast<MidiInputDevice*> (other->getProcessor()) != nullptr
                          : dynamic_cast<MidiOutputDevice*> (other->getProcessor()) != nullptr)
                return static_cast<MidiDeviceProcessor*> (other->getProcessor())->getLabel();
        }

        return {};
    }
}
