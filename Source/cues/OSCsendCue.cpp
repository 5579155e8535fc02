/*
 * Turns a line of text into a typed OSC message, prints it back, stores it, and hands it to the
 * OSC sender when the cue starts. setAddress puts a new message without arguments in place, so the
 * text parser and load both call it first and append the arguments afterwards. Printing uses the
 * parser's own number test to decide on quotes, which keeps a string such as "12" from coming back
 * as a number. The destination is held as a uid alone, and the sender finds the entry for it at
 * the moment of sending.
 */
#include "cues/OSCsendCue.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueOscTrigger.h"
#include "model/DataModule.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
    const juce::String oscSendTypeFloat { "float" }, oscSendTypeInt { "int" }, oscSendTypeString { "string" };

    /** A token that setMessageFromText reads as a number: the characters ",.0123456789" alone,
        or a "-" followed by at least one of them. The empty token counts (it reads as 0). */
    bool oscSendReadsAsNumber (const juce::String& token)
    {
        const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;

        if (token.startsWithChar ('-') && digits.isEmpty())
            return false;

        // containsOnly is true for an empty text, which is why a lone "-" is turned away above.
        // Only one minus is cut off, so "--5" fails here and becomes a string.
        return digits.containsOnly (",.0123456789");
    }

    /** The float with the fewest decimals, two at least, that reads back (as setMessageFromText
        reads it) as the same float. */
    juce::String oscSendFloatText (float value)
    {
        // NaN never compares equal to itself and infinity has no decimals, so the search below
        // could not end early for either.
        if (! std::isfinite (value))
            return juce::String (value);

        juce::String text;

        // 0.5 stops at "0.50", while 0.125 fails with two decimals and stops at "0.125". The limit
        // of 60 leaves room for the smallest floats, near 1.4e-45, whose first digit stands at the
        // 45th decimal.
        for (int decimals = 2; decimals <= 60; ++decimals)
        {
            std::ostringstream out;
            // The classic locale gives a decimal point and no digit grouping, whatever the
            // program's global locale is; a decimal comma would not read back.
            out.imbue (std::locale::classic());
            out << std::fixed << std::setprecision (decimals) << value;
            text = out.str();

            if (text.getFloatValue() == value)
                break;
        }

        return text;
    }
}

OSCsendCue::OSCsendCue()
    : CueAction (CueTypeIds::oscSend)
{
    updateDefaultName();
}

OSCsendCue::~OSCsendCue() = default;

std::unique_ptr<Cue> OSCsendCue::clone() const
{
    auto copy = std::make_unique<OSCsendCue>();
    copyTo (*copy);
    return copy;
}

void OSCsendCue::updateDefaultName()
{
    setDefaultName ("OSC: " + getMessageText());
}

bool OSCsendCue::setAddress (const juce::String& text)
{
    const auto cleaned = CueOscTrigger::cleanAddress (text);

    try
    {
        // The pattern's constructor throws before the assignment takes place, so a refused address
        // leaves the old message with its arguments intact.
        message = juce::OSCMessage (juce::OSCAddressPattern (cleaned));
    }
    catch (const juce::OSCFormatError&)
    {
        return false;
    }

    setDefaultName ("OSC: " + cleaned);
    sendChangeMessage();
    return true;
}

void OSCsendCue::setMessageFromText (const juce::String& line)
{
    // An empty entry would otherwise wipe the message down to "/".
    if (line.isEmpty())
        return;

    juce::StringArray tokens;
    // Two blanks in a row produce an empty token, so "/a  7" yields the arguments 0 and 7.
    tokens.addTokens (line, " ", "\"'");

    if (tokens.isEmpty() || ! setAddress (tokens[0]))
        return;

    for (int i = 1; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];

        // The quotes are still part of the token here, and they decide the type: /a 1 2.5 "3"
        // gives an int32, a float32 and the string 3.
        if (oscSendReadsAsNumber (token))
        {
            if (token.containsAnyOf (",."))
                message.addFloat32 (token.getFloatValue());
            else
                message.addInt32 (token.getIntValue());
        }
        else
        {
            message.addString (token.trimCharactersAtEnd ("\"'").trimCharactersAtStart ("\"'"));
        }
    }

    // The change sent by setAddress came before the arguments were added; this one covers them.
    sendChangeMessage();
}

