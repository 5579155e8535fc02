/*
 * Subscribes a box to the hardware input or output processor behind its id, so that a change
 * message from that processor rebuilds the pins.
 */
#include "ui/routing/HardwareNode.h"

#include "engine/Router.h"

HardwareNode::HardwareNode (int id, AudioEngine::Router& routerToUse, GraphView& owner)
    : NodeBase (id, routerToUse, owner)
{
    for (const auto& candidate : { router.getHardwareInputProcessor(), router.getHardwareOutputProcessor() })
    {
        // For other ids neither candidate matches, so hardware stays empty and the destructor
        // finds nothing to detach from.
        if (candidate != nullptr && candidate.get() == router.getProcessorForId (id))
        {
            hardware = candidate;
            candidate->addChangeListener (this);
            break;
        }
    }
}

HardwareNode::~HardwareNode()
{
    if (auto processor = hardware.lock())
        processor->removeChangeListener (this);
}

void HardwareNode::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updatePins();
}
