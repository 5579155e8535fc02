/*
 * Edits a transform's input range, output range and four flags. The transform comes from a weakly
 * held control or, through setTransform, from a loose one without a control, and getTransform
 * picks the source for reading and writing. showTransform copies the values to the widgets
 * silently, while the slider and button callbacks write them back. Typed limits are sent through
 * the sliders and so take the same path. The input slider's maximum, 1 or 127, doubles as the
 * scale between its thumbs and the fractions in the transform.
 */
#include "ui/controllers/ControlTransformationEditor.h"

#include "services/TypedNumber.h"

#include <cmath>

namespace
{
    void setUpTransformEditorCaption (juce::Label& label, float height)
    {
        label.setFont (juce::Font (height, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }
}

ControlTransformationEditor::ControlTransformationEditor()
{
    const auto setUpRange = [this] (juce::Slider& slider, const char* tooltip)
    {
        slider.setComponentID (slider.getName());
        slider.setTooltip (juce::translate (tooltip));
        slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        // An interval of 0 lets the thumbs move without steps. The range comes before the thumb
        // positions, which are clamped to it.
        slider.setRange (0.0, 1.0, 0.0);
        slider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
        slider.addListener (this);
        addAndMakeVisible (slider);
    };

    setUpRange (inputLimitSlider, "Limit the control's input range");
    setUpRange (outputLimitSlider, "Limit the output range of the control");
    outputLimitSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff42c86e));

    for (auto* caption : { &inputLimitLabel, &outputLimitLabel })
    {
        // The text the label was constructed with is the key for its translation.
        caption->setText (juce::translate (caption->getText()), juce::dontSendNotification);
        setUpTransformEditorCaption (*caption, 15.0f);
        addAndMakeVisible (caption);
    }

    const struct { juce::ToggleButton* button; const char* name; const char* tooltip; } flagButtons[] = {
        { &reverseButton,  "reverseButton",  "Invert the input value of the controller" },
        { &toggleButton,   "toggleButton",   "Toggle the controlled value each time the control is triggered" },
        { &relativeButton, "relativeButton", "Uses the relative change of value not absolute value. This will add and subtract to the controlled parameter" },
        { &curveButton,    "curveButton",    "Applies a \"curve\" to knobs and faders, to make them respond better to dB and frequency values." }
    };

    buttonBar.setName ("buttonBar");
    buttonBar.setComponentID ("buttonBar");
    addAndMakeVisible (buttonBar);

    for (const auto& flag : flagButtons)
    {
        flag.button->setButtonText (juce::translate (flag.button->getButtonText()));
        flag.button->setName (flag.name);
        flag.button->setComponentID (flag.name);
        flag.button->setTooltip (juce::translate (flag.tooltip));
        flag.button->addListener (this);
        // The flags are children of the bar and not of this component, whose resized places the
        // bar alone.
        buttonBar.addAndMakeVisible (flag.button);
    }

    headLabel.setText (juce::translate (headLabel.getText()), juce::dontSendNotification);
    setUpTransformEditorCaption (headLabel, 18.0f);
    addAndMakeVisible (headLabel);
    headLabel.setBounds (2, 0, 150, 24);

    for (auto* label : { &labelInputLo, &labelInputHi, &labelOutputLo, &labelOutputHi })
    {
        label->setComponentID (label->getName());
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        // One click or two start editing, and the final false keeps the typed text when the field
        // loses focus.
        label->setEditable (true, true, false);
        label->addListener (this);
        addAndMakeVisible (label);
    }

    // The two low labels stay at the left edge at any width; the high ones follow the right edge
    // and are placed in resized.
    labelInputLo.setBounds (4, 90, 42, 40);
    labelOutputLo.setBounds (4, 154, 42, 40);

    inputHelpLabel.setText (juce::translate ("The input limit specifies the used range of the control"), juce::dontSendNotification);
    outputHelpLabel.setText (juce::translate ("The output limit specifies the range of the controlled parameter "), juce::dontSendNotification);

    for (auto* help : { &inputHelpLabel, &outputHelpLabel })
    {
        help->setFont (juce::Font (12.0f, juce::Font::plain));
        help->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (help);
    }

    updateValueLabels();
    setSize (600, 200);
}

ControlTransformationEditor::~ControlTransformationEditor() = default;

//==============================================================================
ControllerTransformOptions* ControlTransformationEditor::getTransform() const
{
    // Fetched anew on each call, so no pointer into a deleted control is kept. Once the control is
    // gone the loose transform answers, which setControl has set to null, so callers must check
    // the result.
    if (auto* shownControl = control.get())
        return &shownControl->getTransform();

    return looseTransform.get();
}

