#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VnProcessorBase;

/** The four switches every processor has, as buttons of a view: power, bypass, audio mute and
    MIDI mute. A click toggles the processor's switch; the MIDI mute is exclusive when its button
    was pressed with Ctrl or the right button (read from the press: by the click X11 no longer
    reports the right button). The buttons show the processor's state, never the click. */
class ProcessorSwitchButtons final : private juce::MouseListener
{
public:
    ProcessorSwitchButtons (juce::Button& power, juce::Button& bypass, juce::Button& audioMute, juce::Button& midiMute);
    ~ProcessorSwitchButtons() override;

    /** Toggles the processor's switch of a clicked button; false when it is none of the four. */
    bool toggle (VnProcessorBase& processor, const juce::Button* clicked);

    /** Sets the four buttons to the processor's switches, without notification. */
    void show (const VnProcessorBase& processor);

private:
    void mouseDown (const juce::MouseEvent&) override;

    juce::Button& power;
    juce::Button& bypass;
    juce::Button& audioMute;
    juce::Button& midiMute;
    juce::ModifierKeys midiMutePressMods;

    JUCE_DECLARE_NON_COPYABLE (ProcessorSwitchButtons)
};
