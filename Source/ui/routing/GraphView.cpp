#include "ui/routing/GraphView.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"

namespace GraphViewIds
{
    static const juce::Identifier nodes ("Nodes");
    static const juce::Identifier node ("WireViewNode");
    static const juce::Identifier nodeId ("NodeId");
    static const juce::Identifier xPos ("XPos");
    static const juce::Identifier yPos ("YPos");
}

//==============================================================================
class GraphView::NodeComponent final : public juce::Component
{
public:
    NodeComponent (int id, const juce::String& nodeName)
        : nodeId (id), name (nodeName)
    {
        setComponentID ("wire-node-" + juce::String (nodeId));
        setSize (nodeWidth, nodeHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff3b3b3b));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText (name, getLocalBounds().reduced (6, 0), juce::Justification::centred, true);
    }

    void mouseDown (const juce::MouseEvent& e) override   { dragger.startDraggingComponent (this, e); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        dragger.dragComponent (this, e, nullptr);

        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    const int nodeId;
    juce::String name;

private:
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeComponent)
};

//==============================================================================
GraphView::GraphView (DataModule* root)
    : dataModule (root)
{
    setComponentID ("wire-graph");

    if (auto* router = getRouter())
        routerEvents.emplace (*router, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener);

    updateNodes();
}

GraphView::~GraphView() = default;

AudioEngine::Router* GraphView::getRouter() const
{
    return dataModule != nullptr && dataModule->getAudioCore() != nullptr ? &dataModule->getAudioCore()->getRouter() : nullptr;
}

GraphView::NodeComponent* GraphView::findNode (int nodeId) const
{
    for (auto* node : nodes)
        if (node->nodeId == nodeId)
            return node;

    return nullptr;
}

juce::Point<int> GraphView::getNextFreePosition() const
{
    constexpr int columns = 5;
    const auto index = nodes.size();
    return { 20 + (index % columns) * (nodeWidth + 40), 20 + (index / columns) * (nodeHeight + 60) };
}

void GraphView::updateNodes()
{
    auto* router = getRouter();

    for (int i = nodes.size(); --i >= 0;)
        if (router == nullptr || ! router->hasNode (nodes.getUnchecked (i)->nodeId))
            nodes.remove (i);

    for (int i = 0; router != nullptr && i < router->getNumNodes(); ++i)
    {
        auto* routerNode = router->getNode (i);

        if (routerNode == nullptr)
            continue;

        auto* processor = routerNode->getProcessor();
        const auto name = processor != nullptr ? processor->getName() : juce::String (routerNode->nodeId);

        if (auto* existing = findNode (routerNode->nodeId))
        {
            existing->name = name;
            continue;
        }

        const auto position = getNextFreePosition();
        auto* node = nodes.add (new NodeComponent (routerNode->nodeId, name));
        node->setTopLeftPosition (position);
        addAndMakeVisible (node);
    }

    repaint();
}

juce::Point<int> GraphView::getNodePosition (int nodeId) const
{
    if (auto* node = findNode (nodeId))
        return node->getPosition();

    return { -1, -1 };
}

void GraphView::setNodePosition (int nodeId, juce::Point<int> position)
{
    if (auto* node = findNode (nodeId))
    {
        node->setTopLeftPosition (position);
        repaint();
    }
}

void GraphView::saveNodePositions (juce::ValueTree& tree) const
{
    juce::ValueTree stored (GraphViewIds::nodes);

    for (auto* node : nodes)
    {
        juce::ValueTree entry (GraphViewIds::node);
        entry.setProperty (GraphViewIds::nodeId, (juce::int64) node->nodeId, nullptr);
        entry.setProperty (GraphViewIds::xPos, node->getX(), nullptr);
        entry.setProperty (GraphViewIds::yPos, node->getY(), nullptr);
        stored.appendChild (entry, nullptr);
    }

    tree.appendChild (stored, nullptr);
}

void GraphView::restoreNodePositions (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // The router's change message for the nodes a load just made may still be on its way.
    updateNodes();

    // While a project loads, a processor whose stored id was taken is found under its new id.
    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    for (const auto& entry : tree.getChildWithName (GraphViewIds::nodes))
    {
        if (! entry.hasType (GraphViewIds::node) || ! entry.hasProperty (GraphViewIds::nodeId))
            continue;

        const auto storedId = (int) (juce::int64) entry.getProperty (GraphViewIds::nodeId);

        if (auto* node = findNode (processors != nullptr ? processors->findRestoredProcessorId (storedId) : storedId))
            node->setTopLeftPosition ((int) entry.getProperty (GraphViewIds::xPos, node->getX()),
                                      (int) entry.getProperty (GraphViewIds::yPos, node->getY()));
    }

    repaint();
}

void GraphView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateNodes();
}

void GraphView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
    auto* router = getRouter();

    if (router == nullptr)
        return;

    for (auto* source : nodes)
    {
        for (const auto& connection : router->getConnectionsOutOf (source->nodeId))
        {
            if (auto* destination = findNode (connection.inputNodeId))
            {
                const auto midi = connection.outputChannelId == AudioEngine::Router::midiChannelIndex;
                g.setColour (midi ? juce::Colour (0xfffca525) : juce::Colour (0xff99eb3f));
                g.drawLine ((float) source->getRight(), (float) source->getBounds().getCentreY(),
                            (float) destination->getX(), (float) destination->getBounds().getCentreY(), 1.5f);
            }
        }
    }
}
