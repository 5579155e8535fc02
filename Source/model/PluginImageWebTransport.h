#pragma once

#include "model/PluginImageTransport.h"

/** The image client's transport over JUCE's web stream (libcurl here, WinINet on Windows): the
    system's certificate store decides which servers are trusted, redirects are not followed,
    and a cancellation cancels the stream in flight. */
class PluginImageWebTransport final : public PluginImageTransport
{
public:
    PluginImageWebTransport() = default;

    Response send (const juce::URL& url, bool post, int timeoutMs,
                   size_t maxBodyBytes, Cancellation& cancellation) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginImageWebTransport)
};
