#pragma once

#include <juce_core/juce_core.h>

/** One registration of a listener with a broadcaster, for as long as this object lives: it adds
    the listener when it is made and removes it when it is destroyed, so a class that holds one
    as a member can never be called after its destructor has run.

    The broadcaster's add and remove methods are given as member pointers, so any broadcaster
    fits (a juce::ChangeBroadcaster, a class with a juce::ListenerList, a processor):

    @code
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> selectionChanges
        { selectionSet, *this, &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener };
    @endcode

    Pointer says how the broadcaster is held. The default, a plain pointer, is for a broadcaster
    that outlives the listener (the model root and what it owns outlive every view). For one that
    may go first (a processor), give juce::WeakReference<Broadcaster>: a broadcaster already
    deleted is then simply not told. reset() ends the registration early.

    Lives and dies on the thread that adds and removes the broadcaster's listeners.
*/
template <typename Broadcaster, typename Listener, typename Pointer = Broadcaster*>
class ScopedListener final
{
public:
    using Method = void (Broadcaster::*) (Listener*);

    ScopedListener (Broadcaster& broadcasterToJoin, Listener& listenerToAdd, Method addMethod, Method removeMethod)
        : broadcaster (&broadcasterToJoin), listener (listenerToAdd), remove (removeMethod)
    {
        (broadcasterToJoin.*addMethod) (&listener);
    }

    ~ScopedListener()   { reset(); }

    /** Removes the listener now (nothing when already removed or the broadcaster is gone). */
    void reset()
    {
        if (auto* b = getBroadcaster())
            (b->*remove) (&listener);

        broadcaster = Pointer();
    }

    /** The broadcaster while registered and alive, else null. */
    Broadcaster* getBroadcaster() const noexcept   { return rawPointer (broadcaster); }

private:
    static Broadcaster* rawPointer (Broadcaster* p) noexcept                              { return p; }
    static Broadcaster* rawPointer (const juce::WeakReference<Broadcaster>& p) noexcept   { return p.get(); }

    Pointer broadcaster;
    Listener& listener;
    const Method remove;

    JUCE_DECLARE_NON_COPYABLE (ScopedListener)
    JUCE_DECLARE_NON_MOVEABLE (ScopedListener)
};
