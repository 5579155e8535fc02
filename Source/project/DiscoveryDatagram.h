#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The datagrams of the network discovery, and their authentication.

    A hello is the 13 bytes "MarvessaHello". A message is one XML element on one line, no
    declaration, UTF-8, no terminating zero: the element's own attributes, then "counter" (the
    sender's counter, decimal), "nonce" (16 random bytes, hex) and last "mac", the HMAC-SHA256
    under the pair's key of every byte before the text ` mac="` (64 lower-case hex digits):

        <Service id="..." ... counter="..." nonce="..." mac="..."/>

    A message whose MAC does not check is dropped before its XML is read; only then is it read
    with the bounded XML reader (PlainXmlParser). The counter lets the receiver drop replays
    (DatagramReplayGuard); the nonce makes every datagram unique.

    Any thread; depends on juce_core and juce_cryptography.
*/
class DiscoveryDatagram final
{
public:
    static constexpr int maxBytes = 2047;
    static constexpr int nonceBytes = 16;
    static constexpr int helloBytes = 13;

    /** Datagrams of this many bytes or fewer that are not the hello are not read. */
    static constexpr int shortBytes = 10;

    static const char* const helloText;

    enum class Kind
    {
        ignored,
        hello,
        message
    };

    struct Parsed
    {
        Kind kind = Kind::ignored;
        std::unique_ptr<juce::XmlElement> element;   ///< message: the element without "counter", "nonce" and "mac"
        juce::uint64 counter = 0;                    ///< message: the sender's counter
        juce::String reason;                         ///< ignored: why
    };

    /** The datagram of a message: a copy of the element (which has no children) with "counter"
        and "nonce" added, sealed with the key. Empty when the key is empty or the result would
        be longer than maxBytes. */
    static juce::MemoryBlock seal (const juce::XmlElement& element, const juce::MemoryBlock& key,
                                   juce::uint64 counter, const juce::String& nonceHex);

    /** Classifies a received datagram; a message must carry a valid MAC under the key and have
        serviceName as its tag. */
    static Parsed parse (const void* data, size_t numBytes, const juce::MemoryBlock& key, const juce::String& serviceName);

private:
    DiscoveryDatagram() = delete;
};
