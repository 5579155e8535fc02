#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/ScopedListener.h"

class PluginTypeManager;

/** The content of the "Plugin Manager" dialog: the catalogue's known plug-ins in a table with
    the count in its heading, sorted by column, with JUCE's options menu to scan the plug-in
    folders of a format (in this process, with a dead-man's-pedal file so that a plug-in that
    crashes the scan is skipped next time), remove entries and clear the list; files dropped on
    it are scanned too. When it closes, the known list goes to the plug-in list file
    ("KnownPluginList", and "FailedPluginList" emptied). Message thread only. */
class PluginManagerComp final : public juce::Component,
                                private juce::ChangeListener
{
public:
    explicit PluginManagerComp (PluginTypeManager& catalogue);
    ~PluginManagerComp() override;

    /** Writes the known list to the plug-in list file. */
    void saveLists();

    /** "Active Plugins (n)". */
    juce::String getHeading() const   { return heading.getText(); }
    juce::PluginListComponent& getListComponent() noexcept   { return *list; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { updateHeading(); }
    void updateHeading();

    PluginTypeManager& catalogue;
    juce::Label heading;
    std::unique_ptr<juce::PluginListComponent> list;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> catalogueEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerComp)
};
