#pragma once

#include <juce_osc/juce_osc.h>

#include "cues/CueAction.h"

/** Sends one OSC message to one of the cue lists' OSC destinations when its action starts (type
    id 34). The operator edits the whole message as one line of text, the address followed by its
    arguments; the cue parses the line into a typed message (float32, int32, string) and prints it
    back the same way.

    Stored as "address", "destination" and a child "parameters" with one "oscargument" ("type",
    "value") per argument. Message thread only.
*/
class OSCsendCue final : public CueAction
{
public:
    OSCsendCue();
    ~OSCsendCue() override;

    /** Parses a line: tokens split at blanks (a section in double or single quotes stays in its
        token), the first the address (setAddress), each further one an argument: a token made of
        ",.0123456789" alone, or of a "-" followed by at least one of them, is a number (a float32
        when it holds "," or ".", read as far as it forms a number; else an int32, 0 when empty),
        anything else a string without its surrounding quotes. An empty line, or an address that
        is refused, changes nothing. */
    void setMessageFromText (const juce::String& line);

    /** The address, then for each argument a blank and its text: strings in double quotes when
        they hold a blank, "." or "," or would read back as a number (the empty string among
        them), int32 in decimal, float32 with two decimal places or as many more as it needs to
        read back as the same float; other argument types print nothing. So the text of a
        message parses back to the same message. */
    juce::String getMessageText() const;

    /** Every trailing "/" and every wildcard character ("*?{}[]") removed, a leading "/" added
        when missing; when that makes a valid address it becomes the address of a new message
        without arguments, the default name "OSC: " + the address, and a change is broadcast.
        False, changing nothing, for an address the OSC library refuses. */
    bool setAddress (const juce::String& text);

    const juce::OSCMessage& getMessage() const noexcept  { return message; }

    /** The address as text; "/" for the root address. */
    juce::String getAddressText() const;

    /** The uid of the destination to send to; no change message. */
    void setDestination (int destinationUid) noexcept   { destination = destinationUid; }
    int getDestination() const noexcept                 { return destination; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** "address" (default "/"; an address the OSC library refuses gives "/") through
        setAddress, "destination" (0), then the arguments of
        "parameters": "type" (default "string") "float", "int" or "string" with its "value";
        any other type adds nothing. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Hands the message to the cue lists' OSC sender for the destination. */
    void startAction (DataModule* dataModule) override;

    /** "OSC: " + the message text. */
    void updateDefaultName() override;

private:
    juce::OSCMessage message { juce::OSCAddressPattern ("/") };
    int destination = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCsendCue)
};
