#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UiComponent;

/** The program's main commands as the main content answers them: which there are, their
    state (ticks, greyed out), and what each one does. The main content is the command target
    the command manager knows and hands these calls on; the plug-in window manager's and the
    workspace manager's commands go on to them.

    A command whose target is missing from the model does nothing; without a model only the
    exit and panel commands act. Message thread only.
*/
class MainCommands final
{
public:
    explicit MainCommands (UiComponent& content) noexcept;

    /** The default component target, unless that leads back to the main content or its
        window: then the application. */
    juce::ApplicationCommandTarget* getNextCommandTarget();

    void getAllCommands (juce::Array<juce::CommandID>& commands);
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info);
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    UiComponent& ui;

    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
