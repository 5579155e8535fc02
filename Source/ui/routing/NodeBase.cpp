/*
 * Builds, lays out and paints the box of a router node and passes mouse input on to the graph.
 * updatePins is the centre: it reads the channel counts from the processor, recreates the pins,
 * sets the height and places them, and paint and getPinPos then work from the positions of those
 * pins. The processor is looked up by id through the router, so code that uses it has to cope with
 * null.
 */
#include "ui/routing/NodeBase.h"

#include "services/ModalPrompts.h"
#include "engine/Router.h"
#include "model/VnProcessorBase.h"
#include "ui/routing/GraphView.h"

namespace NodeMenuIds
{
    // Menu ids must not be 0, which mouseDown takes as no choice, and an override of addMenuItems
    // needs ids different from these.
    constexpr int arrangeVertical = 9001;
    constexpr int layoutOutputs = 9002;
}

NodeBase::NodeBase (int id, AudioEngine::Router& routerToUse, GraphView& owner)
    : router (routerToUse), graph (owner), nodeId (id)
{
    setComponentID ("wire-node-" + juce::String (nodeId));
    // The qualified call makes plain which version runs: inside this constructor an override in a
    // derived class is not reached.
    NodeBase::findProcessor();
    // This size remains if the router has no processor for the id, because updatePins then returns
    // before setting a height.
    setSize (nodeWidth, nodeWidth);
    updatePins();
}

NodeBase::~NodeBase() = default;

juce::AudioProcessor* NodeBase::getProcessor() const noexcept
{
    return router.getProcessorForId (nodeId);
}

VnProcessorBase* NodeBase::getModelProcessor() const noexcept
{
    return dynamic_cast<VnProcessorBase*> (getProcessor());
}

void NodeBase::findProcessor()
{
    // Nothing is kept: the processor is looked up in the router at each use.
}

void NodeBase::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void NodeBase::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

juce::String NodeBase::getPinLabel (int channel)
{
    return channel == AudioEngine::Router::midiChannelIndex ? juce::String ("M") : juce::String (channel + 1);
}

//==============================================================================
int NodeBase::getNumInputPins() const
{
    auto* processor = getProcessor();

    if (processor == nullptr)
        return 0;

    // A model processor that reports no audio input gets no audio input pins, whatever its channel
    // count. Processors outside the model go by the channel count alone.
    if (auto* model = dynamic_cast<VnProcessorBase*> (processor); model != nullptr && ! model->hasAudioInput())
        return 0;

    return processor->getTotalNumInputChannels();
}

int NodeBase::getNumOutputPins() const
{
    auto* processor = getProcessor();
    return processor != nullptr ? processor->getTotalNumOutputChannels() : 0;
}

void NodeBase::updatePins()
{
    auto* processor = getProcessor();

    if (processor == nullptr)
        return;

    const auto makePins = [this] (juce::OwnedArray<IOpinComp>& pins, int numChannels, bool withMidi, bool isInput)
    {
        // Clearing deletes the old pins, so a pointer obtained from getPin does not survive a call
        // of updatePins.
        pins.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            addAndMakeVisible (pins.add (new IOpinComp (graph, nodeId, channel, isInput)), -1);

        // The MIDI pin is added last and therefore sits below the audio pins, since resized places
        // pins by index.
        if (withMidi)
            addAndMakeVisible (pins.add (new IOpinComp (graph, nodeId, AudioEngine::Router::midiChannelIndex, isInput)), -1);
    };

    makePins (inputPins, getNumInputPins(), processor->acceptsMidi(), true);
    makePins (outputPins, getNumOutputPins(), processor->producesMidi(), false);
    hasInputs = ! inputPins.isEmpty();
    hasOutputs = ! outputPins.isEmpty();
    updateNodeSize();
    // Called directly because setSize triggers it only when the size changes: going from one pin
    // to two keeps the height for three, and the new pins would stay without bounds.
    resized();
    repaint();
}

void NodeBase::updateNodeSize()
{
    // The height never drops below that of three pins: 3 * 26 * 0.65 + 17 + 24 = 91.7, rounded to
    // 92. With eight pins on the fuller side it is 176.
    const auto numPins = juce::jmax (3, inputPins.size(), outputPins.size());
    setSize (nodeWidth, juce::roundToInt ((float) numPins * (float) pinSize * pinSpacing + (float) pinTop + (float) bottomMargin));
}

// Searches by channel, not by index, because the MIDI pin's channel is 4096 wherever it stands in
// the array.
IOpinComp* NodeBase::getPin (int channel, bool isInput) const
{
    for (auto* pin : isInput ? inputPins : outputPins)
        if (pin->getChannel() == channel)
            return pin;

    return nullptr;
}

void NodeBase::getPinPos (int channel, bool isInput, float& x, float& y) const
{
    if (auto* pin = getPin (channel, isInput))
    {
        // Pin positions are relative to the box, so the box's own position is added. For a box at
        // (100, 50), the first input pin at (0, 17) has its centre at (113, 80).
        x = (float) getX() + (float) pin->getX() + (float) pin->getWidth() * 0.5f;
        y = (float) getY() + (float) pin->getY() + (float) pin->getHeight() * 0.5f;
    }
}

