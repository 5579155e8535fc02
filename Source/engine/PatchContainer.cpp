/*
 * Holds a routing patch as an owned array of output points, each owning the connections that leave
 * it, and converts it to and from a value tree. Look-ups are linear scans in array order, so the
 * order in which points were added decides which of several matches is found. The replacing
 * operations are a silent removal followed by addConnection, which sends the one change message
 * for both steps. Writing and restoring share the id helpers at the top, so that 32-bit node ids
 * survive being stored as wider unsigned numbers.
 */
#include "engine/PatchContainer.h"

#include <cmath>
#include <limits>

namespace PatchContainerTree
{
    // These strings are the stored form. Writing and restoring both use the property names, so a
    // renamed one would make existing trees read as 0 or false there. The two type names are only
    // written; restoring does not check them.
    static const juce::Identifier outputsType ("outputs");
    static const juce::Identifier pointType ("point");
    static const juce::Identifier nodeId ("nodeId");
    static const juce::Identifier channelId ("channelId");
    static const juce::Identifier outputNodeId ("outputNodeId");
    static const juce::Identifier outputChannelId ("outputChannelId");
    static const juce::Identifier inputNodeId ("inputNodeId");
    static const juce::Identifier inputChannelId ("inputChannelId");
    static const juce::Identifier isMidi ("isMidi");

    /** A node id as stored: the id taken as an unsigned 32-bit number, widened. */
    static juce::var nodeIdValue (int id)
    {
        return juce::var ((juce::int64) (juce::uint32) id);
    }

    /** A stored number as a 64-bit integer. Values of other kinds (text, arrays, objects, and
        numbers that no integer can hold) read as 0, so a damaged tree cannot make the conversion
        misbehave. */
    static juce::int64 readInteger (const juce::var& value)
    {
        if (value.isInt() || value.isInt64() || value.isBool())
            return (juce::int64) value;

        if (value.isDouble())
        {
            const auto d = (double) value;

            // The upper bound must be strict: the largest 64-bit integer, 2^63 - 1, rounds up to
            // 2^63 as a double, which no longer fits. NaN and infinities fail the first test. What
            // passes is truncated towards zero, so 3.9 reads as 3.
            if (std::isfinite (d) && d >= (double) std::numeric_limits<juce::int64>::min()
                                  && d < (double) std::numeric_limits<juce::int64>::max())
                return (juce::int64) d;

            return 0;
        }

        // Text is parsed as a decimal number: "12" reads as 12, and text without a leading number
        // as 0.
        if (value.isString())
            return value.toString().getLargeIntValue();

        return 0;
    }

    /** A node or channel id as read: the low 32 bits of the stored integer. */
    static int readId (const juce::ValueTree& tree, const juce::Identifier& name)
    {
        // Undoes nodeIdValue: an id of -1 is stored as 4294967295, whose low 32 bits are -1 again.
        // Going through unsigned types keeps the narrowing from depending on the sign; a stored
        // 4294967297 reads as 1.
        return (int) (juce::uint32) (juce::uint64) readInteger (tree.getProperty (name));
    }
}

PatchContainer::PatchContainer() = default;
PatchContainer::~PatchContainer() = default;

//==============================================================================
RoutingOutputPoint* PatchContainer::findOutputPoint (int nodeId, int channelId) const noexcept
{
    for (auto* point : points)
        if (point->nodeId == nodeId && point->channelId == channelId)
            return point;

    return nullptr;
}

bool PatchContainer::isConnected (int outputNode, int outputChannel, int inputNode, int inputChannel) const noexcept
{
    for (auto* point : points)
        for (auto* c : point->connections)
            if (c->hasSameRoute (outputNode, outputChannel, inputNode, inputChannel))
                return true;

    return false;
}

int PatchContainer::getNumSources (int inputNode, int inputChannel) const noexcept
{
    int count = 0;

    for (auto* point : points)
        for (auto* c : point->connections)
            if (c->endsAt (inputNode, inputChannel))
                ++count;

    return count;
}

int PatchContainer::getNumDestinations (int nodeId, int channelId) const noexcept
{
    // Unlike getNumSources, this does not add up points that share the pin: with two such points
    // holding 2 and 3 connections, the answer is 2.
    if (auto* point = findOutputPoint (nodeId, channelId))
        return point->getNumConnections();

    return 0;
}

