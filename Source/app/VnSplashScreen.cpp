#include "app/VnSplashScreen.h"

namespace
{
    juce::String getBuildDate()
    {
        return juce::Time::getCompilationDate().toString (true, false, false, true);
    }
}

VnSplashScreen::VnSplashScreen()
    : juce::SplashScreen ("Velunor", createSplashImage(), false)
{
    for (auto* label : { &versionLabel, &copyLabel })
    {
        label->setComponentID (label->getName());
        label->setFont (juce::Font (17.0f, juce::Font::plain));
        label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (label);
    }

    versionLabel.setJustificationType (juce::Justification::centredLeft);
    copyLabel.setJustificationType (juce::Justification::centredRight);

    auto* app = juce::JUCEApplicationBase::getInstance();
    const auto version = app != nullptr ? app->getApplicationVersion() : juce::String ("2026.3.0");
    versionLabel.setText ("Version: " + version + " Compiled " + getBuildDate(), juce::dontSendNotification);
    copyLabel.setText ("marvessa " + juce::String (juce::Time::getCompilationDate().getYear()), juce::dontSendNotification);

    resized();
}

VnSplashScreen::~VnSplashScreen() = default;

void VnSplashScreen::resized()
{
    const auto w = proportionOfWidth (0.519f);
    const auto h = getHeight();
    versionLabel.setBounds (16, h - 36, w, 24);
    copyLabel.setBounds (getWidth() - w - 20, h - 36, w, 24);
}

juce::Image VnSplashScreen::createSplashImage()
{
    juce::Image image (juce::Image::RGB, 700, 467, true);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3b3b), 0.0f, 0.0f,
                                             juce::Colour (0xff151515), 0.0f, 467.0f, false));
    g.fillAll();

    const juce::Colour dots[] { juce::Colour (0xFF29AAE1), juce::Colour (0xFFF300FF), juce::Colour (0xFF99EB3F) };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (dots[i]);
        g.fillEllipse (60.0f + 44.0f * (float) i, 150.0f, 36.0f, 36.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (64.0f, juce::Font::bold));
    g.drawText ("Velunor 2", 60, 200, 580, 80, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xffb2b2b2));
    g.setFont (juce::Font (20.0f));
    g.drawText ("live-performance audio host", 62, 280, 580, 30, juce::Justification::centredLeft);
    return image;
}
