#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/FailedPluginEntry.h"

#include <vector>

class DataModule;

/** The content of the "Missing Plugins" dialog: the plug-ins of the open project that failed to
    load here, with the chain that holds each and the reason, each with a "Replace" button that
    offers the shared plug-in chooser. A choice replaces every placeholder of that type and the
    table shows what is still missing. 600 x 400.

    Message thread only.
*/
class MissingPluginsView final : public juce::Component,
                                 public juce::TableListBoxModel,
                                 public juce::ChangeListener
{
public:
    /** The replacement chooser keeps its view and sort in the settings store. */
    MissingPluginsView (DataModule& dataModule, juce::PropertiesFile& settings);
    ~MissingPluginsView() override;

    enum ColumnIds { pluginColumn = 1, chainColumn = 2, errorColumn = 3, replaceColumn = 4, formatColumn = 5 };

    const std::vector<FailedPluginEntry>& getEntries() const noexcept   { return entries; }

    /** The text of a cell of columns 1, 2, 3 and 5; empty for others. */
    juce::String getCellText (int row, int columnId) const;

    /** Shows the plug-in chooser for the row at the button; a choice replaces the plug-in. */
    void showReplaceMenu (int row, juce::Component* button);

    juce::TableListBox& getTable() noexcept   { return table; }

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;

    /** Reads the project's missing list again. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void readEntries();

    juce::Label explanation;
    juce::TableListBox table;
    juce::TextButton closeButton;
    DataModule& dataModule;
    juce::PropertiesFile& settings;
    std::vector<FailedPluginEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingPluginsView)
};
