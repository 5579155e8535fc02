/*
 * Keeps the list of audio and MIDI connections between processor nodes and decides which new ones
 * may be made. A request goes through pin checks, a search for loops and a duplicate check before
 * it joins the connection list, and nodeLinks is updated in step so that the search need not scan
 * that list. Connections to hardware channels that the device lacks move to a second list, kept,
 * and return when the channels do. Edits request an asynchronous update, which tells the graph
 * listeners, while change messages report routing edits separately. PatchContainer carries routing
 * in and out.
 */
#include "engine/Router.h"

#include "services/ModalPrompts.h"
#include "cues/GlobalSnapshotFilter.h"
#include "engine/AudioCore.h"
#include "engine/PatchContainer.h"
#include "model/VnProcessorBase.h"

#include <algorithm>

namespace RouterTexts
{
    // Gives null for a missing node, a node without a processor and a processor of another type
    // alike, so callers need just one test.
    static VnProcessorBase* asProcessorBase (const AudioEngine::RouterNode* node)
    {
        return node != nullptr ? dynamic_cast<VnProcessorBase*> (node->getProcessor()) : nullptr;
    }
}

namespace AudioEngine
{
    // Creates the two hardware end points and enters them as ordinary nodes under fixed ids. The
    // members share ownership with the nodes, so channel counts and labels can be read without a
    // node lookup.
    Router::Router (AudioCore* core)
        : audioCore (core)
    {
        hardwareInput = std::make_shared<AudioHardwareProcessor> (core, AudioGraphIOProcessor::audioInputNode);
        hardwareOutput = std::make_shared<AudioHardwareProcessor> (core, AudioGraphIOProcessor::audioOutputNode);

        addNode (hardwareInput, hardwareInputNodeId);
        addNode (hardwareOutput, hardwareOutputNodeId);
    }

    Router::~Router()
    {
        // Cancelled first, so that a queued handleAsyncUpdate cannot arrive once the routing is
        // being taken down.
        cancelPendingUpdate();
        graphListeners.clear();
        connections.clear();
        nodeLinks.clear();
        nodes.clear();
    }

    // Removes the matching connections in one pass and returns how many went. Survivors are moved
    // forward over the gaps, so their order stays the same. The predicate runs once per
    // connection, which lets callers also use it to collect what they remove. It must not read the
    // connection list itself, which is half rewritten during the pass.
    template <typename Predicate>
    int Router::removeConnectionsWhere (Predicate&& shouldRemove)
    {
        int removed = 0;
        auto remaining = connections.begin();

        for (auto it = connections.begin(); it != connections.end(); ++it)
        {
            if (shouldRemove (*it))
            {
                // Must happen while both end nodes are still in the node list, because
                // unlinkConnection finds their positions by id.
                unlinkConnection (*it);
                ++removed;
            }
            else
            {
                if (remaining != it)
                    *remaining = *it;

                ++remaining;
            }
        }

        connections.erase (remaining, connections.end());
        return removed;
    }

    // The counterpart of removeConnectionsWhere for connections that are set aside. These have no
    // entry in nodeLinks, so a plain erase is enough.
    template <typename Predicate>
    int Router::forgetKeptWhere (Predicate&& shouldForget)
    {
        const auto before = kept.size();
        kept.erase (std::remove_if (kept.begin(), kept.end(), shouldForget), kept.end());

        // An empty list ends the episode: the next connection that goes aside is announced anew.
        if (kept.empty())
            keptConnectionsTold = false;

        return (int) (before - kept.size());
    }

    // Drops live and kept routing together with the nodes. The links are not undone one by one,
    // since nodeLinks is emptied as a whole. keptEpisode is left as it is: a delayed announcement
    // still under way finds either an empty list or, after new additions, a higher episode number,
    // and does nothing.
    void Router::clear()
    {
        connections.clear();
        kept.clear();
        keptConnectionsTold = false;
        nodeLinks.clear();
        visitMarks.clear();
        nodes.clear();
        scheduleRebuild();
    }

    //==============================================================================
    void Router::addNode (std::shared_ptr<juce::AudioProcessor> processor, int nodeId)
    {
        // An id of 0 is refused because addConnection reads a source id of 0 as a request to
        // disconnect.
        if (processor == nullptr || nodeId == 0)
            return;

        // Neither an id nor a processor may appear twice; a repeat is ignored without notice.
        // Lookups by id rely on this, as they stop at the first match.
        for (auto& node : nodes)
            if (node->nodeId == nodeId || node->processor == processor)
                return;

        // nodes, nodeLinks and visitMarks are parallel arrays: position i in each belongs to the
        // same node, so they must grow and shrink together. The mark starts at 0, a value that no
        // search uses as its current mark.
        nodes.push_back (new RouterNode (nodeId, std::move (processor)));
        nodeLinks.emplace_back();
        visitMarks.push_back (0);
        scheduleRebuild();
    }

