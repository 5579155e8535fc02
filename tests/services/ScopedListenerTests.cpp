// The one way a listener joins and leaves a broadcaster.
#include <gtest/gtest.h>

#include "services/ScopedListener.h"

#include <functional>
#include <memory>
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

        // Left public so that the tests can ask directly who is registered, besides counting
        // calls.
        juce::ListenerList<ScopedListenerTestListener> listeners;
        JUCE_DECLARE_WEAK_REFERENCEABLE (ScopedListenerTestBroadcaster)
    };

    /** An object with a broadcaster as a member, as a processor has its change broadcaster. */
    struct ScopedListenerTestOwner
    {
        // Lives exactly as long as its owner, so a weak reference to the owner also tells whether
        // the broadcaster is still there.
        ScopedListenerTestBroadcaster broadcaster;
        JUCE_DECLARE_WEAK_REFERENCEABLE (ScopedListenerTestOwner)
    };

    /** One registration of any form, behind one interface, so that a table can hold the forms. */
    struct ScopedListenerTestJoined
    {
        // Must be virtual: the table destroys registrations through this base type, and the
        // derived part is what holds the registration that leaves the broadcaster.
        virtual ~ScopedListenerTestJoined() = default;
        virtual ScopedListenerTestBroadcaster* getBroadcaster() const = 0;
    };

    // Pointer selects how the registration remembers its broadcaster: plainly, or weakly through
    // the broadcaster or its owner.
    template <typename Pointer>
    struct ScopedListenerTestJoinedAs final : public ScopedListenerTestJoined
    {
        // The leading arguments differ by form: a broadcaster and a listener, or an owner, a
        // broadcaster and a listener. The add and remove functions come last in each form, so they
        // are supplied here.
        template <typename... Args>
        explicit ScopedListenerTestJoinedAs (Args&&... args)
            : registration (std::forward<Args> (args)..., &ScopedListenerTestBroadcaster::addListener,
                            &ScopedListenerTestBroadcaster::removeListener)
        {
        }

        ScopedListenerTestBroadcaster* getBroadcaster() const override   { return registration.getBroadcaster(); }

        ScopedListener<ScopedListenerTestBroadcaster, ScopedListenerTestListener, Pointer> registration;
    };

    /** Counts its calls and runs onPing inside each. */
    struct ScopedListenerTestView final : public ScopedListenerTestListener
    {
        using Registration = ScopedListener<ScopedListenerTestBroadcaster, ScopedListenerTestListener,
                                            juce::WeakReference<ScopedListenerTestBroadcaster>>;

        // Built in place inside the optional, so no registration has to be moved in. The
        // broadcaster is given *this during construction, which works because the other members
        // are set up by then.
        explicit ScopedListenerTestView (ScopedListenerTestBroadcaster& b)
            : registration (std::in_place, b, *this, &ScopedListenerTestBroadcaster::addListener,
                            &ScopedListenerTestBroadcaster::removeListener)
        {
        }

        void ping() override
        {
            // Counted before onPing runs, so the call is on record even when onPing ends this
            // view's registration.
            ++calls;

            // An empty std::function throws when called, and most views here never set one.
            if (onPing)
                onPing();
        }

        int calls = 0;
        std::function<void()> onPing;
        // Declared last, so it joins after the other members exist and leaves before they are
        // destroyed. The optional lets a test end the registration while the view lives on.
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
    // Would call into the destroyed view if its entry were still in the list.
    broadcaster.ping();

    ScopedListenerTestView view (broadcaster);
    // The arrow resets the registration itself, not the optional around it, so the object remains
    // and can be asked for its broadcaster below.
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
        // Synchronous, so the listener is called before this returns and no message loop is
        // needed. One message inside the scope and one after it give a count of 1.
        changeBroadcaster.sendSynchronousChangeMessage();
    }
    changeBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (changes.count, 1);
}

TEST (ScopedListener, ABroadcasterThatGoesFirstIsNotToldAtTheEnd)
{
    // Held by pointer so that it can be destroyed before the view that listens to it.
    auto broadcaster = std::make_unique<ScopedListenerTestBroadcaster>();
    ScopedListenerTestView view (*broadcaster);
    broadcaster.reset();

    // The weak reference was cleared when the broadcaster was destroyed, so the registration
    // reports null instead of a stale address.
    EXPECT_EQ (view.registration->getBroadcaster(), nullptr);
    view.registration.reset();   // under AddressSanitizer: no use of the deleted broadcaster
}

TEST (ScopedListener, AListenerRemovedDuringACallIsNotCalledAfterIt)
{
    // Called from the last added: a leaves or removes b before b's turn, or b removes a after a's.
    ScopedListenerTestBroadcaster broadcaster;
    // b joins first and a second, so a is called first. Its onPing then removes b while the same
    // ping is still going through the list.
    ScopedListenerTestView b (broadcaster), a (broadcaster);

    a.onPing = [&] { b.registration.reset(); };
    broadcaster.ping();
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 0) << "removed before its turn";

    // A listener destroyed inside another's call is not called either.
    ScopedListenerTestBroadcaster second;
    auto doomed = std::make_unique<ScopedListenerTestView> (second);
    ScopedListenerTestView killer (second);
    // The second ping runs this again with doomed already empty, where reset() does nothing. So
    // killer reaches 2 calls without destroying anything twice.
    killer.onPing = [&] { doomed.reset(); };
    second.ping();
    second.ping();
    EXPECT_EQ (killer.calls, 2);
    EXPECT_EQ (doomed, nullptr);

    // One that leaves during its own call is called once, and the others still are.
    ScopedListenerTestBroadcaster third;
    ScopedListenerTestView first (third), leaver (third);
    // Ends only the registration, not the view, so the onPing that is running stays valid. The
    // first ping reaches both views and the second only first, which gives 1 and 2.
    leaver.onPing = [&] { leaver.registration.reset(); };
    third.ping();
    third.ping();
    EXPECT_EQ (leaver.calls, 1);
    EXPECT_EQ (first.calls, 2);
}

