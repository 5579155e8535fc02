/*
 * Translates between four controls and the three MIDI messages of a patch change. setCue binds a
 * cue and shows its messages; a later slider move or channel choice runs writeToCue, which
 * rebuilds all three messages from the controls and then announces the change. One channel box
 * serves the three, so a write puts them on the same channel even if they differed before.
 */
#include "ui/cues/PatchBankEditor.h"

#include "cues/MidiSendCue.h"

namespace
{
    void setUpPatchBankCaption (juce::Label& label, const juce::String& name, const juce::String& text)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
    }

    void setUpPatchBankSlider (juce::Slider& slider, const juce::String& name, double minimum, double maximum)
    {
        slider.setName (name);
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setRange (minimum, maximum, 1.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    }

    // The MIDI controller numbers of Bank Select: 0 carries the upper seven bits of the bank
    // number, 32 the lower seven.
    constexpr int patchBankMsbController = 0, patchBankLsbController = 32;
}

PatchBankEditor::PatchBankEditor()
{
    setUpPatchBankSlider (msbSlider, "sliderMSB", 0.0, 127.0);
    setUpPatchBankSlider (lsbSlider, "sliderLSB", 0.0, 127.0);
    setUpPatchBankSlider (programSlider, "sliderPRG", 1.0, 128.0);
    programSlider.setBounds (6, 24, 150, 24);

    setUpPatchBankCaption (msbCaption, "lblBank", TRANS ("Bank (MSB):") + "\n");
    msbCaption.setBounds (3, 71, 150, 24);
    setUpPatchBankCaption (lsbCaption, "lblBank", TRANS ("Sub Bank (LSB):") + "\n");
    setUpPatchBankCaption (programCaption, "lblPrg", TRANS ("Program Number:"));
    programCaption.setBounds (0, 2, 150, 24);
    setUpPatchBankCaption (channelCaption, "lblPrg", TRANS ("Channel:"));
    channelCaption.setBounds (169, 0, 128, 24);

    channelBox.setName ("comboCh");
    channelBox.setEditableText (false);
    channelBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem (juce::String (channel), channel);

    // Item ids equal the channel numbers, while the index used for reading and writing is one
    // less: index 0 is channel 1.
    channelBox.setSelectedItemIndex (0, juce::dontSendNotification);
    channelBox.setBounds (177, 24, 83, 24);

    for (auto* slider : { &msbSlider, &lsbSlider, &programSlider })
        slider->addListener (this);

    channelBox.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &msbSlider, &msbCaption, &lsbSlider, &lsbCaption, &programSlider,
                                                                 &programCaption, &channelBox, &channelCaption })
        addAndMakeVisible (child);

    setSize (300, 150);
}

PatchBankEditor::~PatchBankEditor() = default;

MidiSendCue* PatchBankEditor::getBoundCue() const
{
    // A cue that is gone and a cue of another type both give null, and the callers treat them
    // alike.
    return dynamic_cast<MidiSendCue*> (cue.get());
}

void PatchBankEditor::setCue (MidiSendCue* cueToEdit)
{
    cue = cueToEdit;
    readFromCue();
}

void PatchBankEditor::readFromCue()
{
    auto* sendCue = getBoundCue();

    // With no cue bound the controls keep the values they last showed.
    if (sendCue == nullptr)
        return;

    const auto& message = sendCue->getMidiMessage();
    msbSlider.setValue (message.isController() ? message.getControllerValue() : 0, juce::dontSendNotification);

    // Without notification: showing the cue must never write it back.
    channelBox.setSelectedItemIndex (message.getChannel() - 1, juce::dontSendNotification);

    const auto* lsb = sendCue->getExtraMessage (0);
    lsbSlider.setValue (lsb != nullptr && lsb->isController() ? lsb->getControllerValue() : 0, juce::dontSendNotification);

    const auto* program = sendCue->getExtraMessage (1);
    // A stored program 0 shows as 1 and 127 as 128. A missing message, or one of another kind,
    // also shows as 1.
    programSlider.setValue (program != nullptr && program->isProgramChange() ? program->getProgramChangeNumber() + 1 : 1,
                            juce::dontSendNotification);
}

void PatchBankEditor::writeToCue()
{
    auto* sendCue = getBoundCue();

    if (sendCue == nullptr)
        return;

    // With nothing selected the index is -1, so the sum is 0 and is raised to channel 1. This can
    // follow from reading a message without a channel, for which getChannel returns 0.
    const auto channel = juce::jmax (1, channelBox.getSelectedItemIndex() + 1);
    // The slider's 1 to 128 becomes 0 to 127, for example 128 gives 127; the mask holds the value
    // to seven bits.
    const auto program = ((int) programSlider.getValue() - 1) & 0x7f;

    sendCue->setMidiMessage (juce::MidiMessage::controllerEvent (channel, patchBankMsbController, (int) msbSlider.getValue() & 0x7f));
    sendCue->setExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::controllerEvent (channel, patchBankLsbController,
                                                                                                      (int) lsbSlider.getValue() & 0x7f)), 0);
    sendCue->setExtraMessage (std::make_unique<juce::MidiMessage> (juce::MidiMessage::programChange (channel, program)), 1);
    // The change message is delivered asynchronously, so listeners run when all three messages are
    // in place.
    sendChangeMessage();
}

void PatchBankEditor::resized()
{
    const auto width = getWidth();
    // Only these three depend on the width; the others were placed in the constructor. At a width
    // of 300 both sliders are 140 wide, the first ending at 147 and the second starting at 156.
    msbSlider.setBounds (7, 95, width - 160, 24);
    lsbSlider.setBounds (156, 95, width - 160, 24);
    lsbCaption.setBounds (151, 71, width - 160, 24);
}

void PatchBankEditor::sliderValueChanged (juce::Slider*)
{
    writeToCue();
}

void PatchBankEditor::comboBoxChanged (juce::ComboBox*)
{
    writeToCue();
}