RoutingConnection* PatchContainer::findConnectionToInput (int inputNode, int inputChannel) const noexcept
{
    for (auto* point : points)
        for (auto* c : point->connections)
            if (c->endsAt (inputNode, inputChannel))
                return c;

    return nullptr;
}

RoutingConnection* PatchContainer::findConnectionFromOutput (int outputNode, int outputChannel) const noexcept
{
    for (auto* point : points)
        for (auto* c : point->connections)
            if (c->startsAt (outputNode, outputChannel))
                return c;

    return nullptr;
}

//==============================================================================
void PatchContainer::addConnection (int outputNode, int outputChannel, int inputNode, int inputChannel, bool broadcast)
{
    // The check covers every point and compares the connections' own output fields, so a route
    // held under a different point also prevents the addition.
    if (! isConnected (outputNode, outputChannel, inputNode, inputChannel))
    {
        auto* point = findOutputPoint (outputNode, outputChannel);

        if (point == nullptr)
            point = addOutputPoint (outputNode, outputChannel);

        // The MIDI flag follows from the input channel alone; the output channel is not consulted.
        point->addConnection (outputNode, outputChannel, inputNode, inputChannel, inputChannel == midiChannelId);
    }

    if (broadcast)
        sendChangeMessage();
}

void PatchContainer::connectReplacingInput (int outputNode, int outputChannel, int inputNode, int inputChannel, bool replace, bool broadcast)
{
    // Only one connection goes, however many end at the pin: with sources 10, 11 and 12 in that
    // order, replacing with 13 leaves 11, 12 and 13. The removal stays silent because
    // addConnection broadcasts afterwards.
    if (replace)
        removeInputConnection (inputNode, inputChannel, false);

    addConnection (outputNode, outputChannel, inputNode, inputChannel, broadcast);
}

void PatchContainer::connectReplacingOutput (int outputNode, int outputChannel, int inputNode, int inputChannel, bool replace, bool broadcast)
{
    // Takes all connections of that point at once. The addition then makes a new point at the end
    // of the array, unless another point with the same pin remains, which receives the connection
    // instead.
    if (replace)
        removeOutputPoint (outputNode, outputChannel, false);

    addConnection (outputNode, outputChannel, inputNode, inputChannel, broadcast);
}

void PatchContainer::connectMidiReplacingInput (int outputNode, int inputNode, bool replace, bool broadcast)
{
    connectReplacingInput (outputNode, midiChannelId, inputNode, midiChannelId, replace, broadcast);
}

void PatchContainer::connectMidiReplacingOutput (int outputNode, int inputNode, bool replace, bool broadcast)
{
    connectReplacingOutput (outputNode, midiChannelId, inputNode, midiChannelId, replace, broadcast);
}

void PatchContainer::removeInputConnection (int inputNode, int inputChannel, bool broadcast)
{
    for (auto* point : points)
    {
        for (int i = 0; i < point->connections.size(); ++i)
        {
            if (point->connections.getUnchecked (i)->endsAt (inputNode, inputChannel))
            {
                // Deletes the connection object, so pointers to it from the find methods become
                // invalid. The loops end right after, as only the first match may go.
                point->connections.remove (i);

                if (broadcast)
                    sendChangeMessage();

                return;
            }
        }
    }
}

void PatchContainer::removeOutputPoint (int nodeId, int channelId, bool broadcast)
{
    // The array owns the point, so this deletes it; pointers obtained earlier to it must not be
    // used afterwards.
    if (auto* point = findOutputPoint (nodeId, channelId))
        points.removeObject (point);

    if (broadcast)
        sendChangeMessage();
}

void PatchContainer::removeConnection (int outputNode, int outputChannel, int inputNode, int inputChannel)
{
    if (auto* point = findOutputPoint (outputNode, outputChannel))
    {
        for (int i = 0; i < point->connections.size(); ++i)
        {
            // Only the input side is compared, since the point already stands for the source.
            if (point->connections.getUnchecked (i)->endsAt (inputNode, inputChannel))
            {
                point->connections.remove (i);
                return;
            }
        }
    }
}

