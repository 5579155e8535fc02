// The OSC remote control's way in: any datagram ends in a message or bundle within the limits or
// a reason, never a crash, a hang or a runaway allocation; what is read keeps the limits, and its
// address patterns go through the command-address match the dispatcher uses.
#include "control/OscPacketParser.h"

#include <cstddef>
#include <cstdint>

namespace
{
    const juce::StringArray& fuzzCommandAddresses()
    {
        static const juce::StringArray addresses { "/Command/Project/SaveProject", "/Command/General/Alpha",
                                                   "/Command/Transport&Tempo/StartStopTransport",
                                                   "/Command/General/Beta", "/Command/Bad Name/Gamma" };
        return addresses;
    }

    int walk (const juce::OSCBundle::Element& element, int depth)
    {
        const OscPacketParser::Limits limits;

        if (depth > limits.maxBundleDepth)
            __builtin_trap();

        if (element.isMessage())
        {
            const auto& message = element.getMessage();

            if (message.size() > limits.maxArguments)
                __builtin_trap();

            for (auto& argument : message)
                if (! (argument.isInt32() || argument.isFloat32() || argument.isString() || argument.isBlob()))
                    __builtin_trap();

            const auto index = OscPacketParser::findFirstMatch (message.getAddressPattern(), fuzzCommandAddresses());

            if (index < -1 || index >= fuzzCommandAddresses().size())
                __builtin_trap();

            return 1;
        }

        int count = 1;

        for (auto& inner : element.getBundle())
            count += walk (inner, depth + 1);

        return count;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto result = OscPacketParser::parse (data, size);

    if (result.wasRead() == result.error.isNotEmpty())
        __builtin_trap();

    if (result.wasRead() && walk (*result.element, 0) > OscPacketParser::Limits().maxElements)
        __builtin_trap();

    return 0;
}
