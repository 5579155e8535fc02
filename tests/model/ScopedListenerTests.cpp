// The one way a listener joins and leaves a broadcaster.
#include <gtest/gtest.h>

#include "model/ScopedListener.h"

#include <functional>
#include <optional>

namespace
{
    struct ScopedListenerTestListener
    {
        virtual ~ScopedListenerTestListener() = default;
        virtual void ping() = 0;
    };

    /** A broadcaster as the model's are: a juce::ListenerList, weak-referenceable. */
    struct ScopedListenerTestBroadcaster
    {
        void addListener (ScopedListenerTestListener* l)      { listeners.add (l); }
        void removeListener (ScopedListenerTestListener* l)   { listeners.remove (l); }
        void ping()                                           { listeners.call ([] (ScopedListenerTestListener& l) { l.ping(); }); }

        juce::ListenerList<ScopedListenerTestListener> listeners;
        JUCE_DECLARE_WEAK_REFERENCEABLE (ScopedListenerTestBroadcaster)
    };

    /** Counts its calls and runs onPing inside each. */
    struct ScopedListenerTestView final : public ScopedListenerTestListener
    {
        using Registration = ScopedListener<ScopedListenerTestBroadcaster, ScopedListenerTestListener,
                                            juce::WeakReference<ScopedListenerTestBroadcaster>>;

        explicit ScopedListenerTestView (ScopedListenerTestBroadcaster& b)
            : registration (std::in_place, b, *this, &ScopedListenerTestBroadcaster::addListener,
                            &ScopedListenerTestBroadcaster::removeListener)
        {
        }

        void ping() override
        {
            ++calls;

            if (onPing)
                onPing();
        }

        int calls = 0;
        std::function<void()> onPing;
        std::optional<Registration> registration;
    };
}

TEST (ScopedListener, JoinsWhenMadeAndLeavesWhenDestroyedOrReset)
{
    ScopedListenerTestBroadcaster broadcaster;

    {
        ScopedListenerTestView view (broadcaster);
        EXPECT_TRUE (broadcaster.listeners.contains (&view));
        broadcaster.ping();
        EXPECT_EQ (view.calls, 1);
    }

    EXPECT_TRUE (broadcaster.listeners.isEmpty()) << "the destructor removed it";
    broadcaster.ping();

    ScopedListenerTestView view (broadcaster);
    view.registration->reset();
    view.registration->reset();   // twice is harmless
    EXPECT_EQ (view.registration->getBroadcaster(), nullptr);
    broadcaster.ping();
    EXPECT_EQ (view.calls, 0);

    // A plain juce::ChangeBroadcaster fits as well.
    struct Changes final : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    } changes;

    juce::ChangeBroadcaster changeBroadcaster;
    {
        ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> registration (changeBroadcaster, changes,
            &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
        changeBroadcaster.sendSynchronousChangeMessage();
    }
    changeBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (changes.count, 1);
}

TEST (ScopedListener, ABroadcasterThatGoesFirstIsNotToldAtTheEnd)
{
    auto broadcaster = std::make_unique<ScopedListenerTestBroadcaster>();
    ScopedListenerTestView view (*broadcaster);
    broadcaster.reset();

    EXPECT_EQ (view.registration->getBroadcaster(), nullptr);
    view.registration.reset();   // under AddressSanitizer: no use of the deleted broadcaster
}

TEST (ScopedListener, AListenerRemovedDuringACallIsNotCalledAfterIt)
{
    // Called from the last added: a leaves or removes b before b's turn, or b removes a after a's.
    ScopedListenerTestBroadcaster broadcaster;
    ScopedListenerTestView b (broadcaster), a (broadcaster);

    a.onPing = [&] { b.registration.reset(); };
    broadcaster.ping();
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 0) << "removed before its turn";

    // A listener destroyed inside another's call is not called either.
    ScopedListenerTestBroadcaster second;
    auto doomed = std::make_unique<ScopedListenerTestView> (second);
    ScopedListenerTestView killer (second);
    killer.onPing = [&] { doomed.reset(); };
    second.ping();
    second.ping();
    EXPECT_EQ (killer.calls, 2);
    EXPECT_EQ (doomed, nullptr);

    // One that leaves during its own call is called once, and the others still are.
    ScopedListenerTestBroadcaster third;
    ScopedListenerTestView first (third), leaver (third);
    leaver.onPing = [&] { leaver.registration.reset(); };
    third.ping();
    third.ping();
    EXPECT_EQ (leaver.calls, 1);
    EXPECT_EQ (first.calls, 2);
}
