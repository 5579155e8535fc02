/*
 * Ties a processor chooser and four toggle buttons to one plug-in state cue, with the cue as the
 * source of what is shown. User actions write to the cue first and then call refresh, which reads
 * the flags back into the buttons. Choosing a processor stores its id and then takes over that
 * processor's present flags through captureProcessorState. The cue is fetched and cast again for
 * each action, so a missing cue or one of another type ends the action early.
 */
#include "ui/cues/StateChangeEditor.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "cues/PluginStateCue.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

namespace
{
    constexpr juce::uint32 stateCuePowerOnColour = 0xff99eb3f;
    constexpr juce::uint32 stateCueStateOnColour = 0xffff097a;

    /** A symbol drawn in its switch's own on-colour is drawn dark on that colour instead. */
    void stateCueDarkenOnImage (IconButton& button, const char* resource, juce::uint32 onColour)
    {
        // A resource that yields no drawable leaves the button with the images it already has.
        if (auto dark = createEmbeddedDrawable (resource))
        {
            // Only parts drawn in exactly onColour change; other colours in the symbol stay as
            // they are.
            dark->replaceColour (juce::Colour (onColour), juce::Colour (0xff1c1c20));
            button.setImages (nullptr, nullptr, dark.get());
        }
    }
}

StateChangeEditor::StateChangeEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    addChooser (comboPlugin, { 6, 21, 210, 24 }, *this);
    addCaption (processorCaption, juce::translate ("Processor:"), { 3, 4, 150, 15 });

    powerButton.setUpIcon ("powerButton", "PowerSymbol_svg", nullptr, stateCuePowerOnColour);
    powerButton.setTooltip (juce::translate ("Toggle processing of this plugin.\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU"));
    bypassButton.setUpIcon ("bypassButton", "BypassOffSymbol_svg", "BypassOnSymbol_svg", stateCueStateOnColour);
    bypassButton.setTooltip (juce::translate ("Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs"));
    audioMuteButton.setUpIcon ("audioMuteButton", "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", stateCueStateOnColour);
    audioMuteButton.setTooltip (juce::translate ("Mute the audio output of this plugin"));
    midiMuteButton.setUpIcon ("midiMuteButton", "MidiSymbolBlack_svg", "MidiMuteOn_svg", stateCueStateOnColour);
    stateCueDarkenOnImage (powerButton, "PowerSymbol_svg", stateCuePowerOnColour);
    stateCueDarkenOnImage (midiMuteButton, "MidiMuteOn_svg", stateCueStateOnColour);
    midiMuteButton.setTooltip (juce::translate ("Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin"));

    int x = 19;

    // Buttons are 42 wide at a step of 44, which leaves a gap of 2: their left edges fall at 19,
    // 63, 107 and 151.
    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton })
    {
        button->setBounds (x, 53, 42, 42);
        button->addListener (this);
        addAndMakeVisible (button);
        x += 44;
    }

    setSize (600, 400);
    refresh();
}

StateChangeEditor::~StateChangeEditor() = default;

PluginStateCue* StateChangeEditor::getStateCue() const
{
    return dynamic_cast<PluginStateCue*> (getCue());
}

void StateChangeEditor::refresh()
{
    auto* stateCue = getStateCue();
    // Runs before the null check, so the chooser is brought up to date even when there is no state
    // cue.
    fillProcessorChooser (comboPlugin, stateCue, true);

    if (stateCue == nullptr)
        return;

    // Without dontSendNotification, a changed toggle state would reach buttonClicked and flip the
    // very flag that is being shown.
    powerButton.setToggleState (stateCue->getEnableProcessing(), juce::dontSendNotification);
    bypassButton.setToggleState (stateCue->getBypass(), juce::dontSendNotification);
    audioMuteButton.setToggleState (stateCue->getAudioMute(), juce::dontSendNotification);
    midiMuteButton.setToggleState (stateCue->getMidiMute(), juce::dontSendNotification);
}

void StateChangeEditor::captureProcessorState()
{
    auto* stateCue = getStateCue();

    if (stateCue == nullptr)
        return;

    if (auto* manager = dataModule.getProcessorManager())
    {
        // The id comes from the chooser, not from the cue. If no processor has it, the cue keeps
        // its stored flags and only the refresh below runs.
        if (const auto processor = manager->getProcessorById (comboPlugin.getSelectedId()))
        {
            stateCue->setAudioMute (processor->isAudioMuted(), false);
            stateCue->setMidiMute (processor->isMidiMuted(), false);
            stateCue->setBypass (processor->isBypassed(), false);
            stateCue->setEnableProcessing (processor->isProcessingEnabled(), false);
        }
    }

    refresh();
}

void StateChangeEditor::buttonClicked (juce::Button* button)
{
    auto* stateCue = getStateCue();

    if (stateCue == nullptr)
        return;

    // The new value is the opposite of what the cue holds, not of what the button shows, so a
    // button that is out of step cannot store a wrong state.
    if (button == &powerButton)
        stateCue->setEnableProcessing (! stateCue->getEnableProcessing(), true);
    else if (button == &bypassButton)
        stateCue->setBypass (! stateCue->getBypass(), true);
    else if (button == &audioMuteButton)
        stateCue->setAudioMute (! stateCue->getAudioMute(), true);
    else if (button == &midiMuteButton)
        stateCue->setMidiMute (! stateCue->getMidiMute(), true);

    // The button shows the cue, not its own click, until the cue's change message refreshes it.
    refresh();
}

void StateChangeEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* stateCue = getStateCue();

    if (box != &comboPlugin || stateCue == nullptr)
        return;

    // The id must be in the cue before the capture, because the capture ends in refresh, which
    // fills the chooser again from the cue.
    stateCue->setPluginId (comboPlugin.getSelectedId(), true);
    captureProcessorState();
}

void StateChangeEditor::paint (juce::Graphics&)
{
}
