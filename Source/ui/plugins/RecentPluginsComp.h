#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/plugins/PluginGrid.h"

class PluginTypeManager;

/** The recently used plug-ins of the catalogue under the label "Recent:", as a one-column
    plug-in grid; a click on one is a pick like any other, reported to the selection listener
    (the chooser's list tree). Identifiers the catalogue no longer knows are left out.

    The catalogue is held by weak reference. Message thread only.
*/
class RecentPluginsComp final : public juce::Component
{
public:
    explicit RecentPluginsComp (PluginTypeManager& catalogue);
    ~RecentPluginsComp() override;

    /** Adds the listener to the grid's selection listeners (null, or one already there, is ignored). */
    void setSelectionListener (PluginListSelectionSender::PluginListSelectionListener* listener);

    /** Fills the grid again from the catalogue's recent list. */
    void refresh();

    PluginGrid& getGrid() noexcept     { return grid; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::WeakReference<PluginTypeManager> catalogue;
    PluginGrid grid;
    juce::Label recentLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecentPluginsComp)
};
