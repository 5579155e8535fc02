// The discovery's way in: any datagram ends as ignored, a hello or a message that proved the
// key, never a crash, a hang or a runaway allocation. Each input is read twice: as it came off
// the socket (only a real MAC lets it through), and as a sender's text signed with the key, so
// the XML reading and the checks behind the MAC are reached too; what passes goes through the
// replay guard.
#include "project/DatagramReplayGuard.h"
#include "project/DiscoveryDatagram.h"
#include "project/HmacSha256.h"

#include <cstddef>
#include <cstdint>

namespace
{
    const juce::String fuzzService { "VelunorRedundancy" };

    void checkParsed (const DiscoveryDatagram::Parsed& parsed, size_t size, DatagramReplayGuard& guard)
    {
        switch (parsed.kind)
        {
            case DiscoveryDatagram::Kind::hello:
                if (size != (size_t) DiscoveryDatagram::helloBytes || parsed.element != nullptr)
                    __builtin_trap();
                break;

            case DiscoveryDatagram::Kind::message:
                if (parsed.element == nullptr || parsed.element->getTagName() != fuzzService
                     || parsed.element->hasAttribute ("mac") || parsed.element->hasAttribute ("counter")
                     || size > (size_t) DiscoveryDatagram::maxBytes)
                    __builtin_trap();

                // A counter accepted once is never accepted again from the same sender.
                if (guard.accept (parsed.element->getStringAttribute ("id"), parsed.counter)
                     && guard.accept (parsed.element->getStringAttribute ("id"), parsed.counter))
                    __builtin_trap();
                break;

            case DiscoveryDatagram::Kind::ignored:
                if (parsed.element != nullptr || parsed.reason.isEmpty())
                    __builtin_trap();
                break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::MemoryBlock key ("the fuzzing pair's key", 22);
    static DatagramReplayGuard guard;

    checkParsed (DiscoveryDatagram::parse (data, size, key, fuzzService), size, guard);

    if (size + 73 <= (size_t) DiscoveryDatagram::maxBytes)
    {
        juce::MemoryBlock signedText (data, size);
        const auto mac = HmacSha256::compute (key.getData(), key.getSize(), data, size);
        const auto suffix = " mac=\"" + juce::String::toHexString (mac.getData(), (int) mac.getSize(), 0).toLowerCase() + "\"/>";
        signedText.append (suffix.toRawUTF8(), suffix.getNumBytesAsUTF8());

        const auto parsed = DiscoveryDatagram::parse (signedText.getData(), signedText.getSize(), key, fuzzService);
        checkParsed (parsed, signedText.getSize(), guard);
    }

    return 0;
}
