#pragma once

#include "ui/plugins/MidiSettingsTab.h"

/** The compact editor of a MIDI settings block's modifiers: their power switch, the transpose in
    semitones and the channel that incoming messages are moved to ("--" for none), chosen from a
    menu. Every change asks the block to release the notes it holds, so no note hangs at its
    old pitch or channel. Message thread only.
*/
class MidiModifiersTab final : public MidiSettingsTab,
                               private juce::Slider::Listener
{
public:
    MidiModifiersTab();
    ~MidiModifiersTab() override;

    void refresh() override;

    /** The channel menu as a mouse-down on the channel shows it: through ModalPrompts, at the
        channel label. */
    void showChannelMenu();

    juce::Slider& getTransposeSlider() noexcept   { return transposeSlider; }
    juce::String getChannelText() const           { return channelLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    juce::Label transposeLabel, channelCaption, channelLabel;
    juce::Slider transposeSlider;
    std::unique_ptr<juce::Drawable> noteIcon, arrowIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiModifiersTab)
};
