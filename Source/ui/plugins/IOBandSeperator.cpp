/*
 * Draws a rounded title band and keeps its label at a fixed place, while setTitle stores the
 * colour that the next paint uses.
 */
#include "ui/plugins/IOBandSeperator.h"

IOBandSeperator::IOBandSeperator (const juce::String& title)
{
    labelTitle.setName ("labelTitle");
    labelTitle.setText (title, juce::dontSendNotification);
    labelTitle.setFont (juce::Font (13.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    labelTitle.setJustificationType (juce::Justification::centredLeft);
    labelTitle.setEditable (false, false, false);
    labelTitle.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    labelTitle.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    labelTitle.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (labelTitle);
    labelTitle.setBounds (6, 0, 150, 16);

    setSize (600, 16);
}

IOBandSeperator::~IOBandSeperator() = default;

void IOBandSeperator::setTitle (const juce::String& title, juce::Colour colour)
{
    labelTitle.setText (title, juce::dontSendNotification);
    bandColour = colour;
}

void IOBandSeperator::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    // Both gradient points have x = 0, so the colour changes from top to bottom only. The gradient
    // spans 48 pixels but the band is normally 16 high, so its lower edge gets just a third of the
    // way to the brighter colour.
    g.setGradientFill (juce::ColourGradient (bandColour, 0.0f, 0.0f, bandColour.brighter (0.1f), 0.0f, 48.0f, false));
    g.fillRoundedRectangle (area, 3.0f);

    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}

void IOBandSeperator::resized()
{
    labelTitle.setBounds (6, 0, 150, 16);
}
