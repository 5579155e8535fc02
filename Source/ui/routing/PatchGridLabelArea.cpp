/*
 * Keeps the nodes of one strip in order, lays the visible ones end to end and translates between
 * strip cells and node channels. Adding or removing a node, or switching a group's visibility,
 * ends in resized(), which places the nodes and then fits the strip's length to their sum. The
 * lookups read the nodes' component bounds and keep no table of their own, so they are right only
 * once a layout has run after a change. Hover changes arrive from the matrix as change messages
 * and become a highlight on one node.
 */
#include "ui/routing/PatchGridLabelArea.h"

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/routing/PatchGirdHWProcessorNode.h"
#include "ui/routing/PatchGirdProcessorNode.h"
#include "ui/routing/PatchGridXpointArea.h"

namespace
{
    constexpr int audioCueNodeId = 159;

    // Answers true without a model, without settings or for a key that was never stored, so a
    // group shows by default.
    bool readSetting (DataModule* model, const juce::Identifier& key)
    {
        auto* settings = model != nullptr ? model->getSettings() : nullptr;
        return settings == nullptr || settings->getBoolValue (key, true);
    }

    /** Fixed nodes first, then chains in chain order, then plug-ins; equal ones keep their order. */
    struct NodeOrder
    {
        static int groupOf (const PatchGridNode& node)
        {
            // A node whose processor is gone yields null here; both casts then fail and it sorts
            // with the fixed nodes.
            auto* processor = node.getProcessor();

            if (dynamic_cast<ProcessorChain*> (processor) != nullptr)
                return 1;

            if (dynamic_cast<PluginContainer*> (processor) != nullptr)
                return 2;

            return 0;
        }

        static int compareElements (const PatchGridNode* a, const PatchGridNode* b)
        {
            const auto groupA = groupOf (*a), groupB = groupOf (*b);

            if (groupA != groupB)
                return groupA < groupB ? -1 : 1;

            // The groups are equal here, so both nodes are chains. The static casts below rely on
            // groupOf having just proved that type.
            if (groupA == 1)
            {
                const auto orderA = static_cast<ProcessorChain*> (a->getProcessor())->getChainOrder();
                const auto orderB = static_cast<ProcessorChain*> (b->getProcessor())->getChainOrder();
                return orderA < orderB ? -1 : (orderA > orderB ? 1 : 0);
            }

            return 0;
        }
    };
}

PatchGridLabelArea::PatchGridLabelArea (int outputsFlag, DataModule* root)
    : outputs (outputsFlag), dataModule (root)
{
}

PatchGridLabelArea::~PatchGridLabelArea() = default;

void PatchGridLabelArea::addHardwareNode()
{
    // A strip holds at most one hardware node, so a second call changes nothing.
    if (hardwareNode != nullptr)
        return;

    const auto id = isSourceStrip() ? AudioEngine::Router::hardwareInputNodeId : AudioEngine::Router::hardwareOutputNodeId;
    auto* audioCore = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    hardwareNode = new PatchGirdHWProcessorNode (id, outputs, audioCore);
    // The array owns the node, and hardwareNode is a second, non-owning pointer to it. Index 0
    // puts it ahead of fixed nodes added earlier, and the stable sort keeps it there.
    nodes.insert (0, hardwareNode);
    addChildComponent (hardwareNode);
    hardwareNode->setVisible (readSetting (dataModule, isSourceStrip() ? SettingsKeys::patchGridShowHWI
                                                                       : SettingsKeys::patchGridShowHWO));
    resized();
    sortAndLayout();
}

void PatchGridLabelArea::addProcessorNode (VnProcessorBase* processor)
{
    // A null processor or an id already on the strip is ignored, so the same processor may be
    // announced more than once.
    if (processor == nullptr || findNode (processor->getProcessorId()) != nullptr)
        return;

    auto* audioCore = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    // The node finds its processor by looking this id up in the router, so the processor must be
    // registered there before this call.
    auto* node = nodes.add (new PatchGirdProcessorNode (processor->getProcessorId(), outputs, audioCore));
    sortNodes();
    addChildComponent (node);

    auto visible = true;

    // A chain's outputs are listed on the source strip and its inputs on the destination strip,
    // and each side has its own setting.
    if (dynamic_cast<ProcessorChain*> (processor) != nullptr)
        visible = readSetting (dataModule, isSourceStrip() ? SettingsKeys::patchGridShowChainOut : SettingsKeys::patchGridShowChainIn);
    else if (isSourceStrip() && processor->getProcessorId() == audioCueNodeId)
        visible = readSetting (dataModule, SettingsKeys::patchGridShowAudioCue);

    node->setVisible (visible);
    resized();
}

void PatchGridLabelArea::removeProcessorNode (VnProcessorBase* processor)
{
    auto* node = processor != nullptr ? findNode (processor->getProcessorId()) : nullptr;

    if (node == nullptr)
    {
        sortNodes();
        return;
    }

    removeChildComponent (node);

    // Has to happen before removeObject deletes the node, or hardwareNode would be left dangling.
    if (node == static_cast<PatchGridNode*> (hardwareNode))
        hardwareNode = nullptr;

    nodes.removeObject (node);
    resized();
}

void PatchGridLabelArea::sortNodes()
{
    NodeOrder order;
    // The flag asks for a stable sort. Two fixed nodes or two plug-ins compare as equal, and
    // without it their order of arrival could be lost.
    nodes.sort (order, true);
}

void PatchGridLabelArea::sortAndLayout()
{
    sortNodes();
    resized();
}

