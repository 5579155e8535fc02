#pragma once

#include "VnControl.h"

#include <juce_osc/juce_osc.h>

/** One control of an OSCcontroller: it stands for one OSC address. A message to that address
    (or to a pattern that matches it) moves the control; feedback goes back to the address as one
    float32. There is no feedback hold for OSC controls. Message thread only.
*/
class OSCcontrol final : public VnControl
{
public:
    /** The address "/Velunor"; the transform echoes values back to the source. */
    explicit OSCcontrol (VnController* owner);

    /** The listeners, then the controller's sendFeedback. */
    void sendFeedback (float value) override;

    /** Adds "OSCAddressPatern": the address as text. */
    void writeState (juce::ValueTree& node) const override;

    /** Takes "OSCAddressPatern" as it is ("/error" when missing or not a valid pattern). */
    void readState (const juce::ValueTree& node) override;

    //==============================================================================
    /** Cleans the text up into an address: empty becomes "/Velunor", trailing "/" go, wildcard
        characters go, a leading "/" is added; an invalid result becomes "/Velunor". */
    void setAddress (const juce::String& text);
    juce::String getAddressPattern() const   { return address.toString(); }

    /** Whether the incoming pattern (wildcards allowed) matches the control's address. A stored
        address that is itself a pattern never matches. */
    bool matches (const juce::OSCAddressPattern& incoming) const;

    /** While learning: a pattern without wildcards becomes the address, learning ends and, with
        renaming on, the name becomes the part after the last "/" (unless that is empty). A
        pattern with wildcards leaves the control learning. */
    void learnAddress (const juce::OSCAddressPattern& incoming, bool renameOnLearn);

    /** The value of the message's single argument (float32, int32 or numeric text; anything else
        0), handed to setValue. */
    void handleMessage (const juce::OSCMessage& message);

    /** The clean-up of setAddress with the given fallback for empty and invalid texts. */
    static juce::OSCAddressPattern cleanAddress (const juce::String& text, const juce::String& fallback);

    /** The value handleMessage takes from a message. */
    static float valueOf (const juce::OSCMessage& message);

private:
    juce::OSCAddressPattern address { "/Velunor" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCcontrol)
};