RoutingOutputPoint* PatchContainer::addOutputPoint (int nodeId, int channelId)
{
    // The array takes ownership; the returned pointer is valid until the point is removed, the
    // container is cleared or a remap replaces the points.
    return points.add (new RoutingOutputPoint (nodeId, channelId));
}

void PatchContainer::clear()
{
    points.clear();
}

// Builds a complete copy from the old ids, so exchanging two ids (1 to 2 and 2 to 1) works without
// one mapping feeding the other. newIdOf is called again for each occurrence of an id and must
// give the same answer each time, or points and their connections drift apart.
int PatchContainer::remapNodeIds (const std::function<int (int nodeId)>& newIdOf)
{
    int numChanged = 0;
    juce::OwnedArray<RoutingOutputPoint> remapped;

    for (auto* point : points)
    {
        auto* copy = remapped.add (new RoutingOutputPoint (newIdOf (point->nodeId), point->channelId));
        numChanged += copy->nodeId != point->nodeId ? 1 : 0;

        for (auto* c : point->connections)
        {
            const auto outputNode = newIdOf (c->outputNodeId);
            const auto inputNode = newIdOf (c->inputNodeId);
            // Counts occurrences, not distinct ids: a point of node 5 with two connections from 5,
            // remapped to 7, counts 3 when the input nodes stay the same.
            numChanged += (outputNode != c->outputNodeId ? 1 : 0) + (inputNode != c->inputNodeId ? 1 : 0);
            copy->addConnection (outputNode, c->outputChannelId, inputNode, c->inputChannelId, c->isMidi);
        }
    }

    // After the swap the old points are deleted with the local array, which invalidates pointers
    // to them. When nothing changed the copy is dropped and the existing objects stay.
    if (numChanged > 0)
        points.swapWith (remapped);

    return numChanged;
}

//==============================================================================
void PatchContainer::writeToValueTree (juce::ValueTree containerTree) const
{
    using namespace PatchContainerTree;

    // A ValueTree is a reference to shared data, so children appended to this by-value parameter
    // appear in the caller's tree. An invalid tree has no data to append to.
    if (! containerTree.isValid())
        return;

    for (auto* point : points)
    {
        juce::ValueTree outputs (outputsType);
        outputs.setProperty (nodeId, nodeIdValue (point->nodeId), nullptr);
        // Channel ids are stored as plain signed integers, not widened like node ids; readId gives
        // the same value back from either form.
        outputs.setProperty (channelId, point->channelId, nullptr);

        for (auto* c : point->connections)
        {
            juce::ValueTree entry (pointType);
            entry.setProperty (outputNodeId, nodeIdValue (c->outputNodeId), nullptr);
            entry.setProperty (outputChannelId, c->outputChannelId, nullptr);
            entry.setProperty (inputNodeId, nodeIdValue (c->inputNodeId), nullptr);
            entry.setProperty (inputChannelId, c->inputChannelId, nullptr);
            entry.setProperty (isMidi, c->isMidi, nullptr);
            outputs.appendChild (entry, nullptr);
        }

        // Children already in the tree are kept, so a second write to the same tree repeats the
        // points.
        containerTree.appendChild (outputs, nullptr);
    }
}

void PatchContainer::restoreFromValueTree (const juce::ValueTree& containerTree)
{
    using namespace PatchContainerTree;

    for (const auto& outputs : containerTree)
    {
        const auto node = readId (outputs, nodeId);
        const auto channel = readId (outputs, channelId);

        // Points that shared a pin when written come back as one, holding the connections of both.
        auto* point = findOutputPoint (node, channel);

        if (point == nullptr)
            point = addOutputPoint (node, channel);

        for (const auto& entry : outputs)
        {
            const auto outNode = readId (entry, outputNodeId);
            const auto outChannel = readId (entry, outputChannelId);
            const auto inNode = readId (entry, inputNodeId);
            const auto inChannel = readId (entry, inputChannelId);
            const auto midi = (bool) entry.getProperty (isMidi);

            // Looks only in this point and includes the MIDI flag, so it is narrower than the
            // check in addConnection: the same route with the other flag, or under another point,
            // is still added. The output fields are kept as stored, even where they differ from
            // the point's pin.
            if (! point->contains (outNode, outChannel, inNode, inChannel, midi))
                point->addConnection (outNode, outChannel, inNode, inChannel, midi);
        }
    }
}
