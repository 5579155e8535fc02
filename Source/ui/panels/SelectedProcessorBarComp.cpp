#include "ui/panels/SelectedProcessorBarComp.h"

#include "app/ApplicationGlobals.h"
#include "project/ApiController.h"

SelectedProcessorBarComp::SelectedProcessorBarComp()
{
    setComponentID ("selected-processor-bar");

    nameLabel.setComponentID ("selected-processor-name");
    nameLabel.setFont (juce::Font (19.0f).withTypefaceStyle ("Regular"));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameLabel.addListener (this);
    nameLabel.setEnabled (false);
    addAndMakeVisible (nameLabel);

    updateLabel();
}

SelectedProcessorBarComp::~SelectedProcessorBarComp()
{
    stopListening();
}

void SelectedProcessorBarComp::stopListening()
{
    if (selectedProcessorId != 0 && appApiController != nullptr)
        appApiController->removeProcessorListener (selectedProcessorId, this);
}

void SelectedProcessorBarComp::processorSelected (unsigned int processorId)
{
    stopListening();
    selectedProcessorId = (int) processorId;

    if (appApiController != nullptr)
        appApiController->addProcessorListener (selectedProcessorId, this);

    updateLabel();
}

void SelectedProcessorBarComp::processorDeselected (unsigned int)
{
    stopListening();
    selectedProcessorId = 0;
    updateLabel();
}

void SelectedProcessorBarComp::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel && appApiController != nullptr)
        appApiController->setProcessorName (selectedProcessorId, nameLabel.getText());
}

void SelectedProcessorBarComp::updateLabel()
{
    nameLabel.setEnabled (selectedProcessorId != 0);

    const auto name = appApiController != nullptr ? appApiController->getProcessorName (selectedProcessorId)
                                                  : juce::String();
    nameLabel.setText (name, juce::dontSendNotification);
}

void SelectedProcessorBarComp::resized()
{
    nameLabel.setBounds (getLocalBounds());
}
