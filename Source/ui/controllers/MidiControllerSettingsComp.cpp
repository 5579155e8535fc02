/*
 * Shows a form for a MIDI controller's name, input device and output device, and passes on what
 * was entered when OK is clicked. Device choices are copied into the settings record by the combo
 * box callback, while the name is read from its editor only at OK. OK first hands the record to
 * the callback, if one was given, and then writes the values into the bound controller, if there
 * is one.
 */
#include "ui/controllers/MidiControllerSettingsComp.h"

#include "control/MidiController.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDeviceList.h"
#include "control/MidiOutputDeviceList.h"
#include "model/DataModule.h"

MidiControllerSettingsComp::MidiControllerSettingsComp (DataModule* dataModule, Callback onOk, int dialogMode)
    : ControllerSettingsPanel (dialogMode),
      callback (std::move (onOk))
{
    nameEditor.setComponentID ("controllerName");
    nameEditor.setMultiLine (false);
    nameEditor.setText (juce::translate ("New Midi Controller"), juce::dontSendNotification);
    addAndMakeVisible (nameEditor);

    for (auto* caption : { &nameLabel, &inputLabel, &outputLabel })
    {
        styleCaption (*caption);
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

    // Without a model or its MIDI handler the boxes stay empty, and opening one shows the "(no
    // choices)" text set above.
    if (auto* midi = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr)
    {
        midi->getInputDeviceList().fillComboBox (inputBox, true);
        midi->getOutputDeviceList().fillComboBox (outputBox, true);
    }

    setSize (400, 300);
}

MidiControllerSettingsComp::~MidiControllerSettingsComp()
{
    inputBox.removeListener (this);
    outputBox.removeListener (this);
}

void MidiControllerSettingsComp::launchNewControllerDialog (DataModule* dataModule, Callback onOk)
{
    launchDialog (std::make_unique<MidiControllerSettingsComp> (dataModule, std::move (onOk), newController), "New Midi Controller");
}

void MidiControllerSettingsComp::setValues (const juce::String& name, int inputDeviceId, int outputDeviceId, MidiController* boundController)
{
    nameEditor.setText (name, juce::dontSendNotification);
    // With an asynchronous notification comboBoxChanged runs later from the message loop, so the
    // settings record still holds the earlier ids when setValues returns.
    inputBox.setSelectedId (inputDeviceId, juce::sendNotificationAsync);
    outputBox.setSelectedId (outputDeviceId, juce::sendNotificationAsync);
    bindController (boundController);
}

//==============================================================================
void MidiControllerSettingsComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &inputBox)
        settings.input = inputBox.getSelectedId();
    else if (box == &outputBox)
        settings.output = outputBox.getSelectedId();
}

void MidiControllerSettingsComp::okClicked()
{
    settings.name = nameEditor.getText();

    if (callback != nullptr)
        callback (settings);

    // The cast gives null when nothing is bound, which skips the writes. The device ids are read
    // from the boxes, not from the record, so they do not depend on a notification that is still
    // pending.
    if (auto* bound = dynamic_cast<MidiController*> (getBoundController()))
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
    // Captions and fields alternate in rows of 24 pixels, each starting where the one above ends:
    // 8, 32, 56, 80, 104, 128.
    nameEditor.setBounds (10, 32, w - 20, 24);
    nameLabel.setBounds (2, 8, w - 4, 24);
    inputBox.setBounds (10, 80, w - 20, 24);
    outputBox.setBounds (10, 128, w - 20, 24);
    inputLabel.setBounds (2, 56, w - 4, 24);
    outputLabel.setBounds (2, 104, w - 4, 24);
    layOutButtons ({ w - 230, h - 45, 225, 38 }, { 10, 168, 150, 24 });
}
