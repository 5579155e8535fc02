// The sync link's way in: bytes off the socket as frames (each header checked before anything
// is taken for its payload, each payload opened with the connection's key, what opens read as
// an envelope), and the input as the body of a frame the peer sealed, read as an envelope. No
// crash, hang or runaway allocation; a refused length takes nothing; an envelope to apply has
// its payload, of its own type, never "GraphChange".
#include "project/SyncEnvelope.h"
#include "project/SyncLinkCodec.h"

#include <cstddef>
#include <cstdint>

namespace
{
    void checkEnvelope (const void* data, size_t size)
    {
        TreeDataLimits limits;
        limits.maxBytes = 1 << 20;
        limits.maxDepth = 16;
        limits.maxNodes = 512;
        limits.maxProperties = 2048;
        limits.maxPropertiesPerNode = 256;
        limits.maxDistinctNames = 256;
        limits.maxPropertySearchSteps = 40000;

        const auto contents = SyncEnvelope::read (data, size, limits);

        if (contents.toApply)
        {
            if (! contents.payload.isValid() || contents.payload.getType() != contents.typeName
                 || contents.type == SyncEnvelope::Type::graphChange)
                __builtin_trap();
        }
        else if (contents.reason.isEmpty() || contents.payload.isValid())
        {
            __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::MemoryBlock key ("the fuzzing pair's key", 22);
    static const juce::MemoryBlock listeningNonce (32, true);
    static const juce::MemoryBlock connectingNonce = [] { juce::MemoryBlock b (32); b.fillWith (0x42); return b; }();
    constexpr juce::uint32 maxPayload = 1 << 16;

    SyncLinkCodec receiver (key, SyncLinkCodec::Side::listening, listeningNonce, connectingNonce);
    size_t position = 0;

    while (position + SyncLinkCodec::headerBytes <= size)
    {
        juce::uint32 length = 0;

        if (SyncLinkCodec::checkHeader (data + position, maxPayload, length).isNotEmpty())
        {
            if (length != 0)
                __builtin_trap();

            break;
        }

        position += SyncLinkCodec::headerBytes;

        if (size - position < length)
            break;

        juce::MemoryBlock body;

        if (! receiver.open (data + position, length, body))
            break;

        checkEnvelope (body.getData(), body.getSize());
        position += length;
    }

    SyncLinkCodec peer (key, SyncLinkCodec::Side::connecting, listeningNonce, connectingNonce);
    SyncLinkCodec self (key, SyncLinkCodec::Side::listening, listeningNonce, connectingNonce);
    const auto payload = peer.seal (data, size);
    juce::MemoryBlock body;

    if (! self.open (payload.getData(), payload.getSize(), body) || body != juce::MemoryBlock (data, size))
        __builtin_trap();

    checkEnvelope (body.getData(), body.getSize());
    return 0;
}
