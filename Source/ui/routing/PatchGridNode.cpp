/*
 * Draws one node of a strip and converts a strip-wide cell index into a highlight offset within
 * the node. Subclasses supply the processor, labels, colour and channel count through virtual
 * functions. Painting walks a stored copy of the bus layout, while the extent asks for the current
 * channel count, so a layout change has to renew the copy and have the parent place its nodes
 * again.
 */
#include "ui/routing/PatchGridNode.h"

namespace
{
    const juce::Colour nodeBackground     { 0xff3b3b3b };
    const juce::Colour highlightColour    { 0xff379bc0 };
    const juce::Colour cellOutlineColour  { 0xff000000 };
    const juce::Colour textColour         { 0xffffffff };
    const juce::Colour edgeLineColour     { 0xffd3d3d3 };

    /** The width of the colour band along the node's edge (17.5 rounded). */
    const int bandWidth = juce::roundToInt (17.5f);
}

PatchGridNode::PatchGridNode (int id, int outputsFlag, AudioCore* core)
    : audioCore (core), nodeId (id), outputs (outputsFlag)
{
    // A starting size of one cell, until the strip lays the node out. getExtent() cannot be used
    // here because getNumChannels() is still pure virtual during this constructor.
    setSize (cellSize, cellSize);
}

PatchGridNode::~PatchGridNode() = default;

void PatchGridNode::setHighlight (int cellIndex)
{
    const auto position = listsOutputs() ? getY() : getX();
    const auto length = listsOutputs() ? getHeight() : getWidth();
    // For a node at 50 with a length of 75, cell 3 gives offset 25. Cell 5 gives 75, which is past
    // the end and becomes -1.
    highlightOffset = cellIndex * cellSize - position;

    if (highlightOffset < 0 || highlightOffset >= length)
        highlightOffset = -1;
}

int PatchGridNode::getExtent() const
{
    const auto channels = getNumChannels();
    return channels > 0 ? channels * cellSize : cellSize;
}

void PatchGridNode::refreshLayout()
{
    // Without a processor the copy is emptied, so paint draws the background and band but no
    // channel cells.
    if (auto* processor = getProcessor())
        layout = processor->getBusesLayout();
    else
        layout = {};
}

void PatchGridNode::layoutChanged()
{
    refreshLayout();

    // Called directly because the strip's own size has not changed yet; its resized() gives this
    // node its new extent and moves the nodes after it.
    if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
}

void PatchGridNode::setComponentIdFromName (const juce::String& name)
{
    setComponentID ((listsOutputs() ? "patch-grid-source-" : "patch-grid-destination-") + name);
}

void PatchGridNode::processorLayoutChanged (VnProcessorBase*)
{
    layoutChanged();
}

void PatchGridNode::processorNameChanged (VnProcessorBase*)
{
    repaint();
}

void PatchGridNode::paint (juce::Graphics& g)
{
    g.fillAll (nodeBackground);
    g.setColour (cellOutlineColour);
    g.drawRect (getLocalBounds());
    g.setFont (13.0f);

    if (listsOutputs())
        paintAsSource (g);
    else
        paintAsDestination (g);
}

void PatchGridNode::paintAsSource (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Filled first, so that the colour band, outlines and text are drawn over the highlight.
    if (highlightOffset >= 0)
    {
        g.setColour (highlightColour);
        g.fillRect (0, highlightOffset, w, cellSize);
    }

    g.setColour (getColour());
    g.fillRect (0, 0, bandWidth, h - 1);

    // Shrinks with a narrow node, so the text width below never becomes negative.
    const auto margin = juce::jmin (w - bandWidth, 5);
    int row = 0;

    // The row number runs on across buses: after a stereo first bus, the first channel of the
    // second bus is row 2, at y = 50.
    for (int bus = 0; bus < layout.outputBuses.size(); ++bus)
    {
        for (int channel = 0; channel < layout.outputBuses.getReference (bus).size(); ++channel, ++row)
        {
            g.setColour (cellOutlineColour);
            g.drawRect (bandWidth, cellSize * row, w - bandWidth, cellSize);
            g.setColour (textColour);
            g.drawFittedText (getChannelName (channel, bus, false), bandWidth + margin, cellSize * row,
                              w - bandWidth - margin, cellSize, juce::Justification::centredLeft, 1, 0.0f);
        }
    }

    g.setColour (edgeLineColour);
    g.drawHorizontalLine (0, 0.0f, (float) (w - 1));
}

void PatchGridNode::paintAsDestination (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (highlightOffset >= 0)
    {
        g.setColour (highlightColour);
        g.fillRect (highlightOffset, 0, cellSize, h);
    }

    g.setColour (getColour());
    g.fillRect (1, h - bandWidth, w - 2, bandWidth);

    g.setColour (edgeLineColour);
    g.drawVerticalLine (0, 0.0f, (float) h);

    // Each channel's label is turned a quarter turn clockwise and reads downwards.
    const auto length = h - bandWidth;
    const auto margin = juce::jmin (length, 5);
    int column = 0;

    for (int bus = 0; bus < layout.inputBuses.size(); ++bus)
    {
        for (int channel = 0; channel < layout.inputBuses.getReference (bus).size(); ++channel, ++column)
        {
            // Restores the transform after each label; otherwise the rotations would add up from
            // column to column.
            juce::Graphics::ScopedSaveState state (g);
            // The turn maps (x, y) to (-y, x), which is why the cell is drawn at negative y. For
            // column 2, y from -25 to 0 becomes x from 50 to 75, and the label's length runs
            // downwards from the top.
            g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                                .translated ((float) (cellSize * column), 0.0f));
            g.setColour (cellOutlineColour);
            g.drawRect (0, -cellSize, length, cellSize);
            g.setColour (textColour);
            g.drawFittedText (getChannelName (channel, bus, true), margin, -cellSize, length - margin, cellSize,
                              juce::Justification::centredLeft, 1, 0.0f);
        }
    }
}
