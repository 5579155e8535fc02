#pragma once

#include "ui/options/OptionsDialog.h"

class AudioCore;
class DataModule;
class MidiHandler;

/** The content of the "Audio & Midi Options" dialog: five pages on tabs at the left, "Audio
    Device Settings" (AudioHardwareOptionsComp), "Audio Inputs & Outputs"
    (AudioChannelOptionsComp), "MIDI Devices" (MidiOptionsComponent), "Performance Options"
    (PerformanceMonitor with its thread options) and "Timecode Options" (TimeCodeInputTab).

    The pages apply every change at once; OK only closes the dialog. However the dialog is
    closed, the window writes the audio device settings ("AudioMidiSettings.xml") when it goes.
    Message thread only.
*/
class AudioMidiOptionsWindow final : public OptionsDialog
{
public:
    enum TabIndex
    {
        deviceTab = 0,
        channelsTab,
        midiTab,
        performanceTab,
        timecodeTab
    };

    /** midiHandler may be null only for a model without MIDI; its page is then left out. */
    AudioMidiOptionsWindow (AudioCore& audioCore, MidiHandler* midiHandler, DataModule& dataModule, juce::LookAndFeel& look);
    ~AudioMidiOptionsWindow() override;

    /** The page of a tab; null when the window has no such page. */
    template <typename Page>
    Page* getPage (int tabIndex) const   { return dynamic_cast<Page*> (tabs.getTabContentComponent (tabIndex)); }

private:
    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiOptionsWindow)
};
