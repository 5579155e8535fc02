#pragma once

// What the image client's tests see of an image service: a scriptable server with routes and a
// log of the requests it received. Two kinds exist: ScriptedImageService (an in-process transport,
// no network) and LoopbackHttpsServer (a real HTTPS server on 127.0.0.1). The same table tests run
// against both.

#include <juce_core/juce_core.h>

#include "model/PluginImageTransport.h"

#include <memory>
#include <vector>

namespace velunor::test
{
    /** What a route answers. */
    struct RouteAnswer
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::String location;      // a "Location" header when not empty
        bool stall = false;         // never answers (until the request is cancelled)
    };

    /** One request the service received. */
    struct SeenRequest
    {
        juce::String method;        // "GET" or "POST"
        juce::String authority;     // host:port the client addressed
        juce::String path;          // without the query
        juce::String contentType;
        juce::MemoryBlock body;     // the raw body (real server only)
        juce::StringArray formNames, formValues;   // the fields of a form-encoded POST, in order
    };

    /** The fields of a form-encoded body, in order. */
    inline void parseFormBody (const juce::String& body, juce::StringArray& names, juce::StringArray& values)
    {
        for (auto& pair : juce::StringArray::fromTokens (body, "&", {}))
        {
            names.add (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)));
            values.add (juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));
        }
    }

    class ImageServiceBackend
    {
    public:
        virtual ~ImageServiceBackend() = default;

        /** The service's host name and port; the same server is also reachable under another
            host name (a host the client must not use unless told to). */
        virtual juce::String getHostName() const = 0;
        virtual juce::String getOtherHostName() const = 0;
        virtual int getPort() const = 0;

        juce::String getServiceHost() const { return getHostName() + ":" + juce::String (getPort()); }
        juce::String getOtherHost() const   { return getOtherHostName() + ":" + juce::String (getPort()); }

        /** Routes are keyed "METHOD /path"; an unknown route answers 404. */
        virtual void setRoute (const juce::String& methodAndPath, const RouteAnswer& answer) = 0;
        virtual void clearRoutes() = 0;

        virtual std::vector<SeenRequest> getRequests() const = 0;
        virtual void clearRequests() = 0;

        /** The transport through which the client reaches this service. */
        virtual std::shared_ptr<PluginImageTransport> getTransport() = 0;

        int countRequests (const juce::String& method, const juce::String& path) const
        {
            int n = 0;
            for (auto& r : getRequests())
                if (r.method == method && r.path == path)
                    ++n;
            return n;
        }
    };
}
