/*
 * Resolves one host text to a numeric address: at once for an IP address, on a detached thread for
 * a name. begin claims the work under the object's lock, and the thread later stores the address
 * and the final state under that same lock. A counter shared by the whole process limits the
 * threads, and a replaceable resolver with a lock of its own does the actual lookup. Callers have
 * to ask for the state or address again, as no notification follows a result.
 */
#include "cues/OscHostLookup.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <netdb.h>
 #include <sys/socket.h>
#endif

#include <thread>

namespace
{
    std::atomic<int> oscLookupsInFlight { 0 };

    juce::SpinLock oscResolverLock;
    OscHostLookup::Resolver oscCustomResolver;

    OscHostLookup::Resolver currentOscResolver()
    {
        const juce::SpinLock::ScopedLockType sl (oscResolverLock);
        // The caller gets a copy, so setResolver can swap the function while a thread is still
        // running the former one.
        return oscCustomResolver != nullptr ? oscCustomResolver : OscHostLookup::Resolver (&OscHostLookup::resolveWithSystem);
    }

    juce::String oscNumericAddressOf (const addrinfo& info)
    {
        char text[NI_MAXHOST] = {};

        // NI_NUMERICHOST has the address formatted as digits, without a reverse name query.
        if (getnameinfo (info.ai_addr, (socklen_t) info.ai_addrlen, text, sizeof (text), nullptr, 0, NI_NUMERICHOST) != 0)
            return {};

        return juce::String (text);
    }
}

OscHostLookup::OscHostLookup (const juce::String& hostText)
    : host (hostText.trim())
{
}

std::shared_ptr<OscHostLookup> OscHostLookup::create (const juce::String& host)
{
    auto lookup = std::make_shared<OscHostLookup> (host);
    lookup->begin();
    return lookup;
}

void OscHostLookup::begin()
{
    {
        const juce::ScopedLock sl (lock);

        // A running lookup must not get a second thread, and a resolved one keeps its address for
        // good.
        if (state == State::running || state == State::resolved)
            return;

        if (const auto ip = asIpAddress (host); ip.isNotEmpty())
        {
            address = ip;
            state = State::resolved;
            return;
        }

        if (host.isEmpty())
        {
            state = State::failed;
            return;
        }

        // fetch_add returns the count before the addition: with 7 running this becomes the eighth
        // and goes ahead, with 8 it gives its place back and the state stays as it was.
        if (oscLookupsInFlight.fetch_add (1) >= maxLookupsInFlight)
        {
            --oscLookupsInFlight;
            return;
        }

        state = State::running;
    }

    // The thread owns what it uses: this lookup (shared) and a copy of the resolver.
    std::thread ([self = shared_from_this(), resolver = currentOscResolver()]
    {
        // The resolver runs without the lock, since it may block for long and getState would then
        // hold up the message thread.
        const auto found = resolver (self->host);

        {
            const juce::ScopedLock sl (self->lock);
            self->address = found;
            self->state = found.isNotEmpty() ? State::resolved : State::failed;
        }

        // The place is given back after the result is stored, so a count of zero means that no
        // thread still has a result to write.
        --oscLookupsInFlight;
    }).detach();
}

OscHostLookup::State OscHostLookup::getState() const
{
    const juce::ScopedLock sl (lock);
    return state;
}

juce::String OscHostLookup::getAddress() const
{
    const juce::ScopedLock sl (lock);
    return state == State::resolved ? address : juce::String();
}

juce::String OscHostLookup::asIpAddress (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    // IPAddress reads anything; only a text that reads back the same is an address.
    const juce::IPAddress parsed (trimmed);
    return ! parsed.isNull() && parsed.toString() == trimmed ? trimmed : juce::String();
}

juce::String OscHostLookup::resolveWithSystem (const juce::String& host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo* results = nullptr;

    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &results) != 0 || results == nullptr)
        return {};

    juce::String found;

    // IPv4 first: the send socket is an IPv4 one.
    for (auto* info = results; info != nullptr && found.isEmpty(); info = info->ai_next)
        if (info->ai_family == AF_INET)
            found = oscNumericAddressOf (*info);

    // This loop does work only when no IPv4 entry gave a text.
    for (auto* info = results; info != nullptr && found.isEmpty(); info = info->ai_next)
        found = oscNumericAddressOf (*info);

    freeaddrinfo (results);
    return found;
}

void OscHostLookup::setResolver (Resolver resolver)
{
    const juce::SpinLock::ScopedLockType sl (oscResolverLock);
    oscCustomResolver = std::move (resolver);
}

int OscHostLookup::getNumLookupsInFlight() noexcept
{
    return oscLookupsInFlight.load();
}
