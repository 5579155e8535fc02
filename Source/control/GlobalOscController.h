#pragma once

#include <juce_events/juce_events.h>

/** The OSC remote control of the whole program.

    This is its first form: it keeps whether remote control is on and tells its change listeners
    when that changes. The OSC receiver and sender arrive with the remote-control work.

    Message thread only.
*/
class GlobalOscController final : public juce::ChangeBroadcaster
{
public:
    GlobalOscController();
    ~GlobalOscController() override;

    /** On connects the remote control, off disconnects it; either way a change is broadcast. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled; }

private:
    bool enabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscController)
};
