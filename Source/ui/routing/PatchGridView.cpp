#include "ui/routing/PatchGridView.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"

PatchGridView::PatchGridView (DataModule* root)
    : dataModule (root)
{
    setComponentID ("patch-grid");

    if (auto* router = getRouter())
        routerEvents.emplace (*router, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener);

    rebuildLabels();
}

PatchGridView::~PatchGridView() = default;

AudioEngine::Router* PatchGridView::getRouter() const
{
    return dataModule != nullptr && dataModule->getAudioCore() != nullptr ? &dataModule->getAudioCore()->getRouter() : nullptr;
}

juce::String PatchGridView::describePin (int nodeId, int channel, bool output) const
{
    auto* router = getRouter();

    // The hardware input node's outputs are the device's inputs, and the other way round.
    if (nodeId == AudioEngine::Router::hardwareInputNodeId)
        return router->getHardwareInputLabel (channel);

    if (nodeId == AudioEngine::Router::hardwareOutputNodeId)
        return router->getHardwareOutputLabel (channel);

    auto* processor = router->getProcessorForId (nodeId);
    const auto name = processor != nullptr ? processor->getName() : juce::String (nodeId);
    return name + (output ? " Out " : " In ") + juce::String (channel + 1);
}

void PatchGridView::readPins (const std::vector<int>& sourceIds, const std::vector<int>& destinationIds)
{
    sources.clear();
    destinations.clear();

    if (auto* router = getRouter())
    {
        for (auto id : sourceIds)
            for (int channel = 0; channel < router->getNumNodeOutputChannels (id); ++channel)
                sources.push_back ({ id, channel, describePin (id, channel, true) });

        for (auto id : destinationIds)
            for (int channel = 0; channel < router->getNumNodeInputChannels (id); ++channel)
                destinations.push_back ({ id, channel, describePin (id, channel, false) });
    }

    repaint();
}

void PatchGridView::updateChannelNames()
{
    // Nodes that left the router since the last rebuild have no channels to read.
    std::vector<int> presentSources, presentDestinations;

    if (auto* router = getRouter())
    {
        for (auto id : sourceNodes)
            if (router->hasNode (id))
                presentSources.push_back (id);

        for (auto id : destinationNodes)
            if (router->hasNode (id))
                presentDestinations.push_back (id);
    }

    readPins (presentSources, presentDestinations);
}

void PatchGridView::rebuildLabels()
{
    sourceNodes.clear();
    destinationNodes.clear();

    if (auto* router = getRouter())
    {
        for (int i = 0; i < router->getNumNodes(); ++i)
        {
            if (auto* node = router->getNode (i))
            {
                if (router->getNumNodeOutputChannels (node->nodeId) > 0)
                    sourceNodes.push_back (node->nodeId);

                if (router->getNumNodeInputChannels (node->nodeId) > 0)
                    destinationNodes.push_back (node->nodeId);
            }
        }
    }

    readPins (sourceNodes, destinationNodes);
}

juce::Point<int> PatchGridView::getCrosspointAt (juce::Point<int> position) const
{
    const auto column = (position.x - labelWidth) / cellSize;
    const auto row = (position.y - labelWidth) / cellSize;

    if (position.x < labelWidth || position.y < labelWidth
         || ! juce::isPositiveAndBelow (row, (int) sources.size())
         || ! juce::isPositiveAndBelow (column, (int) destinations.size()))
        return { -1, -1 };

    return { row, column };
}

juce::Point<int> PatchGridView::getCrosspointCentre (int sourceIndex, int destinationIndex) const
{
    return { labelWidth + destinationIndex * cellSize + cellSize / 2,
             labelWidth + sourceIndex * cellSize + cellSize / 2 };
}

void PatchGridView::toggleCrosspoint (int sourceIndex, int destinationIndex)
{
    auto* router = getRouter();

    if (router == nullptr
         || ! juce::isPositiveAndBelow (sourceIndex, (int) sources.size())
         || ! juce::isPositiveAndBelow (destinationIndex, (int) destinations.size()))
        return;

    const auto& source = sources[(size_t) sourceIndex];
    const auto& destination = destinations[(size_t) destinationIndex];

    if (router->isConnected (source.nodeId, source.channel, destination.nodeId, destination.channel))
        router->removeConnection (source.nodeId, source.channel, destination.nodeId, destination.channel, true);
    else
        router->addConnection (source.nodeId, destination.nodeId, source.channel, destination.channel, true);
}

void PatchGridView::mouseDown (const juce::MouseEvent& e)
{
    const auto crosspoint = getCrosspointAt (e.getPosition());

    if (crosspoint.x >= 0)
        toggleCrosspoint (crosspoint.x, crosspoint.y);
}

void PatchGridView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void PatchGridView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
    auto* router = getRouter();

    if (router == nullptr)
        return;

    g.setFont (12.0f);

    for (size_t row = 0; row < sources.size(); ++row)
    {
        const auto y = labelWidth + (int) row * cellSize;
        g.setColour (juce::Colours::white);
        g.drawText (sources[row].name, 4, y, labelWidth - 8, cellSize, juce::Justification::centredRight, true);
    }

    for (size_t column = 0; column < destinations.size(); ++column)
    {
        const auto x = labelWidth + (int) column * cellSize;
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) x, (float) labelWidth));
        g.setColour (juce::Colours::white);
        g.drawText (destinations[column].name, x + 4, labelWidth - cellSize, labelWidth - 8, cellSize,
                    juce::Justification::centredLeft, true);
    }

    for (size_t row = 0; row < sources.size(); ++row)
    {
        for (size_t column = 0; column < destinations.size(); ++column)
        {
            const auto cell = juce::Rectangle<int> (labelWidth + (int) column * cellSize, labelWidth + (int) row * cellSize,
                                                    cellSize, cellSize).reduced (2);
            const auto& s = sources[row];
            const auto& d = destinations[column];
            const auto connected = router->isConnected (s.nodeId, s.channel, d.nodeId, d.channel);

            g.setColour (connected ? juce::Colour (0xff99eb3f) : juce::Colour (0xff3b3b3b));
            g.fillRect (cell);
        }
    }
}
