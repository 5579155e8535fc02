/*
 * Checks the configured hosts and decides which picture URLs may be fetched. The constructor trims
 * and validates both hosts once, and the stored flags then say which of them can match at all. A
 * picture URL's authority is cut out, validated by the same rule and compared after both sides
 * have passed through normalised, so a written and an implied port 443 count as equal.
 */
#include "model/PluginImageServiceAddress.h"


namespace PluginImageServiceAddressRules
{
    static constexpr int maxUrlLength = 2048;

    static bool isHostCharacter (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
}

// The validity checks read the trimmed members, so serviceHost and pictureHost must stay declared
// before the two flags.
PluginImageServiceAddress::PluginImageServiceAddress (const juce::String& service, const juce::String& picture)
    : serviceHost (service.trim()),
      pictureHost (picture.trim()),
      serviceValid (isWellFormedAuthority (serviceHost)),
      pictureValid (isWellFormedAuthority (pictureHost))
{
}

PluginImageServiceAddress PluginImageServiceAddress::fromSettings (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return { defaultServiceHost, defaultPictureHost };

    return { settings->getValue (serviceHostKey, defaultServiceHost),
             settings->getValue (pictureHostKey, defaultPictureHost) };
}

juce::URL PluginImageServiceAddress::getEndpoint (const juce::String& path) const
{
    return juce::URL::createWithoutParsing ("https://" + serviceHost + path);
}

bool PluginImageServiceAddress::isWellFormedAuthority (const juce::String& authority)
{
    using namespace PluginImageServiceAddressRules;

    // Only the first colon splits, so "a:1:2" yields the port text "1:2", which the digit check
    // refuses.
    const auto colon = authority.indexOfChar (':');
    const auto host = colon < 0 ? authority : authority.substring (0, colon);

    if (host.isEmpty() || host.length() > 253 || host[0] == '.' || host[0] == '-')
        return false;

    for (auto c : host)
        if (! isHostCharacter (c))
            return false;

    if (colon < 0)
        return true;

    const auto port = authority.substring (colon + 1);

    // At most five digits keeps the value within an int (99999 at most) before the range check.
    if (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789"))
        return false;

    const auto number = port.getIntValue();
    return number >= 1 && number <= 65535;
}

juce::String PluginImageServiceAddress::normalised (const juce::String& authority)
{
    return authority.containsChar (':') ? authority : authority + ":443";
}

bool PluginImageServiceAddress::isAllowedPictureUrl (const juce::String& url) const
{
    using namespace PluginImageServiceAddressRules;

    if (url.length() > maxUrlLength || ! url.startsWith ("https://"))
        return false;

    for (auto c : url)
        if (c <= ' ' || c > '~')
            return false;

    const auto rest = url.substring (8);
    const auto slash = rest.indexOfChar ('/');
    const auto authority = slash < 0 ? rest : rest.substring (0, slash);

    if (! isWellFormedAuthority (authority))
        return false;

    const auto candidate = normalised (authority);

    // An empty picture host leaves pictureValid false, and then only the service host can match.
    return (serviceValid && candidate == normalised (serviceHost))
        || (pictureValid && candidate == normalised (pictureHost));
}