void PatchGridLabelArea::setNodeVisible (int nodeId, bool shouldBeVisible)
{
    // Only flips the flag and leaves the layout to the caller, so setChainsVisible can change many
    // nodes and lay out once.
    if (auto* node = findNode (nodeId))
        node->setVisible (shouldBeVisible);
}

void PatchGridLabelArea::setHardwareVisible (bool shouldBeVisible)
{
    // Each strip has just one of the two hardware ids; the call for the other finds no node and
    // does nothing.
    setNodeVisible (AudioEngine::Router::hardwareInputNodeId, shouldBeVisible);
    setNodeVisible (AudioEngine::Router::hardwareOutputNodeId, shouldBeVisible);
    resized();
}

void PatchGridLabelArea::setChainsVisible (bool shouldBeVisible)
{
    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    if (auto* chains = processors != nullptr ? processors->getChainManager() : nullptr)
        for (int i = 0; i < chains->getNumChains(); ++i)
            if (auto* chain = chains->getChain (i))
                setNodeVisible (chain->getProcessorId(), shouldBeVisible);

    resized();
}

void PatchGridLabelArea::setAudioCueVisible (bool shouldBeVisible)
{
    setNodeVisible (audioCueNodeId, shouldBeVisible);
    resized();
}

PatchGridNode* PatchGridLabelArea::findNode (int nodeId) const
{
    for (auto* node : nodes)
        if (node->getNodeId() == nodeId)
            return node;

    return nullptr;
}

int PatchGridLabelArea::positionAlongAxis (const juce::Component& c) const
{
    return isSourceStrip() ? c.getY() : c.getX();
}

PatchGridNode* PatchGridLabelArea::getNodeAtIndex (int cellIndex) const
{
    if (cellIndex < 0)
        return nullptr;

    // The start of the cell in pixels: cell 3 starts at 75.
    const auto position = cellIndex * PatchGridNode::cellSize;

    for (auto* node : nodes)
    {
        const auto start = positionAlongAxis (*node);
        const auto length = isSourceStrip() ? node->getHeight() : node->getWidth();

        // The range excludes its end. A node of 50 pixels that starts at 25 owns cells 1 and 2,
        // while cell 3, at 75, belongs to the next node. Hidden nodes are skipped because they
        // keep the bounds of an earlier layout.
        if (node->isVisible() && position >= start && position < start + length)
            return node;
    }

    return nullptr;
}

int PatchGridLabelArea::getNodeForIndex (int cellIndex, int& channel) const
{
    if (auto* node = getNodeAtIndex (cellIndex))
    {
        // For a node that starts at 50, cell 3 gives (75 - 50) / 25, channel 1. A node without
        // channels still fills one cell, so channel 0 can be reported for it.
        channel = (cellIndex * PatchGridNode::cellSize - positionAlongAxis (*node)) / PatchGridNode::cellSize;
        return node->getNodeId();
    }

    return 0;
}

int PatchGridLabelArea::findIndexForChannel (int nodeId, int channel) const
{
    for (auto* node : nodes)
    {
        if (node->getNodeId() != nodeId || ! node->isVisible())
            continue;

        // A connection the processor no longer has a channel for has no cell of its own: it
        // would land on the next node's.
        if (! juce::isPositiveAndBelow (channel, node->getNumChannels()))
            return -1;

        // The inverse of getNodeForIndex: channel 2 of a node that starts at 75 gives (50 + 75) /
        // 25, cell 5.
        return (channel * PatchGridNode::cellSize + positionAlongAxis (*node)) / PatchGridNode::cellSize;
    }

    return -1;
}

void PatchGridLabelArea::refreshHardwareLayout()
{
    // The node's painted copy is renewed first; resized() then places the nodes by the current
    // channel counts.
    if (hardwareNode != nullptr)
        hardwareNode->refreshLayout();

    resized();
}

void PatchGridLabelArea::resized()
{
    int total = 0;

    for (auto* node : nodes)
    {
        if (! node->isVisible())
            continue;

        // The extent comes from the processor's current channel count, not from the layout copy
        // that the node paints from.
        const auto extent = node->getExtent();

        if (isSourceStrip())
            node->setBounds (0, total, getWidth(), extent);
        else
            node->setBounds (total, 0, extent, getHeight());

        total += extent;
    }

    // setSize calls this method again when the size changes. The second pass arrives at the same
    // total and stops here, so the recursion ends. Only the length is set; the other dimension is
    // left as the owner chose it.
    if (total != (isSourceStrip() ? getHeight() : getWidth()))
    {
        if (isSourceStrip())
            setSize (getWidth(), total);
        else
            setSize (total, getHeight());
    }
}

void PatchGridLabelArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff212125));
}

void PatchGridLabelArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A message from any other source only repaints the nodes.
    if (auto* matrix = dynamic_cast<PatchGridXpointArea*> (source))
    {
        const auto hovered = matrix->getHoveredCell();

        // The mark stays on its node until the next hover change, whatever repaints meanwhile.
        for (auto* node : nodes)
            node->clearHighlight();

        // Rows are picked by y and columns by x. A negative index finds no node, which leaves
        // every mark cleared.
        if (auto* node = getNodeAtIndex (isSourceStrip() ? hovered.y : hovered.x))
            node->setHighlight (isSourceStrip() ? hovered.y : hovered.x);
    }

    // All nodes repaint, since the one that just lost its mark has to be redrawn as well.
    for (auto* node : nodes)
        node->repaint();
}
