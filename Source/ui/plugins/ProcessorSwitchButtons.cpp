/*
 * Binds four borrowed buttons to the switches of whichever processor the caller passes in. A
 * clicked button goes to toggle, which flips the matching switch, while show copies the switches
 * back onto the buttons. The press on the MIDI mute button arrives earlier, in mouseDown, and
 * leaves its modifiers for the toggle that follows.
 */
#include "ui/plugins/ProcessorSwitchButtons.h"

#include "model/VnProcessorBase.h"

ProcessorSwitchButtons::ProcessorSwitchButtons (juce::Button& powerButton, juce::Button& bypassButton,
                                                juce::Button& audioMuteButton, juce::Button& midiMuteButton)
    : power (powerButton), bypass (bypassButton), audioMute (audioMuteButton), midiMute (midiMuteButton)
{
    // The button is held by reference and must outlive this object, because the destructor
    // unregisters from it.
    midiMute.addMouseListener (this, false);
}

ProcessorSwitchButtons::~ProcessorSwitchButtons()
{
    midiMute.removeMouseListener (this);
}

bool ProcessorSwitchButtons::toggle (VnProcessorBase& processor, const juce::Button* clicked)
{
    if (clicked == &power)
    {
        processor.setProcessingEnabled (! processor.isProcessingEnabled(), true);
    }
    else if (clicked == &bypass)
    {
        processor.setBypassed (! processor.isBypassed(), true);
    }
    else if (clicked == &audioMute)
    {
        processor.setAudioMute (! processor.isAudioMuted(), true);
    }
    else if (clicked == &midiMute)
    {
        // JUCE's isPopupMenu is the right button alone outside the Mac.
        const auto isExclusive = [] (juce::ModifierKeys mods) { return mods.isPopupMenu() || mods.isCtrlDown(); };
        // Either moment counts: a right-button press released before the click is still exclusive
        // through the stored modifiers.
        const auto exclusive = isExclusive (midiMutePressMods) || isExclusive (juce::ModifierKeys::getCurrentModifiers());
        // Used once, so a later toggle without a mouse press does not inherit an old Ctrl.
        midiMutePressMods = {};
        processor.setMidiMute (! processor.isMidiMuted(), true, exclusive);
    }
    else
    {
        return false;
    }

    return true;
}

void ProcessorSwitchButtons::show (const VnProcessorBase& processor)
{
    power.setToggleState (processor.isProcessingEnabled(), juce::dontSendNotification);
    bypass.setToggleState (processor.isBypassed(), juce::dontSendNotification);
    audioMute.setToggleState (processor.isAudioMuted(), juce::dontSendNotification);
    midiMute.setToggleState (processor.isMidiMuted(), juce::dontSendNotification);
}

void ProcessorSwitchButtons::mouseDown (const juce::MouseEvent& e)
{
    midiMutePressMods = e.mods;
}
