#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** How the plug-in image client sends its HTTPS requests.

    The default transport is JUCE's own web stream (libcurl on Linux, WinINet on Windows); tests
    put a scripted one in its place. Every transport keeps to the same promises:
    - one request, one answer: no redirect is followed (a 3xx answer comes back as it is);
    - at most maxBodyBytes of the answer's body are kept; a longer body is cut there and the
      answer is marked as truncated;
    - a request can be cancelled from another thread through its Cancellation, which makes a
      request in flight return at once and every later request fail without being sent.

    send may be called from several threads at once.
*/
class PluginImageTransport
{
public:
    /** The answer to one request. */
    struct Response
    {
        /** False when no answer arrived: no connection, a refused certificate, a network
            error, a time-out or a cancellation. */
        bool received = false;

        /** The HTTP status code of the answer (0 when none arrived). */
        int statusCode = 0;

        /** The body, at most maxBodyBytes long. */
        juce::MemoryBlock body;

        /** True when the body was longer than maxBodyBytes. */
        bool truncated = false;

        bool isSuccess() const noexcept     { return received && statusCode >= 200 && statusCode < 300; }
    };

    /** The cancel switch of one thread's requests. cancel may be called from any thread, as
        often as wanted; once cancelled it stays cancelled. */
    class Cancellation final
    {
    public:
        Cancellation() = default;

        void cancel();
        bool isCancelled() const;

        /** For transports: the action that aborts the request in flight. Returns false (and
            keeps nothing) when the cancellation has already happened. The action is called
            under the cancellation's lock, so clearAbortAction waits for a running one. */
        bool setAbortAction (std::function<void()> abortAction);
        void clearAbortAction();

    private:
        mutable juce::CriticalSection lock;
        bool cancelled = false;
        std::function<void()> abort;

        JUCE_DECLARE_NON_COPYABLE (Cancellation)
    };

    virtual ~PluginImageTransport() = default;

    /** Sends one request and waits for its answer. With post true the URL's parameters (or
        its files, as a multipart form) go in the body of a POST; otherwise it is a GET of the
        URL as it is. timeoutMs limits the connection and a stalled transfer. */
    virtual Response send (const juce::URL& url, bool post, int timeoutMs,
                           size_t maxBodyBytes, Cancellation& cancellation) = 0;

    /** The transport over JUCE's web stream. */
    static std::shared_ptr<PluginImageTransport> createDefault();
};
