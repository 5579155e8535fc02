#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Something that reports picked plug-ins: the rows of the plug-in list and the plug-in grids.
    Message thread only. */
class PluginListSelectionSender
{
public:
    /** Hears the picks of a sender. */
    class PluginListSelectionListener
    {
    public:
        virtual void pluginSelected (juce::PluginDescription description) = 0;
        virtual ~PluginListSelectionListener() = default;
    };

    virtual ~PluginListSelectionSender() = default;

    /** Adds the listener unless it is there already; null is ignored. Not owned. */
    void addSelectionListener (PluginListSelectionListener* listener)
    {
        if (listener != nullptr)
            selectionListeners.add (listener);
    }

    void removeSelectionListener (PluginListSelectionListener* listener)
    {
        selectionListeners.remove (listener);
    }

    /** Tells every listener (the last added first), each with its own copy. */
    void sendSelection (const juce::PluginDescription& description)
    {
        selectionListeners.call ([&description] (PluginListSelectionListener& l) { l.pluginSelected (description); });
    }

private:
    juce::ListenerList<PluginListSelectionListener> selectionListeners;
};
