#pragma once

#include "ui/plugins/PanelLineList.h"
#include "ui/plugins/PluginEditorBase.h"

/** A side panel of the selected processor that shows it as lines of text below a title (the
    processor's name, or "No Plugin Selected"); with nothing to show the lines are empty. The
    subclass fills the lines in showProcessor.

    Message thread only.
*/
class SelectedProcessorLinesPanel : public juce::Component,
                                    public PluginEditorBase
{
public:
    /** rowsComponentId names the list of lines (for tests and the test port). */
    SelectedProcessorLinesPanel (PluginWindowManager* windowManager, DataModule* dataModule, const juce::String& rowsComponentId);
    ~SelectedProcessorLinesPanel() override;

    /** The lines the panel shows for the selected processor. */
    const juce::StringArray& getRows() const noexcept   { return rows.getLines(); }

    /** The text the panel's title shows: the processor's name, or "No Plugin Selected". */
    juce::String getTitleText() const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Shows the processor again whenever that broadcaster changes too (the router, say); the
        broadcaster must outlive the panel. */
    void watch (juce::ChangeBroadcaster* broadcaster);

    void showNoProcessor() override;
    void attachToProcessor() override     {}
    void detachFromProcessor() override   {}
    void updateForSelection() override;

    PanelLineList rows;

    static constexpr int titleHeight = 24;

private:
    using ChangeEvents = ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>;
    juce::OwnedArray<ChangeEvents> watched;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectedProcessorLinesPanel)
};