    // Takes out a node with its live and kept connections, then repairs the positions stored in
    // nodeLinks. An unknown id changes no routing but still requests an update.
    void Router::removeNode (int nodeId)
    {
        int index = -1;

        for (int i = (int) nodes.size(); --i >= 0;)
        {
            if (nodes[(size_t) i]->nodeId == nodeId)
            {
                index = i;
                break;
            }
        }

        if (index < 0)
        {
            scheduleRebuild();
            return;
        }

        // The connections go before the node does, since unlinking needs the positions of both
        // ends as they were.
        removeConnectionsWhere ([nodeId] (const RoutingConnection& c)
                                { return c.outputNodeId == nodeId || c.inputNodeId == nodeId; });
        forgetKeptWhere ([nodeId] (const RoutingConnection& c) { return c.outputNodeId == nodeId || c.inputNodeId == nodeId; });

        nodes.erase (nodes.begin() + index);
        nodeLinks.erase (nodeLinks.begin() + index);
        visitMarks.erase (visitMarks.begin() + index);

        // Positions after the removed node move down by one.
        for (auto& links : nodeLinks)
        {
            // Links to the removed position must go before the others are shifted. Done the other
            // way round, the link to the next node would already have moved down to index and
            // would be erased in its place.
            links.sources.erase (std::remove_if (links.sources.begin(), links.sources.end(),
                                                 [index] (const SourceLink& l) { return l.sourceIndex == index; }),
                                 links.sources.end());

            // With index 1 removed, a link to position 3 becomes 2 and a link to position 0 stays.
            for (auto& link : links.sources)
                if (link.sourceIndex > index)
                    --link.sourceIndex;
        }

        sendChangeMessage();
        scheduleRebuild();
    }

