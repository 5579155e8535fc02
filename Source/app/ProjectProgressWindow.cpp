#include "app/ProjectProgressWindow.h"

ProjectProgressWindow::ProjectProgressWindow()
{
    label.setFont (juce::Font (22.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (bar);
    addAndMakeVisible (label);
    setSize (400, 100);
}

ProjectProgressWindow::~ProjectProgressWindow() = default;

void ProjectProgressWindow::paint (juce::Graphics& g)
{
    lastPaintedText = label.getText();

    const auto w = (double) getWidth();
    g.fillAll (juce::Colour (0xff3f3f3f));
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
    label.setBounds (16, juce::roundToInt (getHeight() * 0.16), getWidth() - 32, 24);
}
