#pragma once

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

namespace juce
{
    class ApplicationCommandManager;
}

/** The OSC remote control of the whole program.

    It keeps whether remote control is on (telling its change listeners when that changes), its
    input port, the other listeners of its receiver (the cue lists' OSC triggers) and the
    "/Command/" addresses of the program commands.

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

    /** Rebuilds the "/Command/" addresses from the commands registered with the application
        command manager; the main window calls it once, after every command is registered. */
    void refreshCommandList();
    const juce::StringArray& getCommandAddresses() const noexcept   { return commandAddresses; }

    /** For every registered command, in the manager's order: "/Command/" + the category without
        blanks + "/" + the short name without blanks and "/". Empty for a null manager. */
    static juce::StringArray buildCommandAddresses (const juce::ApplicationCommandManager* manager);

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
    juce::StringArray commandAddresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscController)
};
