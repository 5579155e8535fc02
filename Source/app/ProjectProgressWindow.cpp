/*
 * Draws a loading panel laid out from its own size; setText stores a text and requests a repaint,
 * and paint records what it has drawn, so lastPaintedText trails text until the next paint.
 */
#include "app/ProjectProgressWindow.h"

ProjectProgressWindow::ProjectProgressWindow()
{
    addAndMakeVisible (bar);
    setSize (400, 100);
}

ProjectProgressWindow::~ProjectProgressWindow() = default;

void ProjectProgressWindow::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void ProjectProgressWindow::paint (juce::Graphics& g)
{
    lastPaintedText = text;

    // At a width of 400 the dots start at x 166, 190 and 214, each 20 wide with gaps of 4.
    const auto w = (double) getWidth();
    g.fillAll (juce::Colour (0xff3f3f3f));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f));
    g.drawFittedText (text, textArea, juce::Justification::centred, 1);
    g.setColour (juce::Colour (0xff77ff58));
    g.fillEllipse ((float) (juce::roundToInt (w * 0.465) - 20), 71.0f, 20.0f, 20.0f);
    g.setColour (juce::Colour (0xff58b2ff));
    g.fillEllipse ((float) (juce::roundToInt (w * 0.5) - 10), 71.0f, 20.0f, 20.0f);
    g.setColour (juce::Colour (0xffe93e98));
    g.fillEllipse ((float) juce::roundToInt (w * 0.535), 71.0f, 20.0f, 20.0f);
}

void ProjectProgressWindow::resized()
{
    bar.setBounds (16, juce::roundToInt (getHeight() * 0.46), getWidth() - 32, 12);
    textArea = { 16, juce::roundToInt (getHeight() * 0.16), getWidth() - 32, 24 };
}
