#pragma once

#include <juce_core/juce_core.h>

/** One target of OSC send cues: a host address as the user typed it, a UDP port, the uid that
    the cues store, and the user's name for it. */
struct OscDestination
{
    juce::String ip;
    int port = 0;
    int uid = 0;
    juce::String name;
};
