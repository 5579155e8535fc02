#pragma once

#include <juce_core/juce_core.h>

/** Where the plug-in image service lives, and which picture addresses the client may fetch.

    The service host comes from the setting "PluginImageServiceHost" and the one further host
    that may serve pictures (the service's storage) from "PluginImagePictureHost"; each is a
    host name or address with an optional ":port" ("images.example.com", "127.0.0.1:8443").
    An empty picture host means pictures come only from the service host.

    Requests go to "https://" + service host + path. A picture address is accepted only when
    it is plain ASCII without spaces, starts with exactly "https://", and its authority (the
    text up to the first "/") names exactly one of the two hosts, case-sensitively, on the same
    port (443 when none is written). No suffix of a host is enough: a shared hosting domain
    serves anybody's files.
*/
class PluginImageServiceAddress final
{
public:
    static constexpr const char* serviceHostKey = "PluginImageServiceHost";
    static constexpr const char* pictureHostKey = "PluginImagePictureHost";
    static constexpr const char* defaultServiceHost = "plugin-images.velunor.app";
    static constexpr const char* defaultPictureHost = "plugin-images-storage.velunor.app";

    PluginImageServiceAddress (const juce::String& serviceHost, const juce::String& pictureHost);

    /** The hosts of the settings store (the defaults while it is null or lacks the keys).
        The settings store locks its own reads, so any thread may ask. */
    static PluginImageServiceAddress fromSettings (const juce::PropertySet* settings);

    /** False when the service host is not a well-formed host (with an optional port): no
        request may then be sent. */
    bool isValid() const noexcept                       { return serviceValid; }

    /** The service host as configured. */
    const juce::String& getServiceHost() const noexcept { return serviceHost; }

    /** "https://" + the service host + path (path begins with "/"). */
    juce::URL getEndpoint (const juce::String& path) const;

    /** True when the picture address may be fetched (see the class comment). */
    bool isAllowedPictureUrl (const juce::String& url) const;

    /** True for a host name or IPv4 address of letters, digits, "." and "-" (not starting with
        "." or "-"), optionally followed by ":" and a port from 1 to 65535. */
    static bool isWellFormedAuthority (const juce::String& authority);

private:
    /** host:port with the port written out (443 when none was). */
    static juce::String normalised (const juce::String& authority);

    juce::String serviceHost, pictureHost;
    bool serviceValid = false, pictureValid = false;
};
