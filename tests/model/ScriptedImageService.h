/*
 * Plays the remote end of the client's HTTP traffic, on whichever thread calls send. A test fills
 * the route table with setRoute, gives the client getTransport, and later reads the log with
 * getRequests. Transport::send forwards to answer, which logs the request, copies its route, waits
 * if told to and builds the response. One lock guards routes, held and requests; the two counters
 * are atomic, so a test can poll them while a send is blocked.
 */
#pragma once

// An image service inside the test process: the client's transport answers from a route table
// instead of the network, and records what it was asked. A route can stall (until the request is
// cancelled) or be held (until the test releases it or the request is cancelled).

#include "model/ImageServiceBackend.h"

#include <atomic>
#include <map>

namespace velunor::test
{
    class ScriptedImageService final : public ImageServiceBackend
    {
    public:
        ScriptedImageService() : transport (std::make_shared<Transport> (*this)) {}

        ~ScriptedImageService() override
        {
            releaseHeld();
        }

        juce::String getHostName() const override      { return "service.test"; }
        juce::String getOtherHostName() const override { return "other.test"; }
        int getPort() const override                   { return 8443; }

        // The key is the method in capitals, one space and the path without host or query, as in
        // "GET /a/b". Setting a key again replaces its answer for later requests; one already
        // waiting keeps the copy it took on arrival.
        void setRoute (const juce::String& methodAndPath, const RouteAnswer& answer) override
        {
            const juce::ScopedLock sl (lock);
            routes[methodAndPath] = answer;
        }

        void clearRoutes() override
        {
            const juce::ScopedLock sl (lock);
            routes.clear();
        }

        std::vector<SeenRequest> getRequests() const override
        {
            const juce::ScopedLock sl (lock);
            return requests;
        }

        void clearRequests() override
        {
            const juce::ScopedLock sl (lock);
            requests.clear();
        }

        std::shared_ptr<PluginImageTransport> getTransport() override { return transport; }

        /** Requests to this route wait until releaseHeld (or their cancellation). */
        void holdRoute (const juce::String& methodAndPath)
        {
            const juce::ScopedLock sl (lock);
            // The key needs no route: a held request without one waits, then gets the 404. Hold
            // before sending, since a request past its lookup is not stopped.
            held.add (methodAndPath);
        }

        // Releases every held key at once, but does not end a stalled route's wait.
        void releaseHeld()
        {
            {
                const juce::ScopedLock sl (lock);
                held.clear();
            }
            wake.signal();
        }

        /** Requests now waiting in a stalled or held route. */
        int getNumWaiting() const                  { return waiting.load(); }

        /** Waiting requests that ended because they were cancelled. */
        int getNumCancelledWhileWaiting() const    { return cancelledWhileWaiting.load(); }

    private:
        struct Transport final : public PluginImageTransport
        {
            explicit Transport (ScriptedImageService& s) : service (s) {}

            Response send (const juce::URL& url, bool post, int, size_t maxBodyBytes, Cancellation& cancellation) override
            {
                return service.answer (url, post, maxBodyBytes, cancellation);
            }

            // A reference, so the service must outlive any send made through this transport.
            ScriptedImageService& service;
        };

        PluginImageTransport::Response answer (const juce::URL& url, bool post, size_t maxBodyBytes,
                                               PluginImageTransport::Cancellation& cancellation)
        {
            SeenRequest seen;
            seen.method = post ? "POST" : "GET";

            const auto text = url.toString (false);
            const auto rest = text.fromFirstOccurrenceOf ("://", false, false);
            seen.authority = rest.upToFirstOccurrenceOf ("/", false, false);
            seen.path = "/" + rest.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);

            if (post)
            {
                seen.formNames = url.getParameterNames();
                seen.formValues = url.getParameterValues();
            }

            RouteAnswer route;
            bool known = false, hold = false;

            {
                const juce::ScopedLock sl (lock);
                // Logged before the first cancellation check, so a request that is already
                // cancelled still appears in getRequests.
                requests.push_back (seen);

                const auto key = seen.method + " " + seen.path;

                if (auto it = routes.find (key); it != routes.end())
                {
                    route = it->second;
                    known = true;
                }

                hold = held.contains (key);
            }

            if (cancellation.isCancelled())
                return {};

            if (route.stall || hold)
            {
                if (! cancellation.setAbortAction ([this] { wake.signal(); }))
                    return {};

                // Counted after the abort action is set, so once a test sees the count rise,
                // cancelling can wake this wait.
                ++waiting;

                for (;;)
                {
                    if (cancellation.isCancelled())
                    {
                        ++cancelledWhileWaiting;
                        break;
                    }

                    {
                        // Scoped to end before the wait; keeping the lock while asleep would block
                        // releaseHeld and other requests.
                        const juce::ScopedLock sl (lock);
                        if (! route.stall && ! held.contains (seen.method + " " + seen.path))
                            break;
                    }

                    // The event resets itself after waking one waiter, so with several waiting the
                    // others notice a release or cancellation when their 100 ms run out.
                    wake.wait (100);
                }

                --waiting;
                cancellation.clearAbortAction();

                // Also catches a cancellation that arrives just after a release, which
                // cancelledWhileWaiting does not count.
                if (cancellation.isCancelled())
                    return {};
            }

            PluginImageTransport::Response response;
            response.received = true;
            response.statusCode = known ? route.status : 404;

            if (known)
            {
                // With a limit of 4, a 10-byte body is cut to 4 and marked truncated; a 4-byte
                // body passes whole and unmarked.
                response.truncated = route.body.getSize() > maxBodyBytes;
                response.body.append (route.body.getData(), juce::jmin (route.body.getSize(), maxBodyBytes));
            }

            return response;
        }

        mutable juce::CriticalSection lock;
        std::map<juce::String, RouteAnswer> routes;
        juce::StringArray held;
        std::vector<SeenRequest> requests;
        juce::WaitableEvent wake;
        std::atomic<int> waiting { 0 }, cancelledWhileWaiting { 0 };
        std::shared_ptr<Transport> transport;
    };
}
