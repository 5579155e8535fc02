#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/PassMouseLabel.h"
#include "services/ScopedListener.h"
#include "ui/panels/LevelMeter.h"
#include "ui/plugins/ProcessorSwitchButtons.h"
#include "ui/routing/ChainUiCompBase.h"

#include <optional>

class ChainManager;
class PluginWindowManager;

/** The head of one chain row: the chain's name (renamed by a double click), its colour strip
    (a right click there opens the colour palette), the channel format of its first input bus,
    input and output meters, its total delay, and the chain's switches: processing, bypass,
    audio mute, MIDI mute (with Ctrl or the right button the other processors get the opposite),
    isolate, listen/solo, the options menu and the output-delay call-out.

    Switches show the model's state only: a click asks the chain to change, and the chain's
    listener callbacks bring the new state back.

    Message thread only.
*/
class ChainInputBox final : public juce::Component,
                            public juce::ChangeListener,
                            public ChainUiCompBase,
                            public juce::Button::Listener,
                            public juce::Label::Listener
{
public:
    ChainInputBox (ChainManager& chainManager, PluginWindowManager& windowManager, MeterUpdater& meterUpdater);
    ~ChainInputBox() override;

    void chainDetached (std::shared_ptr<ProcessorChain> oldChain) override;
    void updateLayout() override;
    void updateState() override;
    void processorStateChanged (VnProcessorBase*) override;

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseDown (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<float> getColourStrip() const noexcept   { return colourStrip; }
    LevelMeter& getInputMeter() noexcept     { return inputMeter; }
    LevelMeter& getOutputMeter() noexcept    { return outputMeter; }
    juce::Label& getNameLabel() noexcept     { return nameLabel; }
    juce::Label& getDelayLabel() noexcept    { return delayLabel; }

    /** The text of the channel-format circle: "M", "St", the channel count, or "0". */
    juce::String getFormatText() const;

private:
    void setUpButton (IconButton&, const juce::String& buttonName, const char* image, const char* onImage,
                      std::optional<juce::uint32> onColour);

    ChainManager& chainManager;
    PluginWindowManager& windowManager;
    LevelMeter inputMeter, outputMeter;
    juce::Rectangle<float> colourStrip;
    juce::Component::SafePointer<juce::Component> openPalette;   // owned by its call-out box
    PassMouseLabel nameLabel { "chainNameLabel", "Chain Name" };
    IconButton powerButton { "Power", "Toggle processing of this plugin.\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU" },
               bypassButton { "Bypass", "Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs" },
               audioMuteButton { "Mute Audio", "Mute the audio output of this plugin" },
               midiMuteButton { "Mute Midi", "Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin" },
               optionsButton { "Options", "Show options menu" },
               delayButton { "Enable Output Delay", "Enable / Disable delay on this chain's output" };
    juce::Label delayLabel { "labelDelay", "00 ms" };
    IconButton isolateButton { "Isolate", {} },
               listenButton { "Listen/Solo", "Listen/SOLO \n Function can be set in program options:Listen to this chain on the Listen bus, or Solo in place (muting others)" };
    ProcessorSwitchButtons switches { powerButton, bypassButton, audioMuteButton, midiMuteButton };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> selectionEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainInputBox)
};