//==============================================================================
void NodeBase::resized()
{
    // Pins are 26 high but only about 17 apart: indexes 0, 1 and 2 land at y 17, 34 and 51. The
    // bounds overlap, but the drawn circles, 13 high, do not.
    for (int i = 0; i < inputPins.size(); ++i)
        inputPins.getUnchecked (i)->setBounds (0, getPinY (i), pinSize, pinSize);

    for (int i = 0; i < outputPins.size(); ++i)
        outputPins.getUnchecked (i)->setBounds (getWidth() - pinSize, getPinY (i), pinSize, pinSize);
}

// Runs for moves made by code as well as by dragging, so the graph can adapt its size to either.
void NodeBase::moved()
{
    graph.updateSize();
}

void NodeBase::paint (juce::Graphics& g)
{
    const auto labelWidth = getLabelWidth();
    const auto w = getWidth();
    const auto h = getHeight();
    auto body = juce::Colour (0xffafafaf);

    if (selected)
        body = body.brighter (0.9f);

    g.setColour (body);
    g.fillRect (1, 1, w - 2, h - 2);
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (1, 1, w - 2, h - 2, 1);

    if (auto* processor = getProcessor())
    {
        // The text keeps clear of the columns. With both present at width 180, x0 is 5 + 36 = 41
        // and textWidth is 178 - 36 - 36 - 6 = 100.
        const auto x0 = 5 + (hasInputs ? labelWidth : 0);
        const auto textWidth = (w - 2) - (hasOutputs ? labelWidth : 0) - (hasInputs ? labelWidth : 0) - 6;
        g.setFont (15.0f);
        g.drawFittedText (processor->getName(), x0, 3, textWidth, 15, juce::Justification::centredLeft, 2, 0.0f);
        g.setFont (10.0f);
        g.drawFittedText (title, x0, 16, textWidth, 15, juce::Justification::centredLeft, 2, 0.0f);
    }

    // Derived from body, so the columns lighten along with it when the node is selected.
    const auto column = body.darker (0.4f);
    g.setFont (12.0f);

    if (hasOutputs)
    {
        g.setColour (column);
        g.fillRect (w - labelWidth - 1, 1, labelWidth, h - 2);
        g.setColour (juce::Colour (0xff000000));
        g.drawRect (w - labelWidth - 1, 1, labelWidth, h - 2, 1);

        for (auto* pin : outputPins)
            g.drawText (getPinLabel (pin->getChannel()), w - labelWidth + 3, pin->getY(), juce::jmax (labelWidth - 8, 0), pinSize,
                        juce::Justification::centredLeft, false);
    }

    if (hasInputs)
    {
        g.setColour (column);
        g.fillRect (1, 1, labelWidth, h - 2);
        g.setColour (juce::Colour (0xff000000));
        g.drawRect (1, 1, labelWidth, h - 2, 1);

        for (auto* pin : inputPins)
            g.drawText (getPinLabel (pin->getChannel()), 5, pin->getY(), juce::jmax (labelWidth - 8, 0), pinSize,
                        juce::Justification::centredRight, false);
    }
}

//==============================================================================
void NodeBase::mouseDown (const juce::MouseEvent& e)
{
    // The selection is settled before the menu or the drag starts, because both work on the
    // selected nodes.
    if (! graph.isNodeSelected (*this))
        graph.selectOnlyNode (*this);

    // Turns null if this node is deleted before the method ends, which keeps the closing toFront
    // from running on a destroyed object.
    juce::Component::SafePointer<NodeBase> safeThis (this);

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        addMenuItems (menu);
        const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (this));

        // The choice may rearrange or remove nodes, this one among them.
        if (result != 0)
            handleMenuResult (result);
    }
    else
    {
        // Gives the first mouseDrag a starting point to measure its delta from.
        lastPosition = getPosition();
        dragger.startDraggingComponent (this, e);
    }

    if (safeThis != nullptr)
        toFront (true);
}

void NodeBase::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    dragger.dragComponent (this, e, nullptr);
    // The dragger moves this box alone, so the step since the last event goes to the graph: from
    // (100, 50) to (104, 47) it is (4, -3). Without the update of lastPosition, earlier steps
    // would be counted again.
    const auto delta = getPosition() - lastPosition;
    lastPosition = getPosition();
    graph.moveSelectedNodesBy (*this, delta);
    // Comes after the moves, so that the wires are placed by the new positions.
    graph.updateConnectorPositions();
}

void NodeBase::addMenuItems (juce::PopupMenu& menu)
{
    menu.addItem (NodeMenuIds::arrangeVertical, "Arrange Vertical");
    menu.addItem (NodeMenuIds::layoutOutputs, "Layout outputs");
}

// Other ids do nothing here, so an override that adds items has to handle their results itself.
void NodeBase::handleMenuResult (int result)
{
    if (result == NodeMenuIds::arrangeVertical)
        graph.arrangeVertical();
    else if (result == NodeMenuIds::layoutOutputs)
        graph.layoutOutputs();
}
