#pragma once

#include "app/widgets/IconButton.h"
#include "ui/cues/PluginCueEditorContentBase.h"

class PluginStateCue;

/** The "Processing States" page of a plug-in state cue: the processor chooser (plug-ins inside
    chains listed) and the four switches the cue sets when it fires: processing, bypass, audio
    mute and MIDI mute. Choosing a processor copies its present switches into the cue; a click
    on a switch flips the cue's stored state. Message thread only. */
class StateChangeEditor final : public PluginCueEditorContentBase,
                                private juce::Button::Listener,
                                private juce::ComboBox::Listener
{
public:
    StateChangeEditor (Cue* cueToEdit, DataModule& root);
    ~StateChangeEditor() override;

    void refresh() override;

    /** Copies the chosen processor's present switches into the cue (nothing when it is gone),
        then refreshes. */
    void captureProcessorState() override;

    juce::ComboBox& getProcessorChooser() noexcept   { return comboPlugin; }
    IconButton& getPowerButton() noexcept            { return powerButton; }
    IconButton& getBypassButton() noexcept           { return bypassButton; }
    IconButton& getAudioMuteButton() noexcept        { return audioMuteButton; }
    IconButton& getMidiMuteButton() noexcept         { return midiMuteButton; }

    void paint (juce::Graphics&) override;

private:
    PluginStateCue* getStateCue() const;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox comboPlugin { "comboPlugin" };
    juce::Label processorCaption { "new label" };
    IconButton powerButton { "Power", {} };
    IconButton bypassButton { "Bypass", {} };
    IconButton audioMuteButton { "Mute Audio", {} };
    IconButton midiMuteButton { "Mute Midi", {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateChangeEditor)
};
