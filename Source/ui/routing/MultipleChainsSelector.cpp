/*
 * Collects the settings for a batch of new chains. The sliders and the toggle hold their own
 * values, while presses on the input and output labels go through mouseDown to choose, which opens
 * a menu and stores a node id and channel. The results stay in this component until applyTo copies
 * them into a ChainSettings record.
 */
#include "ui/routing/MultipleChainsSelector.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"

MultipleChainsSelector::MultipleChainsSelector (DataModule* root)
    : dataModule (root)
{
    const auto setUpLabel = [this] (juce::Label& label, float height, bool bold)
    {
        label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        addAndMakeVisible (label);
    };

    setUpLabel (labelNumber, 15.0f, true);
    setUpLabel (labelPatch, 14.0f, true);
    labelPatch.setTooltip ("All other chains will get patched after the first");
    setUpLabel (labelFirstInput, 15.0f, false);
    setUpLabel (labelFirstOutput, 15.0f, false);
    setUpLabel (labelInput, 15.0f, true);
    setUpLabel (labelOutput, 15.0f, true);
    // The labels are not editable, so presses on them are picked up by listening to their mouse
    // events; the destructor takes the listener off again.
    labelInput.addMouseListener (this, false);
    labelOutput.addMouseListener (this, false);

    chainCountSlider.setComponentID ("chain-count-slider");
    // Whole steps from 1 to 999, so applyTo reads at least one chain.
    chainCountSlider.setRange (1.0, 999.0, 1.0);
    chainCountSlider.setSliderStyle (juce::Slider::IncDecButtons);
    chainCountSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
    chainCountSlider.addListener (this);
    // These bounds are fixed once; resized places the other controls but not this one.
    chainCountSlider.setBounds (7, 24, 144, 24);
    addAndMakeVisible (chainCountSlider);

    groupSlider.setTooltip ("Set the group number that you would like to time align to. All chains with the same group number will be aligned to be in time with the one with the longest latency");
    groupSlider.setRange (0.0, 100.0, 1.0);
    groupSlider.setSliderStyle (juce::Slider::IncDecButtons);
    groupSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
    groupSlider.addListener (this);
    addAndMakeVisible (groupSlider);

    timeAlignButton.setName ("buttonTimeAlign");
    timeAlignButton.setTooltip ("Time align this chain to other chains with the same group number");
    timeAlignButton.addListener (this);
    addAndMakeVisible (timeAlignButton);

    setSize (600, 400);
}

MultipleChainsSelector::~MultipleChainsSelector()
{
    labelInput.removeMouseListener (this);
    labelOutput.removeMouseListener (this);
}

void MultipleChainsSelector::mouseDown (const juce::MouseEvent& e)
{
    if (dataModule == nullptr)
        return;

    // Presses on this component's own background arrive here too and match neither label.
    if (e.eventComponent == &labelInput)
        choose (true);
    else if (e.eventComponent == &labelOutput)
        choose (false);
}

void MultipleChainsSelector::choose (bool input)
{
    auto* core = dataModule->getAudioCore();

    if (core == nullptr)
        return;

    auto& router = core->getRouter();
    juce::PopupMenu menu;
    AudioEngine::RoutingMenus (router).addInputSourceMenuItems (menu, 0, -1, input, nullptr, true);

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (input ? &labelInput : &labelOutput));

    // A result of 0, JUCE's value for a dismissed menu, leaves the earlier choice and its label as
    // they were.
    if (result == 0)
        return;

    // References to the members of the chosen side, so both the reset and the decoding below write
    // straight into them.
    auto& node = input ? firstInputNode : firstOutputNode;
    auto& channel = input ? firstInputChannel : firstOutputChannel;
    auto& label = input ? labelInput : labelOutput;

    // A negative result clears the side to node 0 and channel -1, the values the members start
    // with.
    if (result < 0)
    {
        node = 0;
        channel = -1;
        label.setText ("Not Selected", juce::dontSendNotification);
        return;
    }

    // Decoding has to come first, because the label text is looked up from channel.
    AudioEngine::RoutingMenus (router).decodeMenuId (node, channel, result);
    label.setText (input ? core->getInputChannelName (channel) : core->getOutputChannelName (channel), juce::dontSendNotification);
}

// Node and channel are written even if nothing was chosen, in which case the record receives node
// 0 and channel -1.
void MultipleChainsSelector::applyTo (ChainSettings& settings) const
{
    settings.firstInputNodeId = firstInputNode;
    settings.firstInputChannel = firstInputChannel;
    settings.firstOutputNodeId = firstOutputNode;
    settings.firstOutputChannel = firstOutputChannel;
    settings.numberOfChains = juce::roundToInt (chainCountSlider.getValue());
    settings.adcGroup = (int) groupSlider.getValue();

    // With the toggle off, the record keeps the delay mode it came with, although the group number
    // above is written either way.
    if (timeAlignButton.getToggleState())
        settings.delayMode = ProcessorChain::timeAlignGroup;
}

void MultipleChainsSelector::paint (juce::Graphics& g)
{
    // The darker band covers y 65 to 125, behind the patch labels that resized places from 62 to
    // 124.
    g.fillAll (juce::Colour (0xff494949));
    g.setColour (juce::Colour (0xff404040));
    g.fillRect (0, 65, getWidth(), 60);
}

void MultipleChainsSelector::resized()
{
    // At the initial width of 600, half is 300 and right is 305, which leaves a gap of 5 pixels
    // between the columns.
    const auto half = proportionOfWidth (0.5006f);
    const auto right = proportionOfWidth (0.5085f);

    labelNumber.setBounds (0, 0, half, 24);
    timeAlignButton.setBounds (right, 0, half, 24);
    groupSlider.setBounds (right + 6, 24, 144, 24);
    labelPatch.setBounds (0, 62, proportionOfWidth (1.0f), 24);
    labelFirstInput.setBounds (0, 83, half, 15);
    labelFirstOutput.setBounds (right, 83, half, 15);
    labelInput.setBounds (0, 99, half, 25);
    labelOutput.setBounds (right, 99, half, 25);
}
