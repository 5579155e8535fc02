/*
 * Builds and checks discovery messages whose authentication code sits at a fixed distance from the
 * end. seal writes the element's text, leaves its closing off, computes the code over that and
 * appends it; parse cuts the same number of bytes from the end and computes the code over the
 * rest. Both rely on the same suffix constants, so the two must change together. parse goes from
 * cheap length checks to the code and then to the XML, and stops at the first failure with a
 * reason.
 */
#include "project/DiscoveryDatagram.h"

#include "project/HmacSha256.h"
#include "storage/PlainXmlParser.h"

const char* const DiscoveryDatagram::helloText = "MarvessaHello";

namespace
{
    constexpr const char* datagramMacStart = " mac=\"";
    constexpr size_t datagramMacStartBytes = 6;
    constexpr size_t datagramMacHexBytes = HmacSha256::macBytes * 2;
    // With a 32-byte code this is 6 + 64 + 3 = 73 bytes.
    constexpr size_t datagramSuffixBytes = datagramMacStartBytes + datagramMacHexBytes + 3;   // ` mac="` hex `"/>`

    int hexDigitValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')  return c - '0';
        if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
        // Upper-case digits are refused, so a code has only one accepted spelling.
        return -1;
    }

    bool isLowerHex (const juce::String& text, int expectedLength)
    {
        if (text.length() != expectedLength)
            return false;

        for (auto c : text)
            if (hexDigitValue ((char) c) < 0 || c > 127)
                return false;

        return true;
    }

    juce::String datagramMacHex (const juce::MemoryBlock& key, const char* data, size_t numBytes)
    {
        const auto mac = HmacSha256::compute (key.getData(), key.getSize(), data, numBytes);
        return juce::String::toHexString (mac.getData(), (int) mac.getSize(), 0).toLowerCase();
    }
}

juce::MemoryBlock DiscoveryDatagram::seal (const juce::XmlElement& element, const juce::MemoryBlock& key,
                                           juce::uint64 counter, const juce::String& nonceHex)
{
    if (key.isEmpty() || element.getNumChildElements() > 0 || element.getFirstChildElement() != nullptr)
        return {};

    juce::XmlElement copy (element);
    copy.setAttribute ("counter", juce::String (counter));
    copy.setAttribute ("nonce", nonceHex);

    auto text = copy.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // The code can be added as the last attribute only if the element closes itself, which is also
    // why an element with children is refused above.
    if (! text.endsWith ("/>"))
        return {};

    text = text.dropLastCharacters (2);
    const auto bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    // Checked before the code is computed. With a 73-byte suffix, at most 1974 bytes of text fit
    // into 2047.
    if (numBytes + datagramSuffixBytes > (size_t) maxBytes)
        return {};

    juce::MemoryBlock datagram (bytes, numBytes);
    const auto suffix = juce::String (datagramMacStart) + datagramMacHex (key, bytes, numBytes) + "\"/>";
    datagram.append (suffix.toRawUTF8(), suffix.getNumBytesAsUTF8());
    return datagram;
}

DiscoveryDatagram::Parsed DiscoveryDatagram::parse (const void* data, size_t numBytes, const juce::MemoryBlock& key,
                                                    const juce::String& serviceName)
{
    Parsed result;
    auto* text = static_cast<const char*> (data);

    // The hello carries no code, so it is recognised before the key is looked at and works with an
    // empty key.
    if (numBytes == (size_t) helloBytes && std::memcmp (text, helloText, (size_t) helloBytes) == 0)
    {
        result.kind = Kind::hello;
        return result;
    }

    if (numBytes <= (size_t) shortBytes)            { result.reason = "too short"; return result; }
    if (numBytes > (size_t) maxBytes)               { result.reason = "too long"; return result; }
    if (key.isEmpty())                              { result.reason = "no key"; return result; }
    if (numBytes <= datagramSuffixBytes)            { result.reason = "no MAC"; return result; }

    // A datagram of 200 bytes splits into 127 signed bytes and a 73-byte suffix. The check above
    // guarantees at least one signed byte, so the subtraction cannot wrap.
    const auto signedBytes = numBytes - datagramSuffixBytes;
    auto* suffix = text + signedBytes;

    if (std::memcmp (suffix, datagramMacStart, datagramMacStartBytes) != 0
         || std::memcmp (suffix + datagramSuffixBytes - 3, "\"/>", 3) != 0)
    {
        result.reason = "no MAC";
        return result;
    }

    juce::uint8 received[HmacSha256::macBytes];

    for (size_t i = 0; i < HmacSha256::macBytes; ++i)
    {
        const auto high = hexDigitValue (suffix[datagramMacStartBytes + 2 * i]);
        const auto low = hexDigitValue (suffix[datagramMacStartBytes + 2 * i + 1]);

        if (high < 0 || low < 0)
        {
            result.reason = "no MAC";
            return result;
        }

        received[i] = (juce::uint8) ((high << 4) | low);
    }

    // Computed over the bytes as received, not over text written again from parsed XML, which
    // could differ in spacing or escapes.
    const auto expected = HmacSha256::compute (key.getData(), key.getSize(), text, signedBytes);

    if (! HmacSha256::equalInConstantTime (expected.getData(), received, HmacSha256::macBytes))
    {
        result.reason = "wrong MAC";
        return result;
    }

    // One element without children is all a message may hold, so the reader is limited to that.
    PlainXmlParser::Limits limits;
    limits.maxBytes = maxBytes;
    limits.maxDepth = 1;
    limits.maxElements = 1;
    limits.maxAttributes = 32;
    limits.maxDistinctNames = 64;

    juce::String error;
    auto element = PlainXmlParser::parse (data, numBytes, error, limits);

    if (element == nullptr)
    {
        result.reason = "not plain XML: " + error;
        return result;
    }

    if (element->getTagName() != serviceName)
    {
        result.reason = "another service";
        return result;
    }

    const auto counterText = element->getStringAttribute ("counter");

    if (counterText.isEmpty() || counterText.length() > 19 || ! counterText.containsOnly ("0123456789")
         || ! isLowerHex (element->getStringAttribute ("nonce"), 2 * nonceBytes))
    {
        result.reason = "no counter or nonce";
        return result;
    }

    result.counter = (juce::uint64) counterText.getLargeIntValue();
    // The transport attributes are removed, so the caller gets back what was given to seal.
    element->removeAttribute ("counter");
    element->removeAttribute ("nonce");
    element->removeAttribute ("mac");
    result.element = std::move (element);
    result.kind = Kind::message;
    return result;
}
