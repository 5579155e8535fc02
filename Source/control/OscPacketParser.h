#pragma once

#include <juce_osc/juce_osc.h>

#include <optional>

/** Reads one OSC 1.0 packet from a datagram: a message, or a bundle of messages and bundles.

    Arguments of type int32 (i), float32 (f), string (s) and blob (b) are read; a packet with any
    other type tag, a size that is not a multiple of 4, a string without its terminator, a count
    or size that runs past the end, bytes left over, text that is not UTF-8, an address pattern
    that is not valid OSC, or more than the limits allow is refused as a whole with the reason.
    Nothing is read outside the given bytes, and the work is bounded by the limits.

    Any thread; no state.
*/
class OscPacketParser final
{
public:
    struct Limits
    {
        int maxPacketBytes = 8192;     // the largest datagram read
        int maxBundleDepth = 4;        // a bundle inside a bundle inside ... the packet
        int maxElements = 128;         // messages and bundles in one packet
        int maxArguments = 32;         // per message
        int maxAddressLength = 256;    // characters of an address pattern
    };

    struct Result
    {
        std::optional<juce::OSCBundle::Element> element;
        juce::String error;            // empty when the packet was read

        bool wasRead() const noexcept  { return element.has_value(); }
    };

    static Result parse (const void* data, size_t numBytes, const Limits& limits);
    static Result parse (const void* data, size_t numBytes)    { return parse (data, numBytes, Limits()); }

    /** The index of the first address (in order) that the pattern matches by the OSC pattern
        rules, or -1. Addresses that are not valid OSC addresses never match. A pattern longer
        than maxPatternLength, or with more than two of '*', '{' or '[' each, is refused (-1): the
        match backtracks over every wildcard and every repeated character of a set, so that
        bounds its work. */
    static int findFirstMatch (const juce::OSCAddressPattern& pattern, const juce::StringArray& addresses);

    static constexpr int maxStarWildcards = 2;
    static constexpr int maxStringSets = 2;
    static constexpr int maxCharacterSets = 2;
    static constexpr int maxPatternLength = 128;

private:
    class Reader;
};