juce::String OSCsendCue::getAddressText() const
{
    // The OSC library keeps the root address "/" as an empty text.
    const auto text = message.getAddressPattern().toString();
    return text.isEmpty() ? juce::String ("/") : text;
}

juce::String OSCsendCue::getMessageText() const
{
    auto text = getAddressText();

    for (const auto& argument : message)
    {
        if (argument.isString())
        {
            const auto s = argument.getString();
            // Without quotes the string 12 would come back as an int32, and an empty string would
            // leave only a blank, which reads as 0.
            const auto needsQuotes = s.containsAnyOf (" .,") || oscSendReadsAsNumber (s);
            text << " " << (needsQuotes ? s.quoted() : s);
        }
        else if (argument.isInt32())
        {
            text << " " << juce::String (argument.getInt32());
        }
        else if (argument.isFloat32())
        {
            text << " " << oscSendFloatText (argument.getFloat32());
        }
    }

    return text;
}

void OSCsendCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::oscAddress, getAddressText(), nullptr);
    tree.setProperty (CueIds::oscDestination, CueIds::storeId (destination), nullptr);

    juce::ValueTree parameters (CueIds::oscParameters);

    for (const auto& argument : message)
    {
        juce::ValueTree child (CueIds::oscArgument);

        if (argument.isFloat32())
        {
            child.setProperty (CueIds::argumentType, oscSendTypeFloat, nullptr);
            // A double holds every float exactly, so the cast back in load restores the same
            // value.
            child.setProperty (CueIds::argumentValue, (double) argument.getFloat32(), nullptr);
        }
        else if (argument.isInt32())
        {
            child.setProperty (CueIds::argumentType, oscSendTypeInt, nullptr);
            child.setProperty (CueIds::argumentValue, argument.getInt32(), nullptr);
        }
        else if (argument.isString())
        {
            child.setProperty (CueIds::argumentType, oscSendTypeString, nullptr);
            child.setProperty (CueIds::argumentValue, argument.getString(), nullptr);
        }
        else
        {
            // Skipping the append matters: load takes a child without a type for a string, so an
            // empty child would come back as an empty string argument.
            continue;
        }

        parameters.appendChild (child, nullptr);
    }

    tree.appendChild (parameters, nullptr);
}

void OSCsendCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);

    // Without the second call a refused address would leave the previous message in place, and the
    // stored arguments would be added to its old ones.
    if (! setAddress (tree.getProperty (CueIds::oscAddress, "/").toString()))
        setAddress ("/");

    destination = CueIds::readId (tree, CueIds::oscDestination, 0);

    // A missing "parameters" child gives an invalid tree, over which the loop runs zero times,
    // leaving a message without arguments.
    for (const auto& child : tree.getChildWithName (CueIds::oscParameters))
    {
        const auto type = child.getProperty (CueIds::argumentType, oscSendTypeString).toString();

        if (type == oscSendTypeFloat)
            message.addFloat32 ((float) (double) child.getProperty (CueIds::argumentValue, 0.0));
        else if (type == oscSendTypeInt)
            message.addInt32 ((int) child.getProperty (CueIds::argumentValue, 0));
        else if (type == oscSendTypeString)
            message.addString (child.getProperty (CueIds::argumentValue, juce::String()).toString());
    }
}

void OSCsendCue::startAction (DataModule* dataModule)
{
    CueListManager* manager = nullptr;

    // The manager of the cue's own list comes first; the data module's serves a cue that has no
    // list, or whose list has no manager.
    if (auto* list = getCueList())
        manager = list->getManager();

    if (manager == nullptr && dataModule != nullptr)
        manager = dataModule->getCueListManager();

    // The result of send is not used, so the action goes on in the same way when the message is
    // dropped.
    if (manager != nullptr)
        manager->getOscSender().send (message, destination);
}
