#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A list box of plain text lines, one row per line, with a single selected row; the panels of
    the plug-in views show their entries with it. Message thread only. */
class PanelLineList final : public juce::Component,
                            private juce::ListBoxModel
{
public:
    explicit PanelLineList (const juce::String& componentId);
    ~PanelLineList() override;

    void setLines (const juce::StringArray& newLines);
    const juce::StringArray& getLines() const noexcept   { return lines; }

    /** -1 when no row is selected. */
    int getSelectedRow() const                           { return list.getSelectedRow(); }
    void selectRow (int row)                             { list.selectRow (row); }

    /** Called with the row on a double click. */
    std::function<void (int)> onDoubleClick;

    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    juce::ListBox list;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLineList)
};
