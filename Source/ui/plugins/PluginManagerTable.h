#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginTypeManager;

/** One tab of the plug-in manager: a table of the catalogue's active (kind 0), disabled (hidden,
    kind 1) or failed (kind 2) plug-ins. The failed table lists the entries of "FailedPluginList"
    ("Failed") and the known list's blacklisted files, the ones that crashed the scanner
    ("Crashed"). Sorted by name, category, vendor or format. Message thread only. */
class PluginManagerTable final : public juce::Component,
                                 private juce::TableListBoxModel
{
public:
    enum Kind { active = 0, disabled = 1, failed = 2 };

    PluginManagerTable (PluginTypeManager& catalogue, int kind);
    ~PluginManagerTable() override;

    /** Rebuilds the rows from the catalogue and the plug-in list file. */
    void refreshList();

    int getNumRows() override   { return rows.getNumChildren(); }

    /** The row tree ("plugins", one "plugin" child a row), for the views and the tests. */
    const juce::ValueTree& getRows() const noexcept   { return rows; }
    juce::TableListBox& getListBox() noexcept          { return listBox; }

    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

    void resized() override   { listBox.setBounds (getLocalBounds()); }

    //==============================================================================
    // The row menu's actions, on the selected rows.

    /** Hides (or shows again) the selected known plug-ins. */
    void hideSelectedPlugins (bool hide);

    /** Removes the selected rows: known types from the known list, crashed files from its
        blacklist, failed entries from "FailedPluginList" (all of them in one write). */
    void removeSelectedPlugins();

    /** The folder holding the row's plug-in, or none when it is not there. */
    juce::File getPluginFolder (int row) const;

    /** Whether "Open Plugin Folder" is offered for the selection: the selected row of highest
        index that decides gives the answer (a known plug-in: whether its file is there; a
        failed or crashed one: yes); false when no row decides. */
    bool canOpenPluginFolder() const;

    /** Opens the folder of the first selected row's plug-in in the desktop's file browser
        (xdg-open, started with an argument list), or says "Path not found". */
    void openPluginFolder();

    /** Deletes the pictures of the selected rows' plug-ins (the plug-in chooser's thumbnails). */
    void removePluginImages();

    /** Has the row's plug-in file examined again, in the scanner's one-file child. */
    void rescanPlugin (int row);

private:
    void loadFailedList();
    void sortRows();

    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;

    const int kind;
    int sortColumn = 1;
    PluginTypeManager& catalogue;
    juce::TableListBox listBox;
    int sortDirection = 1;
    juce::ValueTree rows { "plugins" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerTable)
};
