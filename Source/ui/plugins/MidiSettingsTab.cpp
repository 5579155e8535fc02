/*
 * Builds the row the MIDI tabs share and sends every change of the shown block through one path.
 * setProcessor only finds a processor's block and hands it to setMidiProperties, which calls the
 * blockChanging hook, swaps the weak reference and then calls refresh. The constructor sets no
 * block and does not refresh, so a tab has nothing to show until one of those two is called.
 * showEnabled ties the power button's state to the tab's height.
 */
#include "ui/plugins/MidiSettingsTab.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "model/ProcessorMidiProperties.h"
#include "model/VnProcessorBase.h"

MidiSettingsTab::MidiSettingsTab (const juce::String& powerName, const juce::String& powerText, const juce::String& powerTooltip,
                                  const juce::String& titleName, const juce::String& titleText, const juce::String& titleTooltip)
    : powerButton (powerName, powerTooltip)
{
    // The icon alone (the button would draw a text over it); the title names it ("MIDI Filter").
    powerButton.setName (powerName);
    powerButton.setTitle (powerText);

    if (auto power = createEmbeddedDrawable ("PowerSymbol_svg"))
        powerButton.setImages (power.get(), nullptr, nullptr);

    powerButton.setBackgroundOnColour (juce::Colour (0xff99eb3f));
    powerButton.setBounds (4, 1, 25, 25);
    powerButton.addListener (this);
    addAndMakeVisible (powerButton);

    setUpLabel (titleLabel, titleName, titleText, 15.0f, juce::Colours::white, titleTooltip);
    titleLabel.setBounds (28, 1, 150, 25);
    addAndMakeVisible (titleLabel);

    setSize (233, expandedHeight);
}

MidiSettingsTab::~MidiSettingsTab() = default;

void MidiSettingsTab::setMidiProperties (ProcessorMidiProperties* newBlock)
{
    // The hook runs only for a different block, before the swap, so a subclass can still reach the
    // old one. Passing the same block again skips it but still refreshes. A block that has gone
    // reads as null here.
    if (newBlock != shownBlock.get())
        blockChanging();

    shownBlock = newBlock;
    refresh();
}

void MidiSettingsTab::setProcessor (VnProcessorBase* processor)
{
    setMidiProperties (processor != nullptr ? &processor->getMidiProperties() : nullptr);
}

ProcessorMidiProperties* MidiSettingsTab::getMidiProperties() const noexcept
{
    return shownBlock.get();
}

void MidiSettingsTab::setExpanded (bool shouldBeExpanded)
{
    setSize (getWidth(), shouldBeExpanded ? expandedHeight : collapsedHeight);
}

void MidiSettingsTab::showEnabled (bool enabled)
{
    setExpanded (enabled);
    // Set without a notification, so that showing the model's state is not taken for a click by
    // the button's listeners.
    powerButton.setToggleState (enabled, juce::dontSendNotification);
}

void MidiSettingsTab::setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                                  juce::Colour textColour, const juce::String& tooltip)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setTooltip (tooltip);
    label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}

void MidiSettingsTab::addTextButton (juce::Component& parent, juce::TextButton& button, const char* name, const char* text,
                                     const char* tooltip, juce::Button::Listener& listener)
{
    button.setName (name);
    // Text and tooltip are translated here, whereas setUpLabel uses its strings as given.
    button.setButtonText (juce::translate (text));
    button.setTooltip (juce::translate (tooltip));
    button.addListener (&listener);
    parent.addAndMakeVisible (button);
}

void MidiSettingsTab::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff6e7078));
    // The line fills y 28 and 29, the last two rows of a collapsed tab 30 high, so it shows in
    // both states. At width 233 it is 229 wide; below width 4 the clamp gives zero.
    g.fillRect (4, 28, juce::jmax (0, getWidth() - 4), 2);
}