    // An index out of range gives null. getNodeForId depends on this, as it passes on the -1 that
    // getNodeIndex returns for an unknown id.
    RouterNode* Router::getNode (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, (int) nodes.size()) ? nodes[(size_t) index].get() : nullptr;
    }

    RouterNode* Router::getNodeForId (int nodeId) const noexcept
    {
        return getNode (getNodeIndex (nodeId));
    }

    // A linear search. The position is valid only until a node is removed, so it should not be
    // stored outside nodeLinks, which removeNode corrects.
    int Router::getNodeIndex (int nodeId) const noexcept
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->nodeId == nodeId)
                return (int) i;

        return -1;
    }

    juce::AudioProcessor* Router::getProcessorForId (int nodeId) const noexcept
    {
        if (auto* node = getNodeForId (nodeId))
            return node->getProcessor();

        return nullptr;
    }

    // An unknown node counts as having no channels, so loops over its pins simply do not run.
    int Router::getNumNodeInputChannels (int nodeId) const
    {
        auto* processor = getProcessorForId (nodeId);
        return processor != nullptr ? processor->getTotalNumInputChannels() : 0;
    }

    int Router::getNumNodeOutputChannels (int nodeId) const
    {
        auto* processor = getProcessorForId (nodeId);
        return processor != nullptr ? processor->getTotalNumOutputChannels() : 0;
    }

    juce::String Router::getHardwareInputLabel (int channel) const
    {
        return hardwareInput != nullptr ? hardwareInput->getInputChannelLabel (channel) : juce::String();
    }

    juce::String Router::getHardwareOutputLabel (int channel) const
    {
        return hardwareOutput != nullptr ? hardwareOutput->getOutputChannelLabel (channel) : juce::String();
    }

    // Applies the channel counts of the device and sorts the routing to match. Going from 8
    // outputs to 2, a connection to output channel 5 is set aside, since 5 >= 2; back at 8 outputs
    // it is restored, since 5 < 8. Negative counts are refused before anything is changed.
    void Router::setHardwareChannelCounts (int numInputs, int numOutputs)
    {
        if (numInputs < 0 || numOutputs < 0)
            return;

        // Seen from the graph, the directions are reversed: the device's inputs are the outputs of
        // the input node, and the device's outputs are the inputs of the output node. Both layouts
        // are set before the connections are sorted, because isBeyondHardware reads the counts
        // from these processors.
        juce::AudioProcessor::BusesLayout inputNodeLayout;
        inputNodeLayout.inputBuses.add (juce::AudioChannelSet::disabled());
        inputNodeLayout.outputBuses.add (juce::AudioChannelSet::discreteChannels (numInputs));
        hardwareInput->setBusesLayout (inputNodeLayout);

        juce::AudioProcessor::BusesLayout outputNodeLayout;
        outputNodeLayout.inputBuses.add (juce::AudioChannelSet::discreteChannels (numOutputs));
        outputNodeLayout.outputBuses.add (juce::AudioChannelSet::disabled());
        hardwareOutput->setBusesLayout (outputNodeLayout);

        // Connections to channels that are gone go aside; those whose channels are back return.
        std::vector<RoutingConnection> gone;
        const auto removed = removeConnectionsWhere ([this, &gone] (const RoutingConnection& c)
        {
            if (! isBeyondHardware (c))
                return false;

            gone.push_back (c);
            return true;
        });

        // Collected first and connected afterwards, so that kept is not being rewritten while the
        // checks and additions run.
        std::vector<RoutingConnection> back;
        forgetKeptWhere ([this, &back] (const RoutingConnection& c)
        {
            if (isBeyondHardware (c))
                return false;

            back.push_back (c);
            return true;
        });

        int restored = 0;

        for (const auto& c : back)
        {
            // Checked again in full, because other routing may have changed while the connection
            // was aside: a node may be gone, a pin may have vanished or the same route may have
            // been made by hand. One that fails is dropped, as it has already left kept.
            if (canConnect (getNodeForId (c.outputNodeId), c.outputChannelId, getNodeForId (c.inputNodeId), c.inputChannelId))
            {
                appendConnection (c);
                ++restored;
            }
        }

        // Comes after the returning connections have left. If that emptied kept, the newly missing
        // ones begin an episode of their own with its own message.
        keepAside (gone);

        if (removed > 0 || restored > 0)
        {
            scheduleRebuild();
            sendChangeMessage();
        }
    }

    // True when at least one end names a hardware audio channel at or above the present count.
    // MIDI pins are excluded, as their index is a marker and must not be compared with a number of
    // audio channels.
    bool Router::isBeyondHardware (const RoutingConnection& c) const
    {
        return (c.outputNodeId == hardwareInputNodeId && c.outputChannelId != midiChannelIndex
                 && c.outputChannelId >= getNumHardwareInputChannels())
            || (c.inputNodeId == hardwareOutputNodeId && c.inputChannelId != midiChannelIndex
                 && c.inputChannelId >= getNumHardwareOutputChannels());
    }

    // Decides whether a connection that could not be made is worth storing. With 2 device outputs,
    // a wish from channel 1 of a stereo node to hardware output 7 qualifies if 7 does not exceed
    // maxKeptHardwareChannel: 7 is beyond the device, and 1 is a real output of the node. A
    // missing node or a MIDI pin disqualifies it.
    bool Router::isKeepable (const RoutingConnection& c) const
    {
        if (! isBeyondHardware (c) || c.outputNodeId == c.inputNodeId)
            return false;

        // Each end is either a hardware channel that may come back, or a pin that is legal now.
        const auto endIsFine = [this] (int nodeId, int channel, bool isSource)
        {
            if (channel < 0 || channel == midiChannelIndex)
                return false;

            const auto hardwareId = isSource ? hardwareInputNodeId : hardwareOutputNodeId;

            // The upper limit stops damaged data from storing absurd channel numbers for good.
            // Other nodes are held to the channels they have at this moment.
            if (nodeId == hardwareId)
                return channel <= maxKeptHardwareChannel;

            auto* node = getNodeForId (nodeId);
            auto* processor = node != nullptr ? node->getProcessor() : nullptr;
            return processor != nullptr && channel < (isSource ? processor->getTotalNumOutputChannels()
                                                               : processor->getTotalNumInputChannels());
        };

        // A hardware input has no inputs and a hardware output no outputs: no loop can close.
        return endIsFine (c.outputNodeId, c.outputChannelId, true)
            && endIsFine (c.inputNodeId, c.inputChannelId, false);
    }

    // Adds connections to the kept list, skipping routes already there, and arranges one message
    // per episode. An episode runs from the first addition until the list is empty again.
    void Router::keepAside (const std::vector<RoutingConnection>& toKeep)
    {
        int added = 0;

        for (const auto& c : toKeep)
        {
            const auto already = std::any_of (kept.begin(), kept.end(),
                                              [&c] (const RoutingConnection& k) { return k.hasSameRoute (c); });

            if (! already)
            {
                kept.push_back (c);
                ++added;
            }
        }

        if (added == 0 || keptConnectionsTold)
            return;

        // Set when the message is planned, not when it is shown, so further additions during the
        // delay do not plan a second one. They are still counted, because the text is built from
        // kept when the delay ends.
        keptConnectionsTold = true;
        // The number identifies this episode. If the list empties and fills again within the
        // delay, the earlier callback carries a lower number and stays silent.
        const auto episode = ++keptEpisode;

        // A moment later, and only when they are still aside: a device that is closed and opened
        // again while a project loads takes the channels away for an instant.
        juce::Timer::callAfterDelay (1500, [weak = juce::WeakReference<Router> (this), episode]
        {
            // The router may be destroyed during the delay; the weak reference then gives null.
            if (auto* router = weak.get())
                router->tellAboutKeptConnections (episode);
        });
    }

    void Router::tellAboutKeptConnections (int episode)
    {
        // Gone since, or gone and aside again (that time has a telling of its own).
        if (kept.empty() || episode != keptEpisode)
            return;

        // Starting at -1 keeps a side without kept hardware channels out of the message, since -1
        // is below any channel count.
        int highestInput = -1, highestOutput = -1;

        for (const auto& c : kept)
        {
            if (c.outputNodeId == hardwareInputNodeId)
                highestInput = juce::jmax (highestInput, c.outputChannelId);

            if (c.inputNodeId == hardwareOutputNodeId)
                highestOutput = juce::jmax (highestOutput, c.inputChannelId);
        }

        juce::StringArray wanted;

        // Channels count from 0 and the text from 1: highest kept channel 7 on a device with 2
        // inputs reads as inputs up to 8, it has 2. The comparison also leaves out a side whose
        // kept channels are all present, when just the other end is missing.
        if (highestInput >= getNumHardwareInputChannels())
            wanted.add (juce::translate ("inputs up to") + " " + juce::String (highestInput + 1) + " ("
                        + juce::translate ("it has") + " " + juce::String (getNumHardwareInputChannels()) + ")");

        if (highestOutput >= getNumHardwareOutputChannels())
            wanted.add (juce::translate ("outputs up to") + " " + juce::String (highestOutput + 1) + " ("
                        + juce::translate ("it has") + " " + juce::String (getNumHardwareOutputChannels()) + ")");

        const auto message = juce::String ((int) kept.size()) + " " + juce::translate ("connections of the routing use")
                           + " " + wanted.joinIntoString (" " + juce::translate ("and") + " ") + " "
                           + juce::translate ("of the audio device. They are kept and saved with the project, not shown, "
                                              "and come back when the device has those channels again.");

        juce::Logger::writeToLog ("Router: " + message);
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::InfoIcon, juce::translate ("Routing Kept"), message);
    }

    // Reads the outputs of the input node, which are the device's inputs as the graph sees them;
    // getNumHardwareOutputChannels mirrors this.
    int Router::getNumHardwareInputChannels() const
    {
        return hardwareInput->getTotalNumOutputChannels();
    }

    int Router::getNumHardwareOutputChannels() const
    {
        return hardwareOutput->getTotalNumInputChannels();
    }

    // The node id is not used: the whole list is tested, which also covers connections at both
    // ends of the node that changed. Connections removed here are dropped, not put in kept.
    void Router::nodeChannelsChanged (int)
    {
        // The list never holds a loop, so only the pins need a second look: a layout change can
        // take channels or MIDI away, but cannot close a loop.
        removeConnectionsWhere ([this] (const RoutingConnection& c)
                                {
                                    return ! arePinsLegal (getNodeForId (c.outputNodeId), c.outputChannelId,
                                                           getNodeForId (c.inputNodeId), c.inputChannelId);
                                });

        scheduleRebuild();
        sendChangeMessage();
    }

    //==============================================================================
    bool Router::addConnection (int sourceId, int destinationId, int sourceChannel, int destinationChannel, bool notify)
    {
        // A source id of 0 means that nothing should feed the pin. It counts as success even if
        // the pin was free already.
        if (sourceId == 0)
        {
            disconnectInput (destinationId, destinationChannel, false);

            if (notify)
                sendChangeMessage();

            return true;
        }

        if (! canConnect (getNodeForId (sourceId), sourceChannel, getNodeForId (destinationId), destinationChannel))
            return false;

        appendConnection ({ sourceId, sourceChannel, destinationId, destinationChannel });

        if (notify)
            sendChangeMessage();

        scheduleRebuild();
        return true;
    }

    // Legality is tested first because it also rules out null nodes, which the duplicate test
    // dereferences.
    bool Router::canConnect (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const
    {
        return isConnectionLegal (source, sourceChannel, destination, destinationChannel)
            && ! isConnected (source->nodeId, sourceChannel, destination->nodeId, destinationChannel);
    }

    // Checks the two pins alone, with no regard to loops or to connections that already exist.
    // Audio pairs only with audio and MIDI only with MIDI. For MIDI the processors must produce
    // and accept it; for audio the channel must be below the channel count.
    bool Router::arePinsLegal (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const
    {
        if (source == nullptr || destination == nullptr || source == destination)
            return false;

        if (sourceChannel < 0 || destinationChannel < 0)
            return false;

        const auto sourceIsMidi = sourceChannel == midiChannelIndex;
        const auto destinationIsMidi = destinationChannel == midiChannelIndex;

        if (sourceIsMidi != destinationIsMidi)
            return false;

        auto* sourceProcessor = source->getProcessor();
        auto* destinationProcessor = destination->getProcessor();

        if (sourceProcessor == nullptr || destinationProcessor == nullptr)
            return false;

        if (sourceIsMidi ? ! sourceProcessor->producesMidi()
                         : sourceChannel >= sourceProcessor->getTotalNumOutputChannels())
            return false;

        if (destinationIsMidi ? ! destinationProcessor->acceptsMidi()
                              : destinationChannel >= destinationProcessor->getTotalNumInputChannels())
            return false;

        return true;
    }

    // A new connection closes a loop exactly when the destination already feeds the source. With A
    // to B and B to C in place, a request from C to A searches upstream from C, finds B, then A,
    // and is refused. The number of nodes is depth enough, since a shortest path cannot use more
    // connections than that.
    bool Router::isConnectionLegal (const RouterNode* source, int sourceChannel, const RouterNode* destination, int destinationChannel) const
    {
        // The loop test last: it is the only part that looks beyond the two nodes.
        return arePinsLegal (source, sourceChannel, destination, destinationChannel)
            && ! isAnInputTo (destination->nodeId, source->nodeId, getNumNodes());
    }

    bool Router::isConnectionLegal (const RoutingConnection& c) const
    {
        return isConnectionLegal (getNodeForId (c.outputNodeId), c.outputChannelId,
                                  getNodeForId (c.inputNodeId), c.inputChannelId);
    }

    // Tells whether possibleSourceId reaches targetId over at most depth connections; a depth of 1
    // finds direct connections only. Although const, it writes to shared search buffers and marks,
    // so two searches must not run at the same time.
    bool Router::isAnInputTo (int possibleSourceId, int targetId, int depth) const
    {
        if (depth <= 0)
            return false;

        const auto target = getNodeIndex (targetId);
        const auto source = getNodeIndex (possibleSourceId);

        // Connections only join nodes of the list, so a missing node feeds nothing and is fed by
        // nothing.
        if (target < 0 || source < 0)
            return false;

        // Breadth first, upstream from the target: the nodes of level n are those whose shortest
        // path to the target has n connections, so stopping after `depth` levels answers exactly
        // "is there a path of at most depth connections", and each node is expanded once.
        if (++currentVisitMark == 0)
        {
            std::fill (visitMarks.begin(), visitMarks.end(), 0u);
            currentVisitMark = 1;
        }

        searchFrontier.clear();
        searchFrontier.push_back (target);
        visitMarks[(size_t) target] = currentVisitMark;

        for (int level = 0; level < depth && ! searchFrontier.empty(); ++level)
        {
            nextSearchFrontier.clear();

            for (const auto index : searchFrontier)
            {
                for (const auto& link : nodeLinks[(size_t) index].sources)
                {
                    // Tested when a link is found, not when the node is expanded, so a direct
                    // source is already found at level 0.
                    if (link.sourceIndex == source)
                        return true;

                    if (visitMarks[(size_t) link.sourceIndex] != currentVisitMark)
                    {
                        visitMarks[(size_t) link.sourceIndex] = currentVisitMark;
                        nextSearchFrontier.push_back (link.sourceIndex);
                    }
                }
            }

            // Swapping reuses the memory of both buffers for the next level and the next search.
            std::swap (searchFrontier, nextSearchFrontier);
        }

        return false;
    }

    bool Router::isConnected (int sourceId, int sourceChannel, int destinationId, int destinationChannel) const noexcept
    {
        for (const auto& c : connections)
            if (c.hasSameRoute (sourceId, sourceChannel, destinationId, destinationChannel))
                return true;

        return false;
    }

    // Looks in both lists, so a route that is set aside can be removed too and will not come back
    // with the device. The result is true if either list held it.
    bool Router::removeConnection (int sourceId, int sourceChannel, int destinationId, int destinationChannel, bool notify)
    {
        const auto removed = removeConnectionsWhere ([&] (const RoutingConnection& c)
                                                     { return c.hasSameRoute (sourceId, sourceChannel, destinationId, destinationChannel); })
                           + forgetKeptWhere ([&] (const RoutingConnection& c)
                                              { return c.hasSameRoute (sourceId, sourceChannel, destinationId, destinationChannel); });

        scheduleRebuild();

        if (notify && removed > 0)
            sendChangeMessage();

        return removed > 0;
    }

    void Router::disconnectNode (int nodeId, bool notify)
    {
        const auto removed = removeConnectionsWhere ([nodeId] (const RoutingConnection& c)
                                                     { return c.outputNodeId == nodeId || c.inputNodeId == nodeId; })
                           + forgetKeptWhere ([nodeId] (const RoutingConnection& c)
                                              { return c.outputNodeId == nodeId || c.inputNodeId == nodeId; });

        scheduleRebuild();

        if (notify && removed > 0)
            sendChangeMessage();
    }

    // Clears what feeds one pin, kept connections included. Listeners are told even when the pin
    // was already free.
    void Router::disconnectInput (int nodeId, int channel, bool notify)
    {
        removeConnectionsWhere ([nodeId, channel] (const RoutingConnection& c) { return c.endsAt (nodeId, channel); });
        forgetKeptWhere ([nodeId, channel] (const RoutingConnection& c) { return c.endsAt (nodeId, channel); });

        scheduleRebuild();

        if (notify)
            sendChangeMessage();
    }

    // Here an update is requested only when a live connection went, because kept ones are not part
    // of the running graph.
    void Router::disconnectOutput (int nodeId, int channel, bool notify)
    {
        forgetKeptWhere ([nodeId, channel] (const RoutingConnection& c) { return c.startsAt (nodeId, channel); });

        if (removeConnectionsWhere ([nodeId, channel] (const RoutingConnection& c) { return c.startsAt (nodeId, channel); }) > 0)
            scheduleRebuild();

        if (notify)
            sendChangeMessage();
    }

    // The note release is requested before the connection is cut, since the old source cannot send
    // a note-off through it afterwards. Processors that are not a VnProcessorBase are simply
    // disconnected.
    void Router::disconnectMidiInput (int nodeId, bool notify)
    {
        if (auto* processor = RouterTexts::asProcessorBase (getNodeForId (nodeId)))
            processor->requestNoteRelease();

        disconnectInput (nodeId, midiChannelIndex, notify);
    }

    void Router::disconnectMidiOutput (int nodeId, bool notify)
    {
        disconnectOutput (nodeId, midiChannelIndex, notify);
    }

    // With replace, the destination's previous MIDI sources go first, so the new one becomes its
    // only source. A sourceId of 0 takes the disconnecting path of addConnection and just clears
    // the destination's MIDI input.
    void Router::connectMidi (int sourceId, int destinationId, bool replace, bool notify)
    {
        if (replace)
            disconnectMidiInput (destinationId, false);

        addConnection (sourceId, destinationId, midiChannelIndex, midiChannelIndex, notify);

        if (notify)
            sendChangeMessage();
    }

    // Differs from connectMidi in the end it clears: replace frees the source's MIDI output and
    // leaves other sources of the destination alone.
    void Router::connectMidiReplacingOutput (int sourceId, int destinationId, bool replace, bool notify)
    {
        if (replace)
            disconnectMidiOutput (sourceId, false);

        addConnection (sourceId, destinationId, midiChannelIndex, midiChannelIndex, notify);

        if (notify)
            sendChangeMessage();
    }

    // Here b is the source and a the destination; disconnectMidiTo has them the other way round.
    void Router::disconnectMidiFrom (int a, int b, bool notify)
    {
        removeConnection (b, midiChannelIndex, a, midiChannelIndex, notify);
    }

    void Router::disconnectMidiTo (int a, int b, bool notify)
    {
        removeConnection (a, midiChannelIndex, b, midiChannelIndex, notify);
    }

    // Clears the live and kept connections to the device's outputs. It sends no change message, so
    // a caller that needs one must send it.
    void Router::disconnectHardwareOutputs()
    {
        forgetKeptWhere ([] (const RoutingConnection& c) { return c.inputNodeId == hardwareOutputNodeId; });

        if (removeConnectionsWhere ([] (const RoutingConnection& c) { return c.inputNodeId == hardwareOutputNodeId; }) > 0)
            scheduleRebuild();
    }

    //==============================================================================
    std::vector<RoutingConnection> Router::getConnectionsInto (int nodeId) const
    {
        std::vector<RoutingConnection> result;

        for (const auto& c : connections)
            if (c.inputNodeId == nodeId)
                result.push_back (c);

        return result;
    }

    std::vector<RoutingConnection> Router::getConnectionsOutOf (int nodeId) const
    {
        std::vector<RoutingConnection> result;

        for (const auto& c : connections)
            if (c.outputNodeId == nodeId)
                result.push_back (c);

        return result;
    }

    std::vector<RoutingConnection> Router::getConnectionsTo (int nodeId, int channel) const
    {
        std::vector<RoutingConnection> result;

        for (const auto& c : connections)
            if (c.endsAt (nodeId, channel))
                result.push_back (c);

        return result;
    }

    std::vector<RoutingConnection> Router::getConnectionsFrom (int nodeId, int channel) const
    {
        std::vector<RoutingConnection> result;

        for (const auto& c : connections)
            if (c.startsAt (nodeId, channel))
                result.push_back (c);

        return result;
    }

    // First means the earliest still in the list, as additions go to its end and removals keep the
    // order. A pin without a connection gives a default RoutingConnection.
    RoutingConnection Router::getFirstConnectionIntoPin (int nodeId, int channel) const
    {
        for (const auto& c : connections)
            if (c.endsAt (nodeId, channel))
                return c;

        return {};
    }

    RoutingConnection Router::getFirstConnectionFromPin (int nodeId, int channel) const
    {
        for (const auto& c : connections)
            if (c.startsAt (nodeId, channel))
                return c;

        return {};
    }

    int Router::getNumSources (int nodeId, int channel) const noexcept
    {
        return (int) std::count_if (connections.begin(), connections.end(),
                                    [=] (const RoutingConnection& c) { return c.endsAt (nodeId, channel); });
    }

    // Connections to the listen bus are not counted, so listening to a pin does not make it look
    // connected; getNumNodeDestinations does the same for a whole node.
    int Router::getNumDestinations (int nodeId, int channel) const noexcept
    {
        return (int) std::count_if (connections.begin(), connections.end(),
                                    [=] (const RoutingConnection& c)
                                    { return c.startsAt (nodeId, channel) && c.inputNodeId != listenBusNodeId; });
    }

    int Router::getNumNodeDestinations (int nodeId) const noexcept
    {
        return (int) std::count_if (connections.begin(), connections.end(),
                                    [=] (const RoutingConnection& c)
                                    { return c.outputNodeId == nodeId && c.inputNodeId != listenBusNodeId; });
    }

    //==============================================================================
    bool Router::isNodeIsolated (int nodeId) const
    {
        auto* processor = RouterTexts::asProcessorBase (getNodeForId (nodeId));
        return processor != nullptr && processor->isIsolated();
    }

    // One bad destination condemns the whole point, even if its other connections are sound. A
    // point with a valid source and no connections is not damaged.
    bool Router::isDamagedPoint (const RoutingOutputPoint& point)
    {
        if (point.nodeId <= 0 || point.channelId < 0)
            return true;

        for (const auto* c : point.connections)
            if (c->inputNodeId <= 0 || c->inputChannelId < 0)
                return true;

        return false;
    }

    // Says whether a node's routing must stay as it is while a patch is applied. Being included in
    // the filter means being protected here, not being selected for change. ignoreIsolate lifts
    // the isolation only; the filter still applies.
    bool Router::isHeldBack (int nodeId, const GlobalSnapshotFilter* filter, bool ignoreIsolate) const
    {
        if (filter != nullptr && filter->isProcessorIncluded (nodeId))
            return true;

        return ! ignoreIsolate && isNodeIsolated (nodeId);
    }

    // Makes the routing of a patch, one output point at a time. Source pins that the patch does
    // not name are left alone. Unless keepExisting is set, a named pin first loses its old
    // connections, so a point with an empty list disconnects it. Connections with a held back node
    // at either end are neither removed nor added.
    void Router::applyConnections (const PatchContainer& patch, const GlobalSnapshotFilter* filter,
                                   bool notify, bool ignoreIsolate, bool keepExisting)
    {
        std::vector<RoutingConnection> toKeep;

        for (int p = 0; p < patch.getNumOutputPoints(); ++p)
        {
            const auto* point = patch.getOutputPoint (p);
            const auto sourceId = point->nodeId;
            const auto sourceChannel = point->channelId;

            // A damaged point (from a corrupt file or a peer) is passed over whole: taking a
            // source id of 0 as "disconnect" would clear every pin it names, and clearing the pin
            // of a point whose connections cannot be made would lose the routing it had.
            if (isDamagedPoint (*point))
                continue;

            if (isHeldBack (sourceId, filter, ignoreIsolate))
                continue;

            if (! keepExisting)
            {
                const auto removed = removeConnectionsWhere ([&] (const RoutingConnection& c)
                {
                    return c.startsAt (sourceId, sourceChannel) && ! isHeldBack (c.inputNodeId, filter, ignoreIsolate);
                });

                forgetKeptWhere ([&] (const RoutingConnection& c)
                {
                    return c.startsAt (sourceId, sourceChannel) && ! isHeldBack (c.inputNodeId, filter, ignoreIsolate);
                });

                if (removed > 0)
                    scheduleRebuild();
            }

            // A refused connection is examined by isKeepable, which accepts it only if it lies
            // beyond the hardware. Duplicates of live connections and loops are therefore not set
            // aside.
            for (const auto* c : point->connections)
            {
                if (isHeldBack (c->inputNodeId, filter, ignoreIsolate))
                    continue;

                // A connection to a hardware channel that the device does not have now is kept.
                if (! addConnection (sourceId, c->inputNodeId, sourceChannel, c->inputChannelId, false))
                    if (const RoutingConnection wanted { sourceId, sourceChannel, c->inputNodeId, c->inputChannelId }; isKeepable (wanted))
                        toKeep.push_back (wanted);
            }
        }

        keepAside (toKeep);

        if (notify)
            sendChangeMessage();
    }

    // Existing connections must be kept in the second step. The patch may hold points of nodes
    // that feed this one, as getConnectionsOfNode writes them with just the connection to this
    // node. Clearing such a source pin would also cut its connections to other nodes.
    void Router::replaceConnections (int nodeId, const PatchContainer& patch)
    {
        disconnectNode (nodeId, false);
        applyConnections (patch, nullptr, true, false, true);
    }

    // Clears only the node's MIDI pins, then adds the patch on top for the same reason as in
    // replaceConnections.
    void Router::replaceMidiConnections (int nodeId, const PatchContainer& patch)
    {
        disconnectMidiInput (nodeId, false);
        disconnectMidiOutput (nodeId, false);
        applyConnections (patch, nullptr, true, false, true);
    }

    // Replaces the contents of the patch with the audio routing. Unconnected outputs also get a
    // point, so that applying the patch later clears those pins. Connections to the listen bus are
    // left out.
    void Router::getAudioConnections (PatchContainer& patch) const
    {
        patch.clear();
        std::vector<RoutingOutputPoint*> nodePoints;

        for (const auto& node : nodes)
        {
            const auto nodeId = node->nodeId;
            const auto numOutputs = node->getProcessor() != nullptr ? node->getProcessor()->getTotalNumOutputChannels() : 0;

            nodePoints.clear();

            // Position in nodePoints equals the channel number. The pointers are used after
            // further points were added, so PatchContainer must not move its points.
            for (int channel = 0; channel < numOutputs; ++channel)
                nodePoints.push_back (patch.addOutputPoint (nodeId, channel));

            // The range test keeps the index inside nodePoints and passes over connections from
            // pins that are not among the node's audio outputs.
            for (const auto& c : connections)
                if (c.outputNodeId == nodeId && juce::isPositiveAndBelow (c.outputChannelId, numOutputs)
                     && c.inputNodeId != listenBusNodeId)
                    nodePoints[(size_t) c.outputChannelId]->addConnection (c.outputNodeId, c.outputChannelId,
                                                                           c.inputNodeId, c.inputChannelId, true);
        }

        // What is kept aside is part of the routing: it is written and made again later.
        for (const auto& c : kept)
            patch.addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, false);
    }

    // Replaces the contents of the patch with the MIDI routing, with an empty point for a node
    // that sends none. The kept list needs no look, because it holds audio connections only.
    void Router::getMidiConnections (PatchContainer& patch) const
    {
        patch.clear();

        for (const auto& node : nodes)
        {
            auto* point = patch.addOutputPoint (node->nodeId, midiChannelIndex);

            for (const auto& c : connections)
                if (c.startsAt (node->nodeId, midiChannelIndex))
                    point->addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, true);
        }
    }

    // Adds one node's routing to the patch without clearing it first. Incoming connections are
    // filed under the pins of their sources, since a patch is ordered by output point.
    void Router::getConnectionsOfNode (int nodeId, PatchContainer& patch) const
    {
        const auto numOutputs = getNumNodeOutputChannels (nodeId);
        const auto numInputs = getNumNodeInputChannels (nodeId);

        for (int channel = 0; channel < numOutputs; ++channel)
        {
            auto* point = patch.addOutputPoint (nodeId, channel);

            for (const auto& c : connections)
                if (c.startsAt (nodeId, channel))
                    point->addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, true);
        }

        for (int channel = 0; channel < numInputs; ++channel)
            for (const auto& c : connections)
                if (c.endsAt (nodeId, channel))
                    patch.addOutputPoint (c.outputNodeId, c.outputChannelId)
                        ->addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, true);

        for (const auto& c : kept)
            if (c.outputNodeId == nodeId || c.inputNodeId == nodeId)
                patch.addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, false);
    }

    // Also adds without clearing. An unknown node adds nothing, not even an empty point.
    void Router::getMidiConnectionsOfNode (int nodeId, PatchContainer& patch) const
    {
        if (! hasNode (nodeId))
            return;

        auto* point = patch.addOutputPoint (nodeId, midiChannelIndex);

        for (const auto& c : connections)
            if (c.startsAt (nodeId, midiChannelIndex))
                point->addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, true);

        for (const auto& c : connections)
            if (c.endsAt (nodeId, midiChannelIndex))
                patch.addOutputPoint (c.outputNodeId, c.outputChannelId)
                    ->addConnection (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId, true);
    }

    //==============================================================================
    void Router::addGraphStructureListener (GraphStructureListener* listener)
    {
        if (listener != nullptr)
            graphListeners.add (listener);
    }

    void Router::removeGraphStructureListener (GraphStructureListener* listener)
    {
        graphListeners.remove (listener);
    }

    void Router::removeAllGraphStructureListeners()
    {
        graphListeners.clear();
    }

    // Runs once for several scheduleRebuild calls made before the message loop gets to it, so a
    // large batch of edits reaches the listeners as one notification.
    void Router::handleAsyncUpdate()
    {
        graphListeners.call ([] (GraphStructureListener& l) { l.graphStructureChanged(); });
    }

    //==============================================================================
    void Router::scheduleRebuild()
    {
        triggerAsyncUpdate();
    }

    // Makes no checks: callers must have passed canConnect. The list and the links change together
    // here, as they do in removeConnectionsWhere.
    void Router::appendConnection (const RoutingConnection& connection)
    {
        connections.push_back (connection);
        linkConnection (connection);
    }

    // Links are stored per pair of nodes, not per channel. Two connections from A to B, left and
    // right, give one entry in B's sources with a count of 2, which keeps the loop search short.
    void Router::linkConnection (const RoutingConnection& c)
    {
        const auto source = getNodeIndex (c.outputNodeId);
        const auto destination = getNodeIndex (c.inputNodeId);

        if (source < 0 || destination < 0)
            return;

        auto& sources = nodeLinks[(size_t) destination].sources;

        for (auto& link : sources)
        {
            if (link.sourceIndex == source)
            {
                ++link.numConnections;
                return;
            }
        }

        sources.push_back ({ source, 1 });
    }

    // Lowers the count of the pair and drops the entry at 0. After one of two stereo connections
    // is removed, the count is 1 and the loop search still sees the link.
    void Router::unlinkConnection (const RoutingConnection& c)
    {
        const auto source = getNodeIndex (c.outputNodeId);
        const auto destination = getNodeIndex (c.inputNodeId);

        if (source < 0 || destination < 0)
            return;

        auto& sources = nodeLinks[(size_t) destination].sources;

        for (auto it = sources.begin(); it != sources.end(); ++it)
        {
            if (it->sourceIndex == source)
            {
                if (--it->numConnections <= 0)
                    sources.erase (it);

                // Leaving at once matters, because the erase has made the iterator invalid. A
                // source has only one entry, so there is no more to find.
                return;
            }
        }
    }
}
