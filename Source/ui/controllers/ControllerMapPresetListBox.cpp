/*
 * Lays out a heading, a list driven by a model from outside and a button bar at a fixed size; the
 * model may be borrowed or handed over for the panel to own.
 */
#include "ui/controllers/ControllerMapPresetListBox.h"

ControllerMapPresetListBox::ControllerMapPresetListBox (juce::ListBoxModel& presetModel, const juce::String& id)
    : controllableId (id)
{
    headLabel.setComponentID ("headLabel");
    headLabel.setText (juce::translate ("Map Presets:"), juce::dontSendNotification);
    headLabel.setFont (juce::Font (17.0f, juce::Font::plain));
    headLabel.setJustificationType (juce::Justification::centredLeft);
    headLabel.setEditable (false, false, false);
    addAndMakeVisible (headLabel);
    headLabel.setBounds (0, 3, 150, 24);

    listBox.setComponentID ("listBox");
    listBox.setModel (&presetModel);
    addAndMakeVisible (listBox);

    buttonBar.setComponentID ("buttonBar");
    addAndMakeVisible (buttonBar);

    setSize (300, 350);
    listBox.updateContent();
}

ControllerMapPresetListBox::ControllerMapPresetListBox (std::unique_ptr<juce::ListBoxModel> model, const juce::String& id)
    : ControllerMapPresetListBox (*model, id)
{
    // Moved only after the delegated constructor has used the reference; the object stays where it
    // is, so the list's pointer holds.
    ownedModel = std::move (model);
}

ControllerMapPresetListBox::~ControllerMapPresetListBox()
{
    // Detaches the list while the model still exists.
    listBox.setModel (nullptr);
}

void ControllerMapPresetListBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (69, 69, 69));
}

void ControllerMapPresetListBox::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 300 x 350 the list covers y 28 to 315 and the bar starts at 318; jmax keeps the height
    // from going negative in a very low panel.
    listBox.setBounds (2, 28, w - 4, juce::jmax (0, h - 63));
    buttonBar.setBounds (2, h - 32, w - 4, 32);
}
