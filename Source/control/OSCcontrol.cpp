/*
 * Ties a control to one OSC address: incoming patterns are matched against it or learned as it, a
 * message's argument becomes the control's value, and feedback leaves through the owning
 * controller. Typed addresses are cleaned up first, while stored ones are taken unchanged if they
 * are valid patterns.
 */
#include "OSCcontrol.h"

#include "ControllerIds.h"
#include "OscPacketParser.h"
#include "VnController.h"

namespace
{
    const char* const wildcardCharacters = "*?{}[]";

    juce::OSCAddressPattern patternOrFallback (const juce::String& text, const juce::String& fallback)
    {
        try
        {
            return juce::OSCAddressPattern (text);
        }
        catch (const juce::OSCFormatError&)
        {
            // The fallback must itself be a valid pattern, since a format error thrown here leaves
            // the function.
            return juce::OSCAddressPattern (fallback);
        }
    }
}

OSCcontrol::OSCcontrol (VnController* owner)
    : VnControl (owner)
{
    getTransform().setEchoToSource (true);
}

void OSCcontrol::sendFeedback (float value)
{
    VnControl::sendFeedback (value);

    if (auto* owner = getController())
        owner->sendFeedback (this, value);
}

void OSCcontrol::writeState (juce::ValueTree& node) const
{
    VnControl::writeState (node);
    node.setProperty (ControllerIds::oscAddressPattern, address.toString(), nullptr);
}

void OSCcontrol::readState (const juce::ValueTree& node)
{
    VnControl::readState (node);
    address = patternOrFallback (node.getProperty (ControllerIds::oscAddressPattern, "/error").toString(), "/error");
}

//==============================================================================
juce::OSCAddressPattern OSCcontrol::cleanAddress (const juce::String& text, const juce::String& fallback)
{
    auto cleaned = text.isEmpty() ? fallback : text;

    while (cleaned.endsWithChar ('/'))
        cleaned = cleaned.dropLastCharacters (1);

    cleaned = cleaned.removeCharacters (wildcardCharacters);

    if (! cleaned.startsWithChar ('/'))
        cleaned = "/" + cleaned;

    return patternOrFallback (cleaned, fallback);
}

void OSCcontrol::setAddress (const juce::String& text)
{
    address = cleanAddress (text, "/Velunor");
}

bool OSCcontrol::matches (const juce::OSCAddressPattern& incoming) const
{
    // readState can store an address with wildcards, because it skips the clean-up.
    if (address.containsWildcards())
        return false;

    // The bounded matcher of the remote control: a hostile pattern cannot make it backtrack
    // without end.
    return OscPacketParser::findFirstMatch (incoming, juce::StringArray (address.toString())) == 0;
}

void OSCcontrol::learnAddress (const juce::OSCAddressPattern& incoming, bool renameOnLearn)
{
    if (! incoming.containsWildcards())
    {
        address = incoming;

        if (isLearning())
            toggleLearning();

        if (renameOnLearn)
        {
            // "/mixer/gain" names the control "gain"; an address ending in "/" leaves the name as
            // it was.
            const auto text = incoming.toString();
            const auto lastPart = text.fromLastOccurrenceOf ("/", false, false);

            if (lastPart.isNotEmpty())
                setName (lastPart);
        }
    }

    sendChangeMessage();
}

float OSCcontrol::valueOf (const juce::OSCMessage& message)
{
    // Two or more arguments count as 0, just like none; they are not searched for a usable one.
    if (message.size() != 1)
        return 0.0f;

    const auto& argument = message[0];

    if (argument.isFloat32())
        return argument.getFloat32();

    if (argument.isInt32())
        return (float) argument.getInt32();

    // Only the leading whole number of the text counts: "12.7" gives 12 and "abc" gives 0.
    if (argument.isString())
        return (float) argument.getString().getIntValue();

    return 0.0f;
}

void OSCcontrol::handleMessage (const juce::OSCMessage& message)
{
    setValue (valueOf (message));
}
