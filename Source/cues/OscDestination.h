#pragma once

#include <juce_core/juce_core.h>

#include "cues/OscHostLookup.h"

#include <memory>

/** One target of OSC send cues: a host address as the user typed it, a UDP port, the uid that
    the cues store, and the user's name for it; lookup resolves the host off the message thread
    (null until the sender begins it). */
struct OscDestination
{
    juce::String ip;
    int port = 0;
    int uid = 0;
    juce::String name;
    std::shared_ptr<OscHostLookup> lookup;

    static bool isValidPort (int port) noexcept   { return port >= 1 && port <= 65535; }
};
