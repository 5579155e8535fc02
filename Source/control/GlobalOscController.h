#pragma once

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

/** The OSC remote control of the whole program.

    This is its first form: it keeps whether remote control is on (telling its change listeners
    when that changes), its input port and the other listeners of its receiver (the cue lists'
    OSC triggers). The OSC receiver and sender arrive with the remote-control work.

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

    /** Stores the input port only; the receiver is not reopened. */
    void setInputPort (int port)      { inputPort = port; }
    int getInputPort() const noexcept { return inputPort; }

    using OscListener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

    /** Another listener of the receiver (a cue list); added once, null ignored. */
    void addOscListener (OscListener* listener);
    void removeOscListener (OscListener* listener);
    bool hasOscListener (OscListener* listener) const   { return oscListeners.contains (listener); }

private:
    bool enabled = false;
    int inputPort = 50055;
    juce::Array<OscListener*> oscListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscController)
};
