/*
 * Presents a hardware processor as a patch grid node. The constructor looks the processor up once,
 * keeps the pointer and subscribes to its change messages, which lead to layoutChanged. Channel
 * counts come from that pointer, while names and colours are chosen by node id.
 */
#include "ui/routing/PatchGirdHWProcessorNode.h"

#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/Router.h"

PatchGirdHWProcessorNode::PatchGirdHWProcessorNode (int id, int outputsFlag, AudioCore* core)
    : PatchGridNode (id, outputsFlag, core)
{
    if (core != nullptr)
    {
        if (auto* node = core->getRouter().getNodeForId (id))
        {
            // A different kind of processor under this id leaves hardware null, and the node then
            // reports 0 channels.
            if (auto* hw = dynamic_cast<AudioEngine::AudioHardwareProcessor*> (node->getProcessor()))
            {
                hardware = hw;
                hardwareEvents.emplace (*hw, static_cast<juce::ChangeListener&> (*this),
                                        &juce::ChangeBroadcaster::addChangeListener,
                                        &juce::ChangeBroadcaster::removeChangeListener);
            }
        }
    }

    setComponentIdFromName ("hardware");
    // Has to follow the lookup, because getNumChannels returns 0 until hardware is set; while the
    // base constructor runs, the overrides of this class are not yet in effect.
    refreshLayout();
}

PatchGirdHWProcessorNode::~PatchGirdHWProcessorNode() = default;

juce::AudioProcessor* PatchGirdHWProcessorNode::getProcessor() const
{
    return hardware;
}

juce::String PatchGirdHWProcessorNode::getChannelName (int channel, int, bool) const
{
    if (audioCore == nullptr)
        return {};

    const auto& router = audioCore->getRouter();

    if (getNodeId() == AudioEngine::Router::hardwareInputNodeId)
        return router.getHardwareInputLabel (channel);

    if (getNodeId() == AudioEngine::Router::hardwareOutputNodeId)
        return router.getHardwareOutputLabel (channel);

    return {};
}

juce::Colour PatchGirdHWProcessorNode::getColour() const
{
    if (getNodeId() == AudioEngine::Router::hardwareInputNodeId)
        return juce::Colour (0xff25a7fc);

    if (getNodeId() == AudioEngine::Router::hardwareOutputNodeId)
        return juce::Colour (0xfffca525);

    return juce::Colour (0x00000000);
}

int PatchGirdHWProcessorNode::getNumChannels() const
{
    if (hardware == nullptr)
        return 0;

    // For a processor with 2 inputs and 8 outputs this gives 8 when the node lists outputs and 2
    // otherwise.
    return listsOutputs() ? hardware->getTotalNumOutputChannels() : hardware->getTotalNumInputChannels();
}

void PatchGirdHWProcessorNode::changeListenerCallback (juce::ChangeBroadcaster*)
{
    layoutChanged();
}
