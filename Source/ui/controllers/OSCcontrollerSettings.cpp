#include "ui/controllers/OSCcontrollerSettings.h"

#include "control/OSCcontroller.h"

OSCcontrollerSettings::OSCcontrollerSettings (DataModule*, int mode, Callback onOk)
    : callback (std::move (onOk))
{
    const struct { juce::TextEditor* editor; const char* text; } editors[] = {
        { &nameEditor,       "New OSC Controller" },
        { &ipEditor,         "" },
        { &inputPortEditor,  "8000" },
        { &outputPortEditor, "8001" }
    };

    for (const auto& e : editors)
    {
        e.editor->setComponentID (e.editor->getName());
        e.editor->setMultiLine (false);
        e.editor->setText (e.editor == &nameEditor ? juce::translate (e.text) : juce::String (e.text), juce::dontSendNotification);
        addAndMakeVisible (e.editor);
    }

    for (auto* caption : { &nameLabel, &ipLabel, &inputPortLabel, &outputPortLabel })
    {
        caption->setText (juce::translate (caption->getText()), juce::dontSendNotification);
        caption->setFont (juce::Font (15.0f, juce::Font::plain));
        caption->setJustificationType (juce::Justification::centredLeft);
        caption->setEditable (false, false, false);
        addAndMakeVisible (caption);
    }

    okButtons.setComponentID ("okButtons");
    addAndMakeVisible (okButtons);

    saveButton.setComponentID ("saveButton");
    saveButton.setButtonText (juce::translate ("Save To File"));
    saveButton.setTooltip (juce::translate ("Save the hardware setup to a file so you can use it again in other projects"));
    saveButton.addListener (this);
    addChildComponent (saveButton);
    saveButton.setVisible (mode != newController);

    setSize (400, 260);
}

OSCcontrollerSettings::~OSCcontrollerSettings()
{
    saveButton.removeListener (this);
}

void OSCcontrollerSettings::launchNewControllerDialog (DataModule* dataModule, Callback onOk)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new OSCcontrollerSettings (dataModule, newController, std::move (onOk)));
    options.dialogTitle = juce::translate ("New OSC Controller");
    options.dialogBackgroundColour = juce::Colour (0xff2d2a2a);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

void OSCcontrollerSettings::setValues (const juce::String& name, const juce::String& hostIp, int inputPort, int outputPort,
                                       OSCcontroller* boundController)
{
    nameEditor.setText (name, juce::dontSendNotification);
    ipEditor.setText (hostIp, juce::dontSendNotification);
    inputPortEditor.setText (juce::String (inputPort), juce::dontSendNotification);
    outputPortEditor.setText (juce::String (outputPort), juce::dontSendNotification);
    controller = boundController;
}

void OSCcontrollerSettings::applyTo (OSCcontroller* target) const
{
    if (target == nullptr)
        return;

    target->setName (nameEditor.getText());
    target->setHostIp (ipEditor.getText().trim());
    target->setInputPort (inputPortEditor.getText().trim().getIntValue());
    target->setOutputPort (outputPortEditor.getText().trim().getIntValue());
}

//==============================================================================
void OSCcontrollerSettings::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        if (auto* bound = controller.get())
            bound->saveToFile();
}

void OSCcontrollerSettings::okClicked()
{
    if (auto* bound = dynamic_cast<OSCcontroller*> (controller.get()))
        applyTo (bound);
    else if (controller == nullptr && callback != nullptr)
        callback (*this);
}

//==============================================================================
void OSCcontrollerSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
}

void OSCcontrollerSettings::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    nameEditor.setBounds (10, 30, w - 20, 24);
    nameLabel.setBounds (2, 6, w - 4, 24);
    okButtons.setBounds (w - 230, h - 47, 225, 38);
    saveButton.setBounds (8, h - 91, 150, 24);
    ipLabel.setBounds (2, 61, w - 4, 24);
    ipEditor.setBounds (10, 87, w - 20, 24);
    inputPortLabel.setBounds (2, 117, 120, 24);
    inputPortEditor.setBounds (10, 141, w - 290, 24);
    outputPortLabel.setBounds (128, 117, 120, 24);
    outputPortEditor.setBounds (135, 141, w - 290, 24);
}
