#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginWindowManager;
class ProcessorManager;

/** The plug-in window manager's 27 commands (their ids are PluginWindowManager::CommandIds):
    windows, view sets (recall n is firstRecallCommand + n - 1, n = 1 to 10), the active snapshot
    of the selected plug-in, the selection's steps through chains and plug-ins, and the
    processing flags of the selected processor. The manager is the command target and hands
    them here.

    Message thread only.
*/
class PluginWindowCommands final
{
public:
    explicit PluginWindowCommands (PluginWindowManager& windowManager) noexcept;

    static void getAllCommands (juce::Array<juce::CommandID>& commands);

    /** The name, description, category and default key of one of the commands; nothing for
        another id. */
    static void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info);

    /** Runs one of the commands and returns true, also when it finds nothing to act on (a
        recall of a set that does not exist, a snapshot command without a selected plug-in);
        false for another id. */
    bool perform (juce::CommandID commandId);

    //==============================================================================
    /** Steps the selection. With nothing selected each selects the first processor of the
        processor manager (chain or plug-in). The chain steps go from a chain to the next or
        previous one (wrapping) and from a plug-in in a chain to its chain; the plug-in steps go
        from a chain to its first plug-in (none for an empty chain: nothing stays selected),
        through the plug-ins of a chain (from the first one back up to its chain) and through the
        stand-alone plug-ins. */
    void selectNextChain()        { stepChain (true); }
    void selectPreviousChain()    { stepChain (false); }
    void selectNextPlugin()       { stepPlugin (true); }
    void selectPreviousPlugin()   { stepPlugin (false); }

private:
    /** The model's processor manager, or null. */
    ProcessorManager* getProcessorManager() const;

    /** Selects the first processor when nothing is selected; true when it did (or there is
        nothing to select). */
    bool selectFirstWhenNothingSelected();
    void stepChain (bool forwards);
    void stepPlugin (bool forwards);

    PluginWindowManager& windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindowCommands)
};
