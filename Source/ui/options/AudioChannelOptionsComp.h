#pragma once

#include "ui/options/AudioChannelSelectionList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;

/** The "Audio Inputs & Outputs" page of the audio and MIDI options window: the audio core's
    input and output channels in two tables (switched on and off, labelled), the virtual
    channels added, removed and cleared, the user labels saved as and loaded from the defaults
    ("DefaultAudioLabels.xml"), and the channel setup saved to and loaded from an "AudioChannels"
    XML file.

    Every action goes straight to the audio core, which stores it and announces it; the tables
    follow its change messages. The file choosers go through ModalPrompts. Message thread only.
*/
class AudioChannelOptionsComp final : public juce::Component,
                                      private juce::Button::Listener
{
public:
    explicit AudioChannelOptionsComp (AudioCore& audioCore);
    ~AudioChannelOptionsComp() override;

    AudioChannelSelectionList& getInputList() noexcept    { return inputList; }
    AudioChannelSelectionList& getOutputList() noexcept   { return outputList; }

    /** The page's button with that component name; null when there is none. */
    juce::TextButton* findButton (const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void saveSetupToFile();
    void loadSetupFromFile();
    void refreshTables();

    AudioCore& audioCore;

    juce::Label warningLabel, audioInputsLabel, audioOutputsLabel, defaultLabel, activeChannelsLabel;
    AudioChannelSelectionList inputList, outputList;
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioChannelOptionsComp)
};
