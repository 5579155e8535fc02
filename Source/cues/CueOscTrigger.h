#pragma once

#include <juce_osc/juce_osc.h>

#include "cues/CueTrigger.h"

/** The OSC trigger of a cue: an OSC address that fires the cue when a message to exactly that
    address reaches the remote control's receiver while the list takes OSC triggers.

    Stored as "Address", the address text. Message thread.
*/
class CueOscTrigger final : public CueTrigger
{
public:
    CueOscTrigger (int cueId, Cue* cue);
    ~CueOscTrigger() override;

    /** "/" until an address is set. */
    const juce::OSCAddressPattern& getAddressPattern() const noexcept   { return address; }

    /** Every "/" at the end and every character of "*?{}[]" is removed and a leading "/" added
        when missing, so the address holds no wildcard; text that still makes no valid address
        leaves the previous one. */
    void setAddress (const juce::String& text);

    /** An OSC address as typed, made into one to match or send: trailing slashes and the pattern
        characters "*?{}[]" removed, a leading "/" added. */
    static juce::String cleanAddress (const juce::String& text);

    void save (juce::ValueTree& tree) const override;

    /** setAddress with "Address" (empty when missing, which gives "/"). */
    void load (const juce::ValueTree& tree) override;

private:
    juce::OSCAddressPattern address { "/" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueOscTrigger)
};
