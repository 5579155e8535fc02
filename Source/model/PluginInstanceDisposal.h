#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

/** Deletes plug-in instances on the message thread, after every message posted before them.

    A VST3 plug-in that is told something off the message thread (a state set from a loader
    thread, say) may ask its host for a restart there, and JUCE's VST3 host delivers that request
    through a posted message to a plain pointer to the instance; the host context can outlive the
    instance, so a request still queued when the instance is deleted reaches freed memory. An
    instance handed over here lives until the messages queued before it have been delivered. What
    is still waiting at shutdown goes with JUCE's DeletedAtShutdown objects; without a message
    manager an instance is deleted at once.

    Any thread may hand an instance over. */
class PluginInstanceDisposal final : private juce::DeletedAtShutdown
{
public:
    ~PluginInstanceDisposal() override;

    /** Takes the instance and deletes it once the messages already queued have been delivered. */
    static void release (std::unique_ptr<juce::AudioPluginInstance> instance);

    /** The number of instances handed over and not deleted yet. */
    static int getNumWaiting();

    JUCE_DECLARE_SINGLETON (PluginInstanceDisposal, false)

private:
    PluginInstanceDisposal() = default;

    class DisposalMessage;

    void add (std::unique_ptr<juce::AudioPluginInstance> instance);
    void deleteWaiting (juce::uint64 serial);

    juce::CriticalSection lock;
    std::vector<std::pair<juce::uint64, std::unique_ptr<juce::AudioPluginInstance>>> waiting;
    juce::uint64 nextSerial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstanceDisposal)
};
