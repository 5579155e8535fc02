/*
 * Frames, signs and checks the traffic of one connection. The static functions serve its start:
 * hellos carry the nonces across, proofs are computed over them, and the constructor derives one
 * key per direction from the same nonces. From then on seal() on one end and open() on the other
 * work as a pair, whose keys must match and whose counters must advance in step. The header
 * functions deal with the frame around a payload and touch no object state.
 */
#include "project/SyncLinkCodec.h"

#include "project/HmacSha256.h"

namespace
{
    // An array without a terminating zero, so its sizeof is 5 and a hello takes 5 + 32 = 37 bytes.
    constexpr char linkHelloMark[] = { 'V', 'L', 'N', 'K', 1 };

    // Joins the parts without separators, so the order of the nonces matters: both ends must pass
    // them alike to get the same HMAC.
    juce::MemoryBlock linkKeyLabel (const char* label, const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        juce::MemoryBlock message (label, std::strlen (label));
        message.append (first.getData(), first.getSize());
        message.append (second.getData(), second.getSize());
        return message;
    }

    void writeCounter (juce::uint8* destination, juce::uint64 counter) noexcept
    {
        for (int i = 0; i < SyncLinkCodec::counterBytes; ++i)
            destination[i] = (juce::uint8) (counter >> (8 * i));
    }

    juce::uint64 readCounter (const juce::uint8* source) noexcept
    {
        juce::uint64 counter = 0;

        // Starts at the last byte, the most significant one: the bytes 2, 1, 0, ... give 1 * 256 +
        // 2 = 258.
        for (int i = SyncLinkCodec::counterBytes; --i >= 0;)
            counter = (counter << 8) | source[i];

        return counter;
    }
}

void SyncLinkCodec::writeHeader (juce::uint8* destination, juce::uint32 payloadBytes) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first, whatever the machine's own order: a length of 300 (0x12C) is written
        // as 2C 01 00 00.
        destination[i] = (juce::uint8) (magic >> (8 * i));
        destination[4 + i] = (juce::uint8) (payloadBytes >> (8 * i));
    }
}

juce::String SyncLinkCodec::checkHeader (const juce::uint8* header, juce::uint32 maxPayloadBytes, juce::uint32& payloadBytes)
{
    const auto readWord = [header] (int offset)
    {
        return (juce::uint32) header[offset] | ((juce::uint32) header[offset + 1] << 8)
             | ((juce::uint32) header[offset + 2] << 16) | ((juce::uint32) header[offset + 3] << 24);
    };

    // Cleared first, so a refused header leaves the caller with 0 and not with the length it
    // claimed.
    payloadBytes = 0;

    if (readWord (0) != magic)
        return "not a sync frame";

    const auto length = readWord (4);

    if (length > maxPayloadBytes)
        return "a frame of " + juce::String ((juce::int64) length) + " bytes, over the limit of "
             + juce::String ((juce::int64) maxPayloadBytes);

    payloadBytes = length;
    return {};
}

juce::MemoryBlock SyncLinkCodec::makeHello (const juce::MemoryBlock& nonce)
{
    juce::MemoryBlock hello (linkHelloMark, sizeof (linkHelloMark));
    hello.append (nonce.getData(), nonce.getSize());
    return hello;
}

bool SyncLinkCodec::readHello (const void* payload, size_t numBytes, juce::MemoryBlock& nonce)
{
    // The size is compared first, so memcmp never reads past a short payload. On false the
    // caller's nonce is untouched.
    if (numBytes != sizeof (linkHelloMark) + (size_t) nonceBytes
         || std::memcmp (payload, linkHelloMark, sizeof (linkHelloMark)) != 0)
        return false;

    nonce = juce::MemoryBlock (static_cast<const char*> (payload) + sizeof (linkHelloMark), (size_t) nonceBytes);
    return true;
}

// To check a peer's proof, compute it from the peer's point of view: the peer's side, the peer's
// nonce as ownNonce and one's own as peerNonce.
juce::MemoryBlock SyncLinkCodec::makeProof (const juce::MemoryBlock& key, Side side,
                                            const juce::MemoryBlock& ownNonce, const juce::MemoryBlock& peerNonce)
{
    const auto label = side == Side::listening ? "VelunorSyncLink proof S" : "VelunorSyncLink proof C";
    return HmacSha256::compute (key, linkKeyLabel (label, ownNonce, peerNonce));
}

SyncLinkCodec::SyncLinkCodec (const juce::MemoryBlock& key, Side side,
                              const juce::MemoryBlock& listeningNonce, const juce::MemoryBlock& connectingNonce)
{
    // Both ends pass the listening side's nonce first, so they derive the same two keys; the side
    // then only decides which one sends and which one receives.
    auto fromListening = HmacSha256::compute (key, linkKeyLabel ("VelunorSyncLink S>C", listeningNonce, connectingNonce));
    auto fromConnecting = HmacSha256::compute (key, linkKeyLabel ("VelunorSyncLink C>S", listeningNonce, connectingNonce));

    sendKey = side == Side::listening ? fromListening : fromConnecting;
    receiveKey = side == Side::listening ? fromConnecting : fromListening;
}

juce::MemoryBlock SyncLinkCodec::seal (const void* body, size_t numBytes)
{
    juce::MemoryBlock payload ((size_t) counterBytes + numBytes + (size_t) macBytes);
    auto* bytes = static_cast<juce::uint8*> (payload.getData());
    // Each call uses up a counter value, so payloads must be sent in the order they were sealed
    // and none left out: if number 5 is dropped, the peer's open() refuses 6 and all that follow.
    writeCounter (bytes, nextSendCounter++);

    if (numBytes > 0)
        std::memcpy (bytes + counterBytes, body, numBytes);

    // The MAC covers the counter as well as the body. A body of 3 bytes gives 11 signed bytes and
    // a payload of 43.
    const auto mac = HmacSha256::compute (sendKey.getData(), sendKey.getSize(), bytes, (size_t) counterBytes + numBytes);
    mac.copyTo (bytes + counterBytes + numBytes, 0, (size_t) macBytes);
    return payload;
}

bool SyncLinkCodec::open (const void* payload, size_t numBytes, juce::MemoryBlock& body)
{
    // Also keeps the unsigned subtraction below from wrapping round. A payload of exactly 40 bytes
    // passes and can hold an empty body.
    if (numBytes < (size_t) sealOverhead)
        return false;

    auto* bytes = static_cast<const juce::uint8*> (payload);
    const auto signedBytes = numBytes - (size_t) macBytes;
    const auto mac = HmacSha256::compute (receiveKey.getData(), receiveKey.getSize(), bytes, signedBytes);

    // The comparison takes the same time wherever the MACs differ, so its duration does not tell
    // how many bytes were right. A refusal changes neither the counter nor body, so the expected
    // payload can still be opened afterwards.
    if (! HmacSha256::equalInConstantTime (mac.getData(), bytes + signedBytes, (size_t) macBytes)
         || readCounter (bytes) != nextReceiveCounter)
        return false;

    ++nextReceiveCounter;
    body = juce::MemoryBlock (bytes + counterBytes, signedBytes - (size_t) counterBytes);
    return true;
}
