#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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

    Pointer says how the broadcaster, or the object it lives in, is held:
    - a plain pointer (the default), for a broadcaster that outlives the listener (the model root
      and what it owns outlive every view);
    - juce::WeakReference<Broadcaster>, for one that may go first (a processor);
    - std::weak_ptr<Broadcaster>, for one shared by std::shared_ptr (a chain, a cue list): give
      the shared_ptr in place of the reference;
    - juce::WeakReference<Owner> or std::weak_ptr<Owner>, for a broadcaster that is a member of
      an object that may go first (a processor's change broadcaster): give the owner first, then
      the broadcaster, which is taken to live exactly as long as its owner.
    With a weak form, a broadcaster already deleted is simply not told. reset() ends the
    registration early.

    Lives and dies on the thread that adds and removes the broadcaster's listeners.
*/
template <typename Broadcaster, typename Listener, typename Pointer = Broadcaster*>
class ScopedListener final
{
public:
    using Method = void (Broadcaster::*) (Listener*);

    /** Joins a broadcaster held by a plain pointer or by juce::WeakReference<Broadcaster>. */
    ScopedListener (Broadcaster& broadcasterToJoin, Listener& listenerToAdd, Method addMethod, Method removeMethod)
        : ScopedListener (Pointer (&broadcasterToJoin), broadcasterToJoin, listenerToAdd, addMethod, removeMethod)
    {
    }

    /** Joins a shared broadcaster, held by std::weak_ptr<Broadcaster>. */
    ScopedListener (const std::shared_ptr<Broadcaster>& broadcasterToJoin, Listener& listenerToAdd, Method addMethod, Method removeMethod)
        : ScopedListener (Pointer (broadcasterToJoin), *broadcasterToJoin, listenerToAdd, addMethod, removeMethod)
    {
    }

    /** Joins a broadcaster that lives inside the owner, held weakly: once the owner has gone
        the broadcaster counts as gone. */
    ScopedListener (Pointer ownerToWatch, Broadcaster& broadcasterToJoin, Listener& listenerToAdd, Method addMethod, Method removeMethod)
        : owner (std::move (ownerToWatch)), broadcaster (&broadcasterToJoin), listener (listenerToAdd), remove (removeMethod)
    {
        (broadcasterToJoin.*addMethod) (&listener);
    }

    ~ScopedListener()   { reset(); }

    /** Removes the listener now (nothing when already removed or the broadcaster is gone). */
    void reset()
    {
        if (auto* b = getBroadcaster())
            (b->*remove) (&listener);

        owner = Pointer();
        broadcaster = nullptr;
    }

    /** The broadcaster while registered and alive, else null. */
    Broadcaster* getBroadcaster() const noexcept   { return isAlive (owner) ? broadcaster : nullptr; }

private:
    template <typename Type>
    static bool isAlive (Type* p) noexcept                              { return p != nullptr; }

    template <typename Type>
    static bool isAlive (const juce::WeakReference<Type>& p) noexcept   { return p.get() != nullptr; }

    template <typename Type>
    static bool isAlive (const std::weak_ptr<Type>& p) noexcept         { return ! p.expired(); }

    Pointer owner;
    Broadcaster* broadcaster;
    Listener& listener;
    const Method remove;

    JUCE_DECLARE_NON_COPYABLE (ScopedListener)
    JUCE_DECLARE_NON_MOVEABLE (ScopedListener)
};
