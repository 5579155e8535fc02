/*
 * Ties an input page to one control: setControl moves the change subscription to the new control
 * and then has the derived page read it, and each later change message leads to the same
 * updateFromControl call.
 */
#include "ui/controllers/ControllerInputEditor.h"

ControllerInputEditor::ControllerInputEditor() = default;

ControllerInputEditor::~ControllerInputEditor() = default;

void ControllerInputEditor::setControl (VnControl* newControl)
{
    // Dropping the old subscription first means that binding null leaves the page listening to
    // nothing.
    controlEvents.reset();
    control = newControl;

    if (newControl != nullptr)
        controlEvents.emplace (*newControl, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    updateFromControl();
}

void ControllerInputEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateFromControl();
}

void ControllerInputEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText ("ControllerInputEditor", getLocalBounds(), juce::Justification::centred, true);
}
