/*
 * Turns the bytes of one datagram into a JUCE message or bundle, or into a reason for refusing it,
 * and finds the first address in a list that a pattern matches. parse turns away empty and
 * oversized packets and gives the rest to a fresh Reader, whose readElement chooses between
 * readBundle and readMessage; readBundle calls readElement again for its contents. A failure at
 * any depth travels back up as nullopt, so a half-read packet is not returned. The error text and
 * the element count belong to the Reader and cover the whole packet.
 */
#include "control/OscPacketParser.h"

#include <cstring>

namespace
{
    const char oscBundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0' };

    size_t oscPaddedSize (size_t n) noexcept
    {
        // Adding 3 and clearing the two lowest bits rounds up to a multiple of 4: 5 becomes 8,
        // while 4 stays 4. An n within 2 of the largest size_t would wrap to 0, so a size taken
        // from the packet is compared with the bytes left first.
        return (n + 3) & ~(size_t) 3;
    }
}

//==============================================================================
class OscPacketParser::Reader
{
public:
    explicit Reader (const Limits& l) : limits (l) {}

    Result readPacket (const juce::uint8* data, size_t size)
    {
        auto element = readElement (data, size, 0);

        if (! element.has_value())
            return { std::nullopt, error.isNotEmpty() ? error : juce::String ("unreadable packet") };

        return { std::move (element), {} };
    }

private:
    std::optional<juce::OSCBundle::Element> fail (const juce::String& reason)
    {
        // The first reason stays and later calls cannot replace it.
        if (error.isEmpty())
            error = reason;

        return std::nullopt;
    }

    std::optional<juce::OSCBundle::Element> readElement (const juce::uint8* data, size_t size, int depth)
    {
        // Refusing 0 here is what allows data[0] to be read further down.
        if (size == 0 || size % 4 != 0)
            return fail ("size " + juce::String ((juce::int64) size) + " is not a positive multiple of 4");

        // The count runs across all nesting levels and includes the packet itself, so with a limit
        // of 128 an outer bundle can hold at most 127 elements, nested ones included.
        if (++numElements > limits.maxElements)
            return fail ("more than " + juce::String (limits.maxElements) + " elements");

        // A bundle starts with 8 bytes of tag and 8 of time tag, so an element below 16 bytes
        // cannot be one. The size test has to come before memcmp, which reads 8 bytes.
        if (size >= 16 && std::memcmp (data, oscBundleTag, sizeof (oscBundleTag)) == 0)
            return readBundle (data, size, depth);

        if (data[0] == '/')
            return readMessage (data, size);

        return fail ("neither a message nor a bundle");
    }

    std::optional<juce::OSCBundle::Element> readBundle (const juce::uint8* data, size_t size, int depth)
    {
        // The packet itself has depth 0, so a limit of 4 accepts depths 0 to 3. This also bounds
        // the recursion between readElement and readBundle.
        if (depth >= limits.maxBundleDepth)
            return fail ("bundles nested deeper than " + juce::String (limits.maxBundleDepth));

        // The high half is widened to 64 bits before the shift; shifting the 32-bit value by 32
        // would be undefined.
        const auto timeTag = ((juce::uint64) juce::ByteOrder::bigEndianInt (data + 8) << 32)
                           | (juce::uint64) juce::ByteOrder::bigEndianInt (data + 12);
        juce::OSCBundle bundle { juce::OSCTimeTag (timeTag) };

        size_t pos = 16;

        while (pos < size)
        {
            if (size - pos < 4)
                return fail ("cut element size");

            const auto elementSize = (size_t) juce::ByteOrder::bigEndianInt (data + pos);
            pos += 4;

            // Comparing with the bytes left avoids the sum pos + elementSize, which could wrap
            // where size_t has 32 bits.
            if (elementSize > size - pos)
                return fail ("element runs past the bundle");

            // An element size of 0 is refused inside this call, and the reason is already stored
            // when it returns nullopt.
            auto element = readElement (data + pos, elementSize, depth + 1);

            if (! element.has_value())
                return std::nullopt;

            bundle.addElement (*element);
            pos += elementSize;
        }

        return juce::OSCBundle::Element (std::move (bundle));
    }

    /** The text at pos up to its terminator, pos moved past the padding. */
    std::optional<juce::String> readString (const juce::uint8* data, size_t size, size_t& pos)
    {
        const auto* start = data + pos;
        // The search stops at the end of the element. With no bytes left it finds nothing, so a
        // missing string argument fails here too.
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (start, 0, size - pos));

        if (terminator == nullptr)
        {
            fail ("string without terminator");
            return std::nullopt;
        }

        const auto length = (size_t) (terminator - start);
        const auto* text = reinterpret_cast<const char*> (start);

        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        {
            fail ("text that is not UTF-8");
            return std::nullopt;
        }

        // The terminator counts towards the padded size: "abc" takes 4 bytes, "abcd" takes 8.
        pos += oscPaddedSize (length + 1);

        if (pos > size)
        {
            fail ("string padding runs past the end");
            return std::nullopt;
        }

