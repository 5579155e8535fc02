#pragma once

#include <juce_events/juce_events.h>

namespace velunor::test
{
    /** Counts the change messages of a broadcaster while it lives: it registers with the
        broadcaster on construction and unregisters on destruction, so it must not outlive it.
        Change messages arrive through the message loop (rig/MessagePump.h) or the broadcaster's
        dispatchPendingMessages. */
    struct ChangeCounter final : public juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)   { broadcaster.addChangeListener (this); }
        ~ChangeCounter() override                                               { broadcaster.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override         { ++count; }

        /** Delivers the broadcaster's pending message, then returns the count so far and starts
            counting again from zero. */
        int takeDispatched()
        {
            broadcaster.dispatchPendingMessages();
            const auto taken = count;
            count = 0;
            return taken;
        }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;

        JUCE_DECLARE_NON_COPYABLE (ChangeCounter)
    };
}
