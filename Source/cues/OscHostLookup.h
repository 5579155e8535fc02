#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** The numeric address of one OSC destination's host, looked up off the message thread.

    An IP address needs no lookup and is ready at once. A host name is resolved on a thread of
    its own that nobody waits for: a lookup that never answers (a resolver that hangs, a network
    without name service) holds only that thread, never the message thread, a quit or the other
    destinations. The thread keeps the lookup alive through a shared pointer, so a destination
    deleted meanwhile is no concern of it.

    At most maxLookupsInFlight lookups run at a time, in the whole process; a lookup that finds
    no room stays idle and is started again by the next begin (the sender calls it whenever a
    message for its destination finds no address).

    Threads: begin, getState and getAddress on the message thread; the lookup thread writes the
    result once, under the object's lock.
*/
class OscHostLookup final : public std::enable_shared_from_this<OscHostLookup>
{
public:
    enum class State { idle, running, resolved, failed };

    /** Host text in, numeric address out (empty when the name cannot be resolved). May block
        for any time; it runs on a lookup thread. */
    using Resolver = std::function<juce::String (const juce::String& host)>;

    static constexpr int maxLookupsInFlight = 8;

    /** A lookup of the host, begun at once (an IP address is resolved right here). */
    static std::shared_ptr<OscHostLookup> create (const juce::String& host);

    /** Starts the lookup when it is idle or failed and there is room; nothing otherwise. Only
        for a lookup held by a shared pointer (create). */
    void begin();

    State getState() const;

    /** The numeric address; empty unless resolved. */
    juce::String getAddress() const;

    /** The text as an IP address in its usual form, or empty when it is no IP address. */
    static juce::String asIpAddress (const juce::String& text);

    /** The system's resolver (getaddrinfo), IPv4 first. */
    static juce::String resolveWithSystem (const juce::String& host);

    /** Replaces the resolver of every lookup begun from now on (null: the system's); for tests
        that need a resolver that never answers. */
    static void setResolver (Resolver resolver);

    static int getNumLookupsInFlight() noexcept;

    explicit OscHostLookup (const juce::String& hostText);

private:
    const juce::String host;
    juce::CriticalSection lock;
    State state = State::idle;
    juce::String address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscHostLookup)
};
