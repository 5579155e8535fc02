#pragma once

#include <juce_core/juce_core.h>

/** The framing and the authentication of the session-sync link.

    Every frame on the socket is a header of two 32-bit little-endian words, the magic number
    0xFBA12 and the payload's length in bytes, followed by the payload. A header with another
    magic number or a length above the receiver's maximum is refused before anything is
    allocated for the payload, and the connection closed.

    Handshake, in both directions at once, in frames of at most maxHandshakeBytes:
    1. each side sends a hello: "VLNK", version 1, 32 random bytes (its nonce);
    2. each side sends its proof, HMAC-SHA256 under the pair's key of "VelunorSyncLink proof",
       its side ('S' for the listening side, 'C' for the connecting one), its own nonce and the
       peer's; each checks the peer's proof, so both prove the key without sending it, and a
       proof cannot be reflected back to its maker.
    Then each direction has its own key, HMAC of the pair's key over the direction's label and
    both nonces, fresh for every connection. Every later payload is a 64-bit little-endian
    counter (0, 1, 2, ... per direction), the body, and the HMAC-SHA256 of counter and body
    under the direction's key; a payload that is altered, replayed, reordered or from another
    connection does not open.

    Any thread for the static functions; one codec object per connection, its sealing and its
    opening each used by one thread at a time.
*/
class SyncLinkCodec final
{
public:
    static constexpr juce::uint32 magic = 0xFBA12;
    static constexpr int headerBytes = 8;
    static constexpr juce::uint32 defaultMaxMessageBytes = 256u * 1024u * 1024u;
    static constexpr juce::uint32 maxHandshakeBytes = 128;
    static constexpr int nonceBytes = 32;
    static constexpr int counterBytes = 8;
    static constexpr int macBytes = 32;
    static constexpr int sealOverhead = counterBytes + macBytes;

    enum class Side
    {
        listening,
        connecting
    };

    static void writeHeader (juce::uint8* destination, juce::uint32 payloadBytes) noexcept;

    /** Empty when the header has the magic number and a length of at most maxPayloadBytes
        (then in payloadBytes), the reason otherwise. */
    static juce::String checkHeader (const juce::uint8* header, juce::uint32 maxPayloadBytes, juce::uint32& payloadBytes);

    static juce::MemoryBlock makeHello (const juce::MemoryBlock& nonce);

    /** The peer's nonce from a hello; false when the payload is not one. */
    static bool readHello (const void* payload, size_t numBytes, juce::MemoryBlock& nonce);

    /** The proof the side sends. */
    static juce::MemoryBlock makeProof (const juce::MemoryBlock& key, Side side,
                                        const juce::MemoryBlock& ownNonce, const juce::MemoryBlock& peerNonce);

    /** The codec of one side of a connection whose handshake exchanged these nonces. */
    SyncLinkCodec (const juce::MemoryBlock& key, Side side,
                   const juce::MemoryBlock& listeningNonce, const juce::MemoryBlock& connectingNonce);

    /** The payload that carries the body: counter, body, MAC. */
    juce::MemoryBlock seal (const void* body, size_t numBytes);

    /** The body of a payload whose counter is the next one expected and whose MAC checks;
        false otherwise. */
    bool open (const void* payload, size_t numBytes, juce::MemoryBlock& body);

private:
    juce::MemoryBlock sendKey, receiveKey;
    juce::uint64 nextSendCounter = 0, nextReceiveCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncLinkCodec)
};
