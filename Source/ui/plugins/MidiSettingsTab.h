#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"

class ProcessorMidiProperties;
class VnProcessorBase;

/** The common part of the three compact editors of a MIDI settings block (MidiFilterTab,
    MidiKeyZoneTab, MidiModifiersTab): a power button and a title on the first row, a separator
    line below it, and the block they show.

    The block belongs to a processor or a cue and may go while the tab shows it: the tab holds it
    by weak reference and, once it is gone, shows and edits nothing. The tabs subscribe to
    nothing; their owner calls refresh when the block changes.

    Message thread only.
*/
class MidiSettingsTab : public juce::Component,
                        public juce::Button::Listener
{
public:
    ~MidiSettingsTab() override;

    /** Shows the block (null shows nothing) and refreshes. */
    void setMidiProperties (ProcessorMidiProperties* block);

    /** Shows the processor's block, or nothing for null. */
    void setProcessor (VnProcessorBase* processor);

    /** The shown block; null when none was given or it is gone. */
    ProcessorMidiProperties* getMidiProperties() const noexcept;

    /** Reads the shown block again. */
    virtual void refresh() = 0;

    /** 80 pixels high when expanded, 30 when collapsed; the width stays. */
    void setExpanded (bool shouldBeExpanded);

    IconButton& getPowerButton() noexcept   { return powerButton; }

    static constexpr int expandedHeight = 80;
    static constexpr int collapsedHeight = 30;

    void paint (juce::Graphics&) override;

    /** A label of the MIDI settings views (the tabs and the filter editor): not editable,
        centred-left, transparent editor background. */
    static void setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                            juce::Colour textColour = juce::Colours::white, const juce::String& tooltip = {});

    /** A text button of those views, shown in the parent: its name, the translated text and
        tooltip, telling the listener. */
    static void addTextButton (juce::Component& parent, juce::TextButton& button, const char* name, const char* text,
                               const char* tooltip, juce::Button::Listener& listener);

protected:
    MidiSettingsTab (const juce::String& powerName, const juce::String& powerText, const juce::String& powerTooltip,
                     const juce::String& titleName, const juce::String& titleText, const juce::String& titleTooltip);

    /** Called before another block is shown, while the old one (if still there) is shown. */
    virtual void blockChanging() {}

    /** Shows the enabled flag on the power button and expands or collapses by it. */
    void showEnabled (bool enabled);

    IconButton powerButton;
    juce::Label titleLabel;

private:
    juce::WeakReference<ProcessorMidiProperties> shownBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsTab)
};