TEST (ScopedListener, EachFormLeavesALiveBroadcasterAndLetsAGoneOneBe)
{
    using Broadcaster = ScopedListenerTestBroadcaster;
    using Owner = ScopedListenerTestOwner;
    using Joined = std::unique_ptr<ScopedListenerTestJoined>;

    struct Counter final : public ScopedListenerTestListener
    {
        void ping() override   { ++calls; }
        int calls = 0;
    };

    /** Makes the broadcaster (kept alive by the holder only) and joins the listener to it. */
    struct Case
    {
        const char* form;
        // True for the forms that can tell when the broadcaster has gone. Only these go through
        // the second half of the loop.
        bool weak;
        // The holder is a shared_ptr<void> so that one type can keep either a broadcaster or an
        // owner. It still destroys the right type, because it is copied from a typed shared_ptr.
        std::function<Joined (std::shared_ptr<void>& holder, Broadcaster*& broadcaster, Counter&)> join;
    };

    const Case cases[] = {
        { "plain pointer", false, [] (std::shared_ptr<void>& holder, Broadcaster*& b, Counter& l) -> Joined
            {
                // This local pointer ends with the lambda, which leaves the holder as the only
                // owner. A strong reference kept anywhere else would stop holder.reset() from
                // destroying the broadcaster.
                auto shared = std::make_shared<Broadcaster>();
                holder = shared;
                b = shared.get();
                return std::make_unique<ScopedListenerTestJoinedAs<Broadcaster*>> (*b, l);
            } },
        { "juce::WeakReference to the broadcaster", true, [] (std::shared_ptr<void>& holder, Broadcaster*& b, Counter& l) -> Joined
            {
                auto shared = std::make_shared<Broadcaster>();
                holder = shared;
                b = shared.get();
                return std::make_unique<ScopedListenerTestJoinedAs<juce::WeakReference<Broadcaster>>> (*b, l);
            } },
        { "std::weak_ptr to the broadcaster", true, [] (std::shared_ptr<void>& holder, Broadcaster*& b, Counter& l) -> Joined
            {
                auto shared = std::make_shared<Broadcaster>();
                holder = shared;
                b = shared.get();
                // Passes the shared_ptr itself, because a weak_ptr is made from one and not from a
                // plain reference.
                return std::make_unique<ScopedListenerTestJoinedAs<std::weak_ptr<Broadcaster>>> (shared, l);
            } },
        { "juce::WeakReference to the owner", true, [] (std::shared_ptr<void>& holder, Broadcaster*& b, Counter& l) -> Joined
            {
                auto owner = std::make_shared<Owner>();
                holder = owner;
                b = &owner->broadcaster;
                // The owner is what gets watched, while the broadcaster inside it is what the
                // listener joins, so both are passed.
                return std::make_unique<ScopedListenerTestJoinedAs<juce::WeakReference<Owner>>> (owner.get(), *b, l);
            } },
        { "std::weak_ptr to the owner", true, [] (std::shared_ptr<void>& holder, Broadcaster*& b, Counter& l) -> Joined
            {
                auto owner = std::make_shared<Owner>();
                holder = owner;
                b = &owner->broadcaster;
                return std::make_unique<ScopedListenerTestJoinedAs<std::weak_ptr<Owner>>> (owner, *b, l);
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form);
        std::shared_ptr<void> holder;
        Broadcaster* broadcaster = nullptr;
        // Declared before joined, so it is destroyed after it and outlives the registration.
        Counter listener;

        auto joined = c.join (holder, broadcaster, listener);
        EXPECT_EQ (joined->getBroadcaster(), broadcaster);
        broadcaster->ping();
        EXPECT_EQ (listener.calls, 1);

        // The holder still keeps the broadcaster alive here, so this covers the ordinary order in
        // which the listener leaves first.
        joined.reset();
        EXPECT_TRUE (broadcaster->listeners.isEmpty()) << "the destructor removed it";

        // A plain pointer cannot notice that its broadcaster was destroyed, so the order tested
        // below is not one it supports.
        if (! c.weak)
            continue;

        // Joins a fresh broadcaster. Assigning the holder inside join frees the one from the first
        // half, which has no listeners left.
        joined = c.join (holder, broadcaster, listener);
        // Destroys the broadcaster, so the raw broadcaster pointer must not be used from here on.
        holder.reset();
        EXPECT_EQ (joined->getBroadcaster(), nullptr) << "the broadcaster went first";
        joined.reset();   // under AddressSanitizer: no use of the deleted broadcaster
    }
}