void ControlTransformationEditor::setControl (VnControl* newControl)
{
    // The two sources exclude each other: a control drops the loose transform here, as a loose
    // transform drops the control in setTransform.
    control = newControl;
    looseTransform = nullptr;

    if (newControl != nullptr)
    {
        // The flags can be used only in input mode 0. showTransform disables them but does not
        // enable them, so this is where they come back after a control in another mode.
        const auto absolute = newControl->getTransform().getRelativeInputMode() == 0;

        for (auto* flag : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
            flag->setEnabled (absolute);

        // Toggle is offered for buttons, relative and curve for knobs and faders. A style outside
        // these leaves the visible flags as they were.
        switch (newControl->getControlStyle())
        {
            case VnControl::knob:
            case VnControl::fader:
                reverseButton.setVisible (true);
                toggleButton.setVisible (false);
                relativeButton.setVisible (true);
                curveButton.setVisible (true);
                break;

            case VnControl::button:
                reverseButton.setVisible (true);
                toggleButton.setVisible (true);
                relativeButton.setVisible (false);
                curveButton.setVisible (false);
                break;

            default:
                break;
        }

        // Showing or hiding a child does not lay out its parent, and the bar's size has not
        // changed, so its layout is run by hand.
        buttonBar.resized();
    }

    showTransform();
}

void ControlTransformationEditor::setTransform (ControllerTransformOptions* transform)
{
    auto* shownControl = control.get();

    // The bound control's own transform only needs showing again, and the control stays bound. A
    // different one, null included, takes over as the loose transform.
    if (shownControl == nullptr || transform != &shownControl->getTransform())
    {
        control = nullptr;
        looseTransform = transform;
    }

    showTransform();
}

void ControlTransformationEditor::setMidiMode (bool midi)
{
    midiMode = midi;

    // The thumbs keep what they showed, in the new scale, without writing to the transform.
    const auto oldMaximum = inputLimitSlider.getMaximum();
    // The fractions must be read before setRange changes the scale. A thumb at 0.25 becomes 0.25 *
    // 127 = 31.75, which the interval of 1 rounds to 32.
    const auto low = inputLimitSlider.getMinValue() / oldMaximum;
    const auto high = inputLimitSlider.getMaxValue() / oldMaximum;

    if (midi)
        inputLimitSlider.setRange (0.0, 127.0, 1.0);
    else
        inputLimitSlider.setRange (0.0, 1.0, 0.0);

    const auto newMaximum = inputLimitSlider.getMaximum();
    inputLimitSlider.setMinAndMaxValues (low * newMaximum, high * newMaximum, juce::dontSendNotification);
    // With a transform present this places the thumbs again from its stored fractions. It also
    // rewrites the labels, whose format depends on midiMode.
    showTransform();
}

//==============================================================================
void ControlTransformationEditor::showTransform()
{
    const auto inputScale = inputLimitSlider.getMaximum();

    if (auto* transform = getTransform())
    {
        // Repeated here because setTransform and buttonClicked arrive without passing through
        // setControl, and the mode may have changed since.
        if (transform->getRelativeInputMode() != 0)
            for (auto* flag : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
                flag->setEnabled (false);

        // Silent on purpose: a notification would make sliderValueChanged write the rounded thumb
        // back. In MIDI mode 0.25 is shown as 32 and would return as 32 / 127, about 0.252, just
        // by being displayed.
        inputLimitSlider.setMinAndMaxValues (transform->getMinInputValue() * inputScale,
                                             transform->getMaxInputValue() * inputScale, juce::dontSendNotification);
        outputLimitSlider.setMinAndMaxValues (transform->getMinOutputValue(), transform->getMaxOutputValue(), juce::dontSendNotification);
        toggleButton.setToggleState (transform->isToggle(), juce::dontSendNotification);
        relativeButton.setToggleState (transform->isRelative(), juce::dontSendNotification);
        reverseButton.setToggleState (transform->isReversed(), juce::dontSendNotification);
        curveButton.setToggleState (transform->isExpCurve(), juce::dontSendNotification);
    }
    else
    {
        // Nothing is bound: both ranges open fully and the flags are cleared, so no values of an
        // earlier transform stay on show.
        inputLimitSlider.setMinAndMaxValues (0.0, inputScale, juce::dontSendNotification);
        outputLimitSlider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);

        for (auto* flag : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
            flag->setToggleState (false, juce::dontSendNotification);
    }

    updateValueLabels();
}

void ControlTransformationEditor::updateValueLabels()
{
    const auto inputText = [this] (double value)
    {
        // MIDI input limits read as whole numbers such as 64, others with two decimals such as
        // 0.50. The output labels keep two decimals in both modes, as the output slider stays at 0
        // to 1.
        return midiMode ? juce::String (juce::roundToInt (value)) : juce::String (value, 2);
    };

    // Set without notification, or labelTextChanged would take the rounded text for typed input
    // and move a thumb from 0.333 to 0.33.
    labelInputLo.setText (inputText (inputLimitSlider.getMinValue()), juce::dontSendNotification);
    labelInputHi.setText (inputText (inputLimitSlider.getMaxValue()), juce::dontSendNotification);
    labelOutputLo.setText (juce::String (outputLimitSlider.getMinValue(), 2), juce::dontSendNotification);
    labelOutputHi.setText (juce::String (outputLimitSlider.getMaxValue(), 2), juce::dontSendNotification);
}

//==============================================================================
void ControlTransformationEditor::sliderValueChanged (juce::Slider* slider)
{
    // Without a transform the thumbs still move and the labels follow them, but nothing is
    // written.
    if (auto* transform = getTransform())
    {
        if (slider == &inputLimitSlider)
        {
            // Turns thumb positions back into fractions: 127 is written as 1 in MIDI mode. Both
            // limits are written each time, since the callback does not say which thumb moved.
            const auto scale = inputLimitSlider.getMaximum();
            transform->setMaxInputValue ((float) (inputLimitSlider.getMaxValue() / scale));
            transform->setMinInputValue ((float) (inputLimitSlider.getMinValue() / scale));
        }
        else if (slider == &outputLimitSlider)
        {
            transform->setMaxOutputValue ((float) outputLimitSlider.getMaxValue());
            transform->setMinOutputValue ((float) outputLimitSlider.getMinValue());
        }
    }

    updateValueLabels();
}

void ControlTransformationEditor::buttonClicked (juce::Button* button)
{
    if (auto* transform = getTransform())
    {
        // A juce::ToggleButton has already flipped when its listeners are called, so this is the
        // new state.
        const auto on = button->getToggleState();

        if (button == &reverseButton)        transform->setReverse (on);
        else if (button == &toggleButton)    transform->setToggle (on);
        else if (button == &relativeButton)  transform->setRelative (on);
        else if (button == &curveButton)     transform->setExpCurve (on);
    }

    // Also without a transform: a flag that wrote nothing does not stay ticked.
    showTransform();
}

void ControlTransformationEditor::labelTextChanged (juce::Label* label)
{
    // Text without a number ("abc", nothing) moves no thumb: the range stays as it is.
    if (const auto typed = readTypedNumber (label->getText()))
    {
        // The number is in the units of its slider, so half the input range is about 64 in MIDI
        // mode and 0.5 otherwise. An input maximum typed as 200 stops at 127 there. The
        // synchronous notification runs sliderValueChanged within the call, so the transform is
        // written before the labels are renewed below.
        const auto value = *typed;

        // The thumbs do not push each other: a minimum above the maximum stops at the maximum.
        if (label == &labelInputLo)        inputLimitSlider.setMinValue (value, juce::sendNotificationSync, false);
        else if (label == &labelInputHi)   inputLimitSlider.setMaxValue (value, juce::sendNotificationSync, false);
        else if (label == &labelOutputLo)  outputLimitSlider.setMinValue (value, juce::sendNotificationSync, false);
        else if (label == &labelOutputHi)  outputLimitSlider.setMaxValue (value, juce::sendNotificationSync, false);
    }

    // A text that moved no thumb (the same value, a clamped one, no number) shows the value again.
    updateValueLabels();
}

//==============================================================================
void ControlTransformationEditor::resized()
{
    // Rows have fixed heights, and only the width is shared out. At 600 the sliders run from 54 to
    // 546 and the high labels from 554 to 596, which leaves the same gap of 8 as beside the low
    // labels (4 + 42 = 46). The flag bar gets 600 * 0.7967, rounded to 478.
    const auto w = getWidth();
    inputLimitSlider.setBounds (54, 90, w - 108, 40);
    outputLimitSlider.setBounds (54, 154, w - 108, 40);
    inputLimitLabel.setBounds (4, 66, 150, 24);
    outputLimitLabel.setBounds (4, 130, 150, 24);
    labelInputHi.setBounds (w - 46, 90, 42, 40);
    labelOutputHi.setBounds (w - 46, 154, 42, 40);
    buttonBar.setBounds (2, 24, juce::roundToInt (w * 0.7967f), 32);
    inputHelpLabel.setBounds (w - 368, 66, 362, 24);
    outputHelpLabel.setBounds (w - 368, 130, 362, 24);
}