        return juce::String::fromUTF8 (text, (int) length);
    }

    std::optional<juce::OSCBundle::Element> readMessage (const juce::uint8* data, size_t size)
    {
        size_t pos = 0;
        auto address = readString (data, size, pos);

        if (! address.has_value())
            return std::nullopt;

        if (address->length() > limits.maxAddressLength)
            return fail ("address longer than " + juce::String (limits.maxAddressLength) + " characters");

        // The message needs an address pattern whose constructor can throw, so the optional lets
        // it be built inside the try and filled after it.
        std::optional<juce::OSCMessage> message;

        try
        {
            message.emplace (juce::OSCAddressPattern (*address));
        }
        catch (const juce::OSCFormatError&)
        {
            return fail ("invalid address pattern");
        }

        // Type tags may be left out altogether (a message without arguments).
        if (pos == size)
            return juce::OSCBundle::Element (std::move (*message));

        // The test above has returned when pos equals size, so there is a byte to read here.
        if (data[pos] != ',')
            return fail ("type tags missing");

        auto tags = readString (data, size, pos);

        if (! tags.has_value())
            return std::nullopt;

        // The leading comma is part of the string but is not an argument: ",if" has length 3 and
        // stands for 2 arguments.
        if (tags->length() - 1 > limits.maxArguments)
            return fail ("more than " + juce::String (limits.maxArguments) + " arguments");

        // Tags and argument data are walked in step: each tag consumes its own bytes at pos, so an
        // unknown tag leaves no way to find the next argument.
        for (auto tag = tags->getCharPointer() + 1; ! tag.isEmpty(); ++tag)
        {
            switch (*tag)
            {
                case 'i':
                case 'f':
                {
                    if (size - pos < 4)
                        return fail ("cut number");

                    const auto bits = juce::ByteOrder::bigEndianInt (data + pos);
                    pos += 4;

                    if (*tag == 'i')
                    {
                        message->addInt32 ((juce::int32) bits);
                    }
                    else
                    {
                        float value;
                        // The bits are already in host order, and memcpy reinterprets them without
                        // breaking the aliasing rules: bytes 3F 80 00 00 become 0x3F800000, which
                        // is 1.0f.
                        std::memcpy (&value, &bits, sizeof (value));
                        message->addFloat32 (value);
                    }

                    break;
                }

                case 's':
                {
                    auto text = readString (data, size, pos);

                    if (! text.has_value())
                        return std::nullopt;

                    message->addString (*text);
                    break;
                }

                case 'b':
                {
                    if (size - pos < 4)
                        return fail ("cut blob size");

                    const auto blobSize = (size_t) juce::ByteOrder::bigEndianInt (data + pos);
                    pos += 4;

                    // The unpadded size is tested first, because a huge one could wrap to 0 when
                    // padded and pass the second test. A blob of 5 bytes needs 8 bytes left.
                    if (blobSize > size - pos || oscPaddedSize (blobSize) > size - pos)
                        return fail ("blob runs past the end");

                    message->addBlob (juce::MemoryBlock (data + pos, blobSize));
                    pos += oscPaddedSize (blobSize);
                    break;
                }

                default:
                    return fail ("unsupported argument type");
            }
        }

        if (pos != size)
            return fail ("bytes left after the arguments");

        return juce::OSCBundle::Element (std::move (*message));
    }

    const Limits& limits;
    juce::String error;
    int numElements = 0;
};

//==============================================================================
OscPacketParser::Result OscPacketParser::parse (const void* data, size_t numBytes, const Limits& limits)
{
    if (data == nullptr || numBytes == 0)
        return { std::nullopt, "empty packet" };

    if (numBytes > (size_t) limits.maxPacketBytes)
        return { std::nullopt, "packet of " + juce::String ((juce::int64) numBytes) + " bytes is larger than "
                                   + juce::String (limits.maxPacketBytes) };

    // The Reader keeps only a reference to the limits, which is enough because it does not outlive
    // this call.
    Reader reader (limits);
    return reader.readPacket (static_cast<const juce::uint8*> (data), numBytes);
}

int OscPacketParser::findFirstMatch (const juce::OSCAddressPattern& pattern, const juce::StringArray& addresses)
{
    const auto text = pattern.toString();

    // retainCharacters leaves just the named character, so the length of the result is the number
    // of times it occurs.
    if (text.length() > maxPatternLength
        || text.retainCharacters ("*").length() > maxStarWildcards
        || text.retainCharacters ("{").length() > maxStringSets
        || text.retainCharacters ("[").length() > maxCharacterSets)
        return -1;

    for (int i = 0; i < addresses.size(); ++i)
    {
        try
        {
            // An address that throws keeps its place in the count, so the returned index still
            // fits the caller's list.
            if (pattern.matches (juce::OSCAddress (addresses[i])))
                return i;
        }
        catch (const juce::OSCFormatError&)
        {
            // Not a valid OSC address: no pattern reaches it.
        }
    }

    return -1;
}
