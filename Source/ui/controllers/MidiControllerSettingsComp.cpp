#include "ui/controllers/MidiControllerSettingsComp.h"

#include "control/MidiController.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDeviceList.h"
#include "control/MidiOutputDeviceList.h"
#include "model/DataModule.h"

MidiControllerSettingsComp::MidiControllerSettingsComp (DataModule* dataModule, Callback onOk, int mode)
    : callback (std::move (onOk))
{
    nameEditor.setComponentID ("controllerName");
    nameEditor.setMultiLine (false);
    nameEditor.setText (juce::translate ("New Midi Controller"), juce::dontSendNotification);
    addAndMakeVisible (nameEditor);

    for (auto* caption : { &nameLabel, &inputLabel, &outputLabel })
    {
        caption->setText (juce::translate (caption->getText()), juce::dontSendNotification);
        caption->setFont (juce::Font (15.0f, juce::Font::plain));
        caption->setJustificationType (juce::Justification::centredLeft);
        caption->setEditable (false, false, false);
        addAndMakeVisible (caption);
    }

    for (auto* box : { &inputBox, &outputBox })
    {
        box->setComponentID (box->getName());
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        box->addListener (this);
        addAndMakeVisible (box);
    }

    if (auto* midi = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr)
    {
        midi->getInputDeviceList().fillComboBox (inputBox, true);
        midi->getOutputDeviceList().fillComboBox (outputBox, true);
    }

    okButtons.setComponentID ("okButtons");
    addAndMakeVisible (okButtons);

    saveButton.setComponentID ("saveButton");
    saveButton.setButtonText (juce::translate ("Save To File"));
    saveButton.setTooltip (juce::translate ("Save the hardware setup to a file so you can use it again in other projects"));
    saveButton.addListener (this);
    addChildComponent (saveButton);
    saveButton.setVisible (mode != newController);

    setSize (400, 300);
}

MidiControllerSettingsComp::~MidiControllerSettingsComp()
{
    saveButton.removeListener (this);
    inputBox.removeListener (this);
    outputBox.removeListener (this);
}

void MidiControllerSettingsComp::launchNewControllerDialog (DataModule* dataModule, Callback onOk)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new MidiControllerSettingsComp (dataModule, std::move (onOk), newController));
    options.dialogTitle = juce::translate ("New Midi Controller");
    options.dialogBackgroundColour = juce::Colour (0xff2d2a2a);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

void MidiControllerSettingsComp::setValues (const juce::String& name, int inputDeviceId, int outputDeviceId, MidiController* boundController)
{
    nameEditor.setText (name, juce::dontSendNotification);
    inputBox.setSelectedId (inputDeviceId, juce::dontSendNotification);
    outputBox.setSelectedId (outputDeviceId, juce::dontSendNotification);
    settings.input = inputDeviceId;
    settings.output = outputDeviceId;
    controller = boundController;
}

//==============================================================================
void MidiControllerSettingsComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &inputBox)
        settings.input = inputBox.getSelectedId();
    else if (box == &outputBox)
        settings.output = outputBox.getSelectedId();
}

void MidiControllerSettingsComp::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        if (auto* bound = controller.get())
            bound->saveToFile();
}

void MidiControllerSettingsComp::okClicked()
{
    settings.name = nameEditor.getText();

    if (callback != nullptr)
        callback (settings);

    if (auto* bound = dynamic_cast<MidiController*> (controller.get()))
    {
        bound->setName (nameEditor.getText());
        bound->setInputDevice (inputBox.getSelectedId());
        bound->setOutputDevice (outputBox.getSelectedId());
    }
}

//==============================================================================
void MidiControllerSettingsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
}

void MidiControllerSettingsComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    nameEditor.setBounds (10, 32, w - 20, 24);
    nameLabel.setBounds (2, 8, w - 4, 24);
    inputBox.setBounds (10, 80, w - 20, 24);
    outputBox.setBounds (10, 128, w - 20, 24);
    inputLabel.setBounds (2, 56, w - 4, 24);
    outputLabel.setBounds (2, 104, w - 4, 24);
    okButtons.setBounds (w - 230, h - 45, 225, 38);
    saveButton.setBounds (10, 168, 150, 24);
}
