#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace AudioEngine
{
    /** A node of the routing: a processor under a node id (never 0). The router owns its nodes;
        deleting one releases its share of the processor, which lives on while the processing
        graph still holds it. Message thread only. */
    class RouterNode final : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<RouterNode>;

        RouterNode (int id, std::shared_ptr<juce::AudioProcessor> p)
            : nodeId (id), processor (std::move (p))
        {
        }

        juce::AudioProcessor* getProcessor() const noexcept   { return processor.get(); }

        const int nodeId;
        const std::shared_ptr<juce::AudioProcessor> processor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RouterNode)
    };
}
