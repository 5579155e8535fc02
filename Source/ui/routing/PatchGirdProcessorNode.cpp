/*
 * Ties a strip node to the processor that the router holds under the node's id, and builds the
 * labels of its channels. The constructor looks the processor up once, subscribes to it and copies
 * its bus layout. Later queries go through the weak reference and fall back to an empty answer
 * once the processor is gone.
 */
#include "ui/routing/PatchGirdProcessorNode.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/VnProcessorBase.h"

PatchGirdProcessorNode::PatchGirdProcessorNode (int id, int outputsFlag, AudioCore* core)
    : PatchGridNode (id, outputsFlag, core)
{
    if (core != nullptr)
    {
        if (auto* node = core->getRouter().getNodeForId (id))
        {
            // A processor of another type leaves the weak reference empty, and the node then acts
            // as if its processor were gone.
            if (auto* vn = dynamic_cast<VnProcessorBase*> (node->getProcessor()))
            {
                processor = vn;
                setComponentIdFromName (vn->getName());
                processorEvents.emplace (*vn, static_cast<vnProcessorListener&> (*this),
                                         &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
            }
        }
    }

    // Runs after the lookup because the copy is taken through getProcessor(). The base constructor
    // could not do it, as the virtual call would still reach the base version, which returns null.
    refreshLayout();
}

PatchGirdProcessorNode::~PatchGirdProcessorNode() = default;

juce::AudioProcessor* PatchGirdProcessorNode::getProcessor() const
{
    return processor.get();
}

juce::String PatchGirdProcessorNode::makeChannelName (const juce::AudioProcessor& p, int channel, int busIndex, bool isInput)
{
    auto name = p.getName();
    const auto* bus = p.getBus (isInput, busIndex);

    if (bus == nullptr)
        return name;

    if (busIndex > 0)
        name << " " << bus->getName();

    const auto channels = bus->getNumberOfChannels();

    if (channels == 2)
    {
        if (channel == 0 && ! name.endsWith ("L"))
            name << " L";
        else if (channel == 1 && ! name.endsWith ("R") && ! name.endsWith ("L"))
            name << " R";
    }
    else if (channels > 2)
    {
        // Channels count from zero, so channel 2 of "Delay" reads "Delay 03".
        name << " " << juce::String (channel + 1).paddedLeft ('0', 2);
    }

    return name;
}

juce::String PatchGirdProcessorNode::getChannelName (int channel, int bus, bool isInput) const
{
    if (auto* p = processor.get())
        return makeChannelName (*p, channel, bus, isInput);

    return {};
}

juce::Colour PatchGirdProcessorNode::getColour() const
{
    if (auto* p = processor.get())
        return p->getColour();

    return juce::Colour (0x00000000);
}

int PatchGirdProcessorNode::getNumChannels() const
{
    if (auto* p = processor.get())
        return listsOutputs() ? p->getTotalNumOutputChannels() : p->getTotalNumInputChannels();

    return 0;
}

void PatchGirdProcessorNode::processorNameChanged (VnProcessorBase* changed)
{
    if (changed != nullptr)
        setComponentIdFromName (changed->getName());

    // The base version repaints, so the labels pick up the new name.
    PatchGridNode::processorNameChanged (changed);
}

void PatchGirdProcessorNode::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* p = processor.get())
        p->showRenameDialog();
}
