/*
 * Sends one request over a JUCE web stream and reads the answer in blocks up to the size limit.
 * The abort action is registered before connecting, so a cancel from another thread can reach the
 * stream during both the connection and the reads.
 */
#include "model/PluginImageWebTransport.h"

PluginImageTransport::Response PluginImageWebTransport::send (const juce::URL& url, bool post, int timeoutMs,
                                                              size_t maxBodyBytes, Cancellation& cancellation)
{
    Response response;

    juce::WebInputStream stream (url, post);
    stream.withConnectionTimeout (timeoutMs)
          .withNumRedirectsToFollow (0);

    if (! cancellation.setAbortAction ([&stream] { stream.cancel(); }))
        return response;

    // The abort action must be gone before the stream is.
    struct AbortActionClearer
    {
        Cancellation& c;
        ~AbortActionClearer() { c.clearAbortAction(); }
    } clearer { cancellation };

    if (! stream.connect (nullptr) || cancellation.isCancelled())
        return response;

    const auto statusCode = stream.getStatusCode();
    bool truncated = false;

    {
        // The inner scope ends the output stream before the response is returned, which trims the
        // body to the bytes written.
        juce::MemoryOutputStream out (response.body, false);
        char buffer[8192];
        size_t total = 0;

        for (;;)
        {
            // Asks for up to one byte beyond the limit, to tell an exact fit from a longer body.
            // With a limit of 100000 and 98304 read, it wants 1697; if all arrive, 1696 are kept.
            const auto wanted = (int) juce::jmin (sizeof (buffer), maxBodyBytes + 1 - total);
            const auto numRead = stream.read (buffer, wanted);

            if (numRead <= 0)
                break;

            total += (size_t) numRead;

            if (total > maxBodyBytes)
            {
                out.write (buffer, (size_t) numRead - (total - maxBodyBytes));
                truncated = true;
                break;
            }

            out.write (buffer, (size_t) numRead);
        }
    }

    // A stream error discards a partial body, but not one already cut at the limit.
    if (cancellation.isCancelled() || (! truncated && stream.isError()))
        return {};

    response.received = true;
    response.statusCode = statusCode;
    response.truncated = truncated;
    return response;
}
