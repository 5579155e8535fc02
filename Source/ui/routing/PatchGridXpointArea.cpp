/*
 * Turns the crosspoint matrix into router calls and draws the connections that result. Both strips
 * translate between cell indices and node channels: paint asks them where a connection lies,
 * toggleCell asks them which channels a cell stands for. Mouse handlers keep the hover and drag
 * cells, and the toggling itself waits for the mouse release. A toggle never edits the connection
 * copy that paint uses; the router's change message makes readConnections fetch it afresh.
 */
#include "ui/routing/PatchGridXpointArea.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "engine/RoutingOutputPoint.h"
#include "model/DataModule.h"
#include "ui/routing/PatchGridLabelArea.h"

namespace
{
    // Gives null when there is no model or no audio core yet, so callers test the result before
    // they use it.
    AudioEngine::Router* routerOf (DataModule* model)
    {
        return model != nullptr && model->getAudioCore() != nullptr ? &model->getAudioCore()->getRouter() : nullptr;
    }
}

PatchGridXpointArea::PatchGridXpointArea (DataModule* root, PatchGridLabelArea& sourceStrip, PatchGridLabelArea& destinationStrip)
    : dataModule (root), sources (sourceStrip), destinations (destinationStrip),
      sourceEvents (sourceStrip, *this, &juce::Component::addComponentListener, &juce::Component::removeComponentListener),
      destinationEvents (destinationStrip, *this, &juce::Component::addComponentListener, &juce::Component::removeComponentListener)
{
    // A starting size that holds until one of the strips reports a resize.
    setSize (300, 800);

    if (auto* router = routerOf (dataModule))
        routerEvents.emplace (*router, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener);

    // The matrix shows the connections there are now, not only those of the next change.
    readConnections();
}

PatchGridXpointArea::~PatchGridXpointArea() = default;

void PatchGridXpointArea::readConnections()
{
    // Cleared before the router is looked up, so without a router the matrix shows no connections.
    connections.clear();

    if (auto* router = routerOf (dataModule))
        router->getAudioConnections (connections);

    repaint();
}

void PatchGridXpointArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    readConnections();
}

void PatchGridXpointArea::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The destination strip gives the width and the source strip the height, whichever of them
    // changed. Plain moves are ignored because they do not alter the number of cells.
    if (wasResized)
        setSize (destinations.getWidth(), sources.getHeight());
}

void PatchGridXpointArea::toggleCell (int column, int row)
{
    auto* router = routerOf (dataModule);
    int sourceChannel = 0, destinationChannel = 0;
    const auto sourceId = sources.getNodeForIndex (row, sourceChannel);
    const auto destinationId = destinations.getNodeForIndex (column, destinationChannel);

    // A node id of 0 means that the strip has no node at that index, so the part of a diagonal run
    // that leaves the strips does nothing.
    if (router == nullptr || sourceId == 0 || destinationId == 0)
        return;

    if (router->isConnected (sourceId, sourceChannel, destinationId, destinationChannel))
    {
        router->removeConnection (sourceId, sourceChannel, destinationId, destinationChannel, false);
        // Change messages are delivered asynchronously and merged, so removing a run of several
        // cells does not cost one re-read for each cell.
        router->sendChangeMessage();
    }
    else
    {
        // The router refuses what it cannot connect (a loop, a channel out of range): the cell stays empty.
        router->addConnection (sourceId, destinationId, sourceChannel, destinationChannel, true);
    }
}

void PatchGridXpointArea::mouseMove (const juce::MouseEvent& e)
{
    hovered = { e.x / cellSize, e.y / cellSize };
    repaint();
    sendChangeMessage();
}

void PatchGridXpointArea::mouseExit (const juce::MouseEvent&)
{
    hovered = { -1, -1 };
    repaint();
    sendChangeMessage();
}

void PatchGridXpointArea::mouseDown (const juce::MouseEvent& e)
{
    dragStart = { e.x / cellSize, e.y / cellSize };
}

void PatchGridXpointArea::mouseDrag (const juce::MouseEvent& e)
{
    // The straight-line distance is never negative, so a drag up or left also extends the run down
    // and right. Moving 30 pixels across and 40 down gives 50 / 25 = 2 steps; from cell (2, 1)
    // dragEnd becomes (4, 3).
    const auto steps = e.getDistanceFromDragStart() / cellSize;
    dragEnd = dragStart + juce::Point<int> (steps, steps);
    hovered = dragEnd;
    dragging = true;
    repaint();
    sendChangeMessage();
}

void PatchGridXpointArea::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // dragEnd is exclusive: from (2, 1) to (4, 3) the count is 2, and cells (2, 1) and (3, 2) are
    // toggled. A plain click finds dragEnd.x at -1 and toggles the pressed cell.
    const auto count = dragEnd.x > dragStart.x ? dragEnd.x - dragStart.x : 1;

    for (int i = 0; i < count; ++i)
        toggleCell (dragStart.x + i, dragStart.y + i);

    // Without this reset, the next plain click could still see the old end column and toggle a
    // whole run.
    dragEnd.x = -1;
    repaint();
}

void PatchGridXpointArea::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (juce::Colour (0xff3b3b3b));

    if (hovered.x >= 0 && hovered.y >= 0)
    {
        g.setColour (juce::Colour (0xff379bc0).withAlpha (0.25f));
        g.fillRect (0, cellSize * hovered.y, w, cellSize);
        g.fillRect (cellSize * hovered.x, 0, cellSize, h);
    }

    g.setColour (juce::Colours::black);

    for (int x = 0; x <= w; x += cellSize)
        g.drawVerticalLine (x, 0.0f, (float) h);

    for (int y = 0; y <= h; y += cellSize)
        g.drawHorizontalLine (y, 0.0f, (float) w);

    for (int p = 0; p < connections.getNumOutputPoints(); ++p)
    {
        auto* point = connections.getOutputPoint (p);
        const auto row = sources.findIndexForChannel (point->nodeId, point->channelId);

        // A channel without a cell in the strip gives a negative index; its connections exist in
        // the router but have no place to be drawn.
        if (row < 0)
            continue;

        for (auto* connection : point->connections)
        {
            const auto column = destinations.findIndexForChannel (connection->inputNodeId, connection->inputChannelId);

            if (column < 0)
                continue;

            g.setColour (juce::Colour (0xff99eb3f));
            g.fillRect (cellSize * column, cellSize * row, cellSize, cellSize);
            g.setColour (juce::Colours::black);
            // One pixel larger than the cell, so that the right and bottom edges fall on the next
            // grid lines: column 2 is filled from 50 to 74 and outlined from 50 to 75.
            g.drawRect (cellSize * column, cellSize * row, cellSize + 1, cellSize + 1);
        }
    }

    // Drawn last to lie above existing connections, with the same exclusive end as mouseUp, so the
    // preview covers the cells that the release will toggle.
    if (dragging && dragEnd.x > dragStart.x)
    {
        g.setColour (juce::Colour (0xff99eb3f).brighter (1.0f));

        for (int i = 0; i < dragEnd.x - dragStart.x; ++i)
            g.fillRect (cellSize * (dragStart.x + i), cellSize * (dragStart.y + i), cellSize, cellSize);
    }
}
