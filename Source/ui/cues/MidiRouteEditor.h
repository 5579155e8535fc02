#pragma once

#include "model/ProcessorMidiProperties.h"
#include "services/ScopedListener.h"
#include "ui/cues/PluginCueEditorContentBase.h"
#include "ui/plugins/IOBandSeperator.h"
#include "ui/plugins/MidiModifiersTab.h"

#include <optional>

class MidiRouteCue;
class VnProcessorBase;

/** The "Midi Routing" page of a MIDI patch cue: the processor (a plug-in outside a chain or a
    chain), its MIDI sources and destinations and its channels as the cue stores them, MIDI mute
    and thru, the modifiers, the five recall switches and "Get Current Settings".

    A click on the input, output or channel text opens its menu: a plain choice replaces the
    sources (destinations, channels), a choice with Shift or Ctrl held adds or removes just that
    one, and so does any choice once two or more are connected (AudioEngine::MidiPatchChoice).
    "Not Connected" removes the first source, or every destination. Everything edits the cue's own patch and settings; the
    processor changes when the cue fires. Choosing a processor takes its present MIDI setup into
    the cue. Message thread only. */
class MidiRouteEditor final : public PluginCueEditorContentBase,
                              private juce::Button::Listener,
                              private juce::ComboBox::Listener
{
public:
    MidiRouteEditor (Cue* cueToEdit, DataModule& root);
    ~MidiRouteEditor() override;

    void refresh() override;

    /** Replaces the cue's patch and MIDI settings by the chosen processor's present ones, then
        refreshes; nothing without a processor. */
    void captureProcessorState() override;

    /** The input, output and channel texts from the cue ("--" once the cue is gone). */
    void updateConnectionLabels();

    /** The menus a click on the input, output or channel text opens (through ModalPrompts);
        nothing while no processor is chosen or the text is disabled. */
    void showInputMenu();
    void showOutputMenu();
    void showChannelMenu();

    juce::ComboBox& getProcessorChooser() noexcept     { return comboPlugin; }
    juce::Label& getInputLabel() noexcept              { return midiInputLabel; }
    juce::Label& getOutputLabel() noexcept             { return midiOutputLabel; }
    juce::Label& getChannelLabel() noexcept            { return chLabel; }
    juce::TextButton& getMuteButton() noexcept         { return midiMuteButton; }
    juce::ToggleButton& getThruButton() noexcept       { return midiThruCheck; }
    MidiModifiersTab& getModifiersTab() noexcept       { return modifiersTab; }
    /** The recall switch with that component name ("recallPatchBtn", "recallMuteBtn",
        "recallModBtn", "recallFilterBtn", "recallZonesBtn"), or null. */
    juce::ToggleButton* findRecallButton (const juce::String& name);
    juce::TextButton& getSettingsButton() noexcept     { return btnGetSettings; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    MidiRouteCue* getRouteCue() const;

    /** The cue while it is a MIDI patch cue aimed at a processor id (not 0), else null. */
    MidiRouteCue* getTargetedRouteCue() const;
    std::shared_ptr<VnProcessorBase> getChosenProcessor() const;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    IOBandSeperator inputsBand { "Inputs" };
    IOBandSeperator outputsBand { "Outputs" };
    juce::Label midiInputLabel, chLabelLabel, chLabel;
    juce::TextButton midiMuteButton;
    juce::Label midiOutputLabel;
    juce::ToggleButton midiThruCheck;
    MidiModifiersTab modifiersTab;
    juce::ToggleButton recallPatchBtn, recallModBtn, recallFilterBtn, recallZonesBtn;
    juce::Label recallCaption;
    juce::ComboBox comboPlugin { "comboPlugin" };
    juce::Label processorCaption;
    juce::TextButton btnGetSettings;
    juce::ToggleButton recallMuteBtn;

    using BlockEvents = ScopedListener<ProcessorMidiProperties, juce::ChangeListener, juce::WeakReference<ProcessorMidiProperties>>;
    std::optional<BlockEvents> blockEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteEditor)
};
