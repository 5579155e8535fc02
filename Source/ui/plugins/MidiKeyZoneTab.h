#pragma once

#include "ui/plugins/MidiSettingsTab.h"

class DataModule;
class ProcessorMidiKeyZone;
class MidiHandler;

/** The compact editor of a MIDI settings block's key zone: its power switch, the zone as note
    names ("C-1 - G9"), "Clear", and "Set Lower" and "Set Upper", which learn a limit from the
    next note: the note that reaches the block itself, or, with a learn context, the next note of
    any MIDI input device. While a limit is learned its button is toggled on and reads
    "Listening.."; a second click cancels, a click on the other button moves the learn to it.

    Message thread only.
*/
class MidiKeyZoneTab final : public MidiSettingsTab,
                             private juce::Timer
{
public:
    MidiKeyZoneTab();

    /** Ends a learn in progress. */
    ~MidiKeyZoneTab() override;

    void refresh() override;

    /** A non-zero id makes the learn buttons listen to every MIDI input device of the model's
        MIDI handler; 0 (the default) learns from the block's own MIDI. */
    void setLearnContext (unsigned int id, DataModule* model);

    /** The MIDI handler whose input devices the learn buttons listen to (null: the block's own
        MIDI); setLearnContext sets the model's. The handler must outlive the tab. */
    void setLearnSource (MidiHandler* handler);

    juce::TextButton& getLowerButton() noexcept   { return lowerButton; }
    juce::TextButton& getUpperButton() noexcept   { return upperButton; }
    juce::String getZoneText() const              { return zoneLabel.getText(); }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void blockChanging() override;
    void timerCallback() override;

    void startLearning (int tag, juce::TextButton& button);
    void stopLearning();
    void showLearnEnded();
    void showZone (const ProcessorMidiKeyZone&);

    juce::Label zoneLabel;
    juce::TextButton lowerButton, upperButton, clearButton;
    MidiHandler* learnSource = nullptr;
    bool learningFromSource = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyZoneTab)
};
