#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

class RedundancyModule;

/** The redundancy state in the application bar: the short status in the state's colour, the
    detailed status as the tooltip; shown only while redundancy is enabled. A click opens the
    redundancy options. Message thread only. */
class RedundancyStatusComponent final : public juce::Component,
                                        private juce::ChangeListener,
                                        private AppBarSection::Listener
{
public:
    explicit RedundancyStatusComponent (RedundancyModule& module);
    ~RedundancyStatusComponent() override;

    /** Visibility, text, colour and tooltip from the module. */
    void update();

    /** The colour of the module's state: green while a primary's backup is linked or a backup
        syncs, pink-red for a primary missing its chosen backup or a backup that took over,
        grey otherwise. */
    static juce::Colour getStatusColour (const RedundancyModule& module);

    juce::Label& getStatusLabel() noexcept      { return statusLabel; }
    AppBarSection& getSection() noexcept        { return section; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { update(); }
    void appBarSectionClicked (AppBarSection*) override;

    RedundancyModule& redundancy;
    AppBarSection section { "Redundancy", "Status of the redundancy system - click to open options" };
    juce::Label statusLabel { "redundancy-status-label" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> redundancyEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedundancyStatusComponent)
};
