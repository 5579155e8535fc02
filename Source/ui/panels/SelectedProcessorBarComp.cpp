/*
 * Shows the selected processor's name and lets the user edit it. A selection callback looks the
 * processor up by id, keeps a weak reference and subscribes to its events; an edit goes to the
 * processor through its name setter, and a name change reported by the processor refreshes the
 * label. The id, the weak reference and the subscription are changed together on each selection or
 * deselection.
 */
#include "ui/panels/SelectedProcessorBarComp.h"

#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "ui/plugins/ProcessorSelectionSet.h"

SelectedProcessorBarComp::SelectedProcessorBarComp (ProcessorSelectionSet& selection, ProcessorManager& processorManager)
    : processors (processorManager),
      selectionEvents (selection, *this, &ProcessorSelectionSet::addListener, &ProcessorSelectionSet::removeListener)
{
    setComponentID ("selected-processor-bar");

    nameLabel.setComponentID ("selected-processor-name");
    nameLabel.setFont (juce::Font (19.0f).withTypefaceStyle ("Regular"));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // A double click, not a single one, starts the editor, and losing the focus keeps the typed
    // text instead of discarding it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameLabel.addListener (this);
    nameLabel.setEnabled (false);
    addAndMakeVisible (nameLabel);

    updateLabel();
}

SelectedProcessorBarComp::~SelectedProcessorBarComp() = default;

void SelectedProcessorBarComp::processorSelected (unsigned int processorId)
{
    // Ends the subscription to the previous processor first, so that an id the manager does not
    // know leaves no old processor feeding the label.
    processorEvents.reset();
    selectedProcessorId = (int) processorId;
    selectedProcessor = nullptr;

    if (auto processor = processors.getProcessorById (selectedProcessorId))
    {
        selectedProcessor = processor.get();
        processorEvents.emplace (*processor, static_cast<vnProcessorListener&> (*this),
                                 &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
    }

    updateLabel();
}

void SelectedProcessorBarComp::processorDeselected (unsigned int)
{
    processorEvents.reset();
    selectedProcessorId = 0;
    selectedProcessor = nullptr;
    updateLabel();
}

void SelectedProcessorBarComp::labelTextChanged (juce::Label* label)
{
    // The weak reference turns null when the processor is deleted, so an edit finished after that
    // is dropped.
    if (label == &nameLabel && selectedProcessor != nullptr)
        selectedProcessor->setName (nameLabel.getText(), true);
}

void SelectedProcessorBarComp::updateLabel()
{
    nameLabel.setEnabled (selectedProcessorId != 0);
    // Setting the text without a notification keeps a refresh from coming back through
    // labelTextChanged as a new rename.
    nameLabel.setText (selectedProcessor != nullptr ? selectedProcessor->getName() : juce::String(),
                       juce::dontSendNotification);
}

void SelectedProcessorBarComp::resized()
{
    nameLabel.setBounds (getLocalBounds());
}
