/*
 * Edits the delay settings of one chain: radio buttons choose the mode, sliders set the group and
 * the manual time, and a further button asks the chain to update its latency. The constructor
 * builds the controls and copies the chain's settings into them without notifications; after that,
 * clicks and slider moves are written straight to the chain. The handlers fetch the chain through
 * getChain each time, so once it is gone the controls remain but change nothing.
 */
#include "ui/routing/DelayCompSelector.h"

#include "engine/ProcessorChain.h"

DelayCompSelector::DelayCompSelector (ProcessorChain* c)
    : chain (c)
{
    label.setFont (juce::Font (16.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);

    const auto setUpToggle = [this] (juce::ToggleButton& button, const char* name, const char* tooltip, juce::Rectangle<int> bounds)
    {
        button.setName (name);
        button.setTooltip (tooltip);
        // A radio group works among children of the same parent, so id 1 does not tie these
        // buttons to those of other components.
        button.setRadioGroupId (1);
        button.addListener (this);
        button.setBounds (bounds);
        addAndMakeVisible (button);
    };

    setUpToggle (noDelayButton, "buttonNoDelay", "Turn off the output delay", { 0, 22, 150, 24 });
    setUpToggle (timeAlignButton, "buttonTimeAlign", "Time align this chain to other chains with the same group number", { 0, 46, 152, 24 });
    setUpToggle (manualDelayButton, "buttonManualDelay", "Select to use a custom delay time in milliseconds", { 0, 94, 150, 24 });

    const auto setUpSlider = [this] (juce::Slider& slider, const char* tooltip, double maximum, double step, juce::Rectangle<int> bounds)
    {
        slider.setTooltip (tooltip);
        slider.setRange (0.0, maximum, step);
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
        slider.addListener (this);
        slider.setBounds (bounds);
        addAndMakeVisible (slider);
    };

    // Each slider sits directly under its button: 46 + 24 = 70 here and 94 + 24 = 118 for the
    // manual delay.
    setUpSlider (groupSlider, "Set the group number that you would like to time align to. All chains with the same group number will be aligned to be in time with the one with the longest latency",
                 100.0, 1.0, { 24, 70, 104, 24 });
    setUpSlider (manualDelaySlider, "Set a custom delay in milliseconds", 1000.0, 0.1, { 24, 118, 104, 24 });

    refreshButton.setName ("buttonRefresh");
    refreshButton.setTooltip ("If the plugins change their delay without telling Velunor, You can manually ask for the new delay settings with this button");
    refreshButton.addListener (this);
    refreshButton.setBounds (0, 149, 150, 23);
    addAndMakeVisible (refreshButton);

    // Stays on when there is no chain or its mode is neither case below; otherwise the radio group
    // turns it off as the other button goes on.
    noDelayButton.setToggleState (true, juce::dontSendNotification);

    if (auto* held = getChain())
    {
        switch (held->getDelayMode())
        {
            case ProcessorChain::timeAlignGroup: timeAlignButton.setToggleState (true, juce::dontSendNotification); break;
            case ProcessorChain::manualDelay:    manualDelayButton.setToggleState (true, juce::dontSendNotification); break;
            default: break;
        }

        // The sliders snap to their steps, so a stored 12.34 ms shows as 12.3; without a
        // notification the rounded value is not written back.
        groupSlider.setValue (held->getAdcGroup(), juce::dontSendNotification);
        manualDelaySlider.setValue (held->getManualDelayMs(), juce::dontSendNotification);
    }

    // The lowest control ends at 149 + 23 = 172, within the height of 175. The size change also
    // calls resized, which places the label.
    setSize (155, 175);
}

DelayCompSelector::~DelayCompSelector() = default;

ProcessorChain* DelayCompSelector::getChain() const
{
    // The cast passes null through, so callers have a single result to test.
    return dynamic_cast<ProcessorChain*> (chain.get());
}

void DelayCompSelector::buttonClicked (juce::Button* button)
{
    auto* held = getChain();

    if (held == nullptr)
        return;

    // The mode is the clicked button's: the radio group reports the buttons it turns off too.
    if (button != &refreshButton && ! button->getToggleState())
        return;

    if (button == &noDelayButton)
        held->setDelayMode (ProcessorChain::noDelay);
    else if (button == &timeAlignButton)
        held->setDelayMode (ProcessorChain::timeAlignGroup);
    else if (button == &manualDelayButton)
        held->setDelayMode (ProcessorChain::manualDelay);
    else if (button == &refreshButton)
        held->updateLatency();
}

void DelayCompSelector::sliderValueChanged (juce::Slider* slider)
{
    auto* held = getChain();

    if (held == nullptr)
        return;

    // Rounding rather than cutting keeps a slider value such as 2.9999 in group 3.
    if (slider == &groupSlider)
        held->setAdcGroup (juce::roundToInt (groupSlider.getValue()));
    else if (slider == &manualDelaySlider)
        held->setManualDelayMs ((float) manualDelaySlider.getValue());
}

void DelayCompSelector::resized()
{
    // Only the label follows the width; the other controls keep the bounds set in the constructor.
    label.setBounds (0, 0, getWidth(), 24);
}
