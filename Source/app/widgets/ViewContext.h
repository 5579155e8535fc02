#pragma once

namespace juce
{
    class ApplicationCommandManager;
    class PropertiesFile;
}

class PluginWindowManager;

/** What the views take from the program around them, made once by the main content
    (UiComponent) and handed to the views it builds; each of those hands on to its own views what
    they use, by reference: a button that runs a command takes the command manager, a panel that
    reads an option takes the settings store. No view reads a program-wide object instead.

    All three are never null and outlive every view: the command manager and the settings store
    are the program's (or, for a main content built without them, its own), the plug-in window
    manager is the main content's. Message thread only.
*/
struct ViewContext
{
    /** The command manager with every program command and the key mappings. */
    juce::ApplicationCommandManager& commands;

    /** The settings store ("settings.xml"). */
    juce::PropertiesFile& settings;

    /** The plug-in windows, the view sets and the processor selection. */
    PluginWindowManager& windows;
};
