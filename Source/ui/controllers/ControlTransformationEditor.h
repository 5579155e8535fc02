#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/LiquidButtonBar.h"
#include "control/ControllerTransformOptions.h"
#include "control/VnControl.h"

/** Edits one value transform: the input and output ranges (two-value sliders with editable end
    labels) and the flags Reverse, Toggle, Relative and Logarithmic Curve. Every user edit is
    written straight into the transform; there is no apply step and no change message.

    Showing a transform never writes to it: the sliders and buttons are set without
    notification, and only a user's move of a thumb, a typed end label or a click on a flag
    writes (a typed label without a number writes nothing and shows the value again). The
    transform is reached at every use, through the control it belongs to (bound with setControl)
    or through a weak reference to a transform given on its own (setTransform, the map editor's
    assignments); once that is gone the panel shows neutral values (0 to 1, flags off) and
    writes nothing.

    In MIDI mode the input range runs 0 to 127 in steps of 1 and its labels show whole numbers;
    otherwise it runs 0 to 1 with two decimals. The transform keeps the input range normalised
    either way. 600 x 200. Message thread only.
*/
class ControlTransformationEditor final : public juce::Component,
                                          private juce::Slider::Listener,
                                          private juce::Button::Listener,
                                          private juce::Label::Listener
{
public:
    ControlTransformationEditor();
    ~ControlTransformationEditor() override;

    /** Shows the control's own transform (null: none). The flags are enabled only for relative
        input mode 0 and shown by the control's style: a knob or fader has Reverse, Relative and
        Logarithmic Curve, a button Reverse and Toggle. */
    void setControl (VnControl* control);

    /** Shows a transform: the bound control's own one keeps the binding, any other is held by weak
        reference in its place. Null shows neutral values. */
    void setTransform (ControllerTransformOptions* transform);

    /** MIDI mode: the input range in 0 to 127. */
    void setMidiMode (bool midi);
    bool isMidiMode() const noexcept   { return midiMode; }

    /** The transform shown, reached now; null when none or gone. */
    ControllerTransformOptions* getTransform() const;

    juce::Slider& getInputSlider() noexcept    { return inputLimitSlider; }
    juce::Slider& getOutputSlider() noexcept   { return outputLimitSlider; }
    juce::ToggleButton& getReverseButton() noexcept    { return reverseButton; }
    juce::ToggleButton& getToggleButton() noexcept     { return toggleButton; }
    juce::ToggleButton& getRelativeButton() noexcept   { return relativeButton; }
    juce::ToggleButton& getCurveButton() noexcept      { return curveButton; }

    /** The editable end labels of the ranges. */
    juce::Label& getInputLowLabel() noexcept     { return labelInputLo; }
    juce::Label& getInputHighLabel() noexcept    { return labelInputHi; }
    juce::Label& getOutputLowLabel() noexcept    { return labelOutputLo; }
    juce::Label& getOutputHighLabel() noexcept   { return labelOutputHi; }

    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    void showTransform();
    void updateValueLabels();

    juce::WeakReference<VnControl> control;
    juce::WeakReference<ControllerTransformOptions> looseTransform;
    bool midiMode = false;

    juce::Slider inputLimitSlider { "inputLimitSlider" }, outputLimitSlider { "outputLimitSlider" };
    juce::Label inputLimitLabel { "inputLimitLabel", "Input Limit:" }, outputLimitLabel { "outputLimitLabel", "Output Limit:" };
    juce::ToggleButton reverseButton { "Reverse" }, toggleButton { "Toggle" }, relativeButton { "Relative" };
    juce::Label headLabel { "headLabel", "Transformation:" };
    juce::Label labelInputLo { "labelInputLo", "0.0" }, labelInputHi { "labelInputHi", "1.0" };
    juce::Label labelOutputLo { "labelOutputLo", "0.0" }, labelOutputHi { "labelOutputHi", "1.0" };
    juce::ToggleButton curveButton { "Logarithmic Curve" };
    LiquidButtonBar buttonBar;
    juce::Label inputHelpLabel, outputHelpLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTransformationEditor)
};
