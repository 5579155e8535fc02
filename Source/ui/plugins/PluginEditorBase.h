#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"
#include "ui/plugins/PanelLineList.h"

#include <optional>

class DataModule;
class PluginContainer;
class PluginWindowManager;
class VnProcessorBase;

/** The base of the side panels that show the processor selected in the user interface.

    It follows the selection of the PluginWindowManager, looks the first selected processor up
    in the model (a plug-in or a chain), holds it by weak reference while it is shown and tells
    the panel to show it or to show its empty state; a processor deleted while shown leaves the
    panel empty. The panel shows the selection as it is when it is made,
    as lines of text below the title; with nothing selected the lines are empty.

    Message thread only.
*/
class PluginEditorBase : public juce::Component,
                         private juce::ChangeListener
{
public:
    /** rowsComponentId names the list of lines (for tests and the test port). */
    PluginEditorBase (PluginWindowManager* windowManager, DataModule* dataModule, const juce::String& rowsComponentId);
    ~PluginEditorBase() override;

    /** The lines the panel shows for the selected processor. */
    const juce::StringArray& getRows() const noexcept   { return rows.getLines(); }

    /** Reads the shown processor again. */
    void refresh()                                      { updateFromSelection(); }

    /** The shown processor (plug-in or chain); null when nothing is selected. */
    VnProcessorBase* getShownProcessor() const noexcept   { return processor.get(); }

    /** The shown plug-in; null for a chain or no selection. */
    PluginContainer* getShownPlugin() const noexcept      { return plugin.get(); }

    /** The text the panel's title shows: the processor's name, or "No Plugin Selected". */
    juce::String getTitleText() const;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Reads the selection again and calls showProcessor or showNothing. */
    void updateFromSelection();

    /** Reads the selection again whenever that broadcaster changes too (the router, say). */
    void watch (juce::ChangeBroadcaster* broadcaster);

    /** Shows the selected processor (never null here), usually through rows.setLines. */
    virtual void showProcessor() = 0;

    /** The area below the title. */
    juce::Rectangle<int> getContentArea() const   { return getLocalBounds().withTrimmedTop (titleHeight); }

    PluginWindowManager* windowManager = nullptr;
    DataModule* dataModule = nullptr;
    juce::WeakReference<PluginContainer> plugin;
    juce::WeakReference<VnProcessorBase> processor;
    PanelLineList rows;

    static constexpr int titleHeight = 24;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    using ChangeEvents = ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>;

    // Last, so that they go first:
    juce::OwnedArray<ChangeEvents> watched;
    std::optional<ChangeEvents> selectionEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorBase)
};
