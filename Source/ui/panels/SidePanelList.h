#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The body of a side panel that lists what it shows, one line per item, read again twice a
    second; a click on a line runs the panel's action with its row. Message thread only. */
class SidePanelList : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::Timer
{
public:
    /** A list with that component id, reading its lines from the function. */
    SidePanelList (const juce::String& componentId, std::function<juce::StringArray()> readLines);
    ~SidePanelList() override;

    /** What a click on a row does; none by default. */
    void setRowAction (std::function<void (int row)> action)   { rowAction = std::move (action); }

    /** Reads the lines again now. */
    void refresh();

    /** Stops reading (what it reads is going); the lines shown stay. */
    void stopReading();

    const juce::StringArray& getLines() const noexcept   { return lines; }
    juce::ListBox& getListBox() noexcept                 { return list; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int getNumRows() override                            { return lines.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void timerCallback() override                        { refresh(); }

    std::function<juce::StringArray()> readLines;
    std::function<void (int)> rowAction;
    juce::StringArray lines;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelList)
};
