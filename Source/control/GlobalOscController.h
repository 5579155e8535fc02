#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    class ApplicationCommandManager;
}

/** The OSC remote control of the whole program.

    This is its first form: it keeps whether remote control is on and tells its change listeners
    when that changes, and the "/Command/" addresses of the program commands. The OSC receiver
    and sender arrive with the remote-control work.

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

private:
    bool enabled = false;
    juce::StringArray commandAddresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscController)
};
