/*
 * Builds the start-up picture and lays two text labels along its bottom edge. The base class is
 * given the image first, and the labels are filled and placed afterwards in the constructor.
 */
#include "app/VnSplashScreen.h"

#include "BinaryData.h"
#include "app/AboutBox.h"

VnSplashScreen::VnSplashScreen()
    : juce::SplashScreen ("Velunor", createSplashImage(), false)
{
    setComponentID ("splash-screen");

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
    versionLabel.setText ("Version: " + version + " Compiled " + AboutBox::getBuildDate(), juce::dontSendNotification);
    copyLabel.setText ("marvessa " + juce::String (juce::Time::getCompilationDate().getYear()), juce::dontSendNotification);

    // The base constructor sets the size before this class's override can be reached, so the
    // labels are placed here.
    resized();
}

VnSplashScreen::~VnSplashScreen() = default;

void VnSplashScreen::resized()
{
    // At 700 pixels wide w is 363: the version spans 16 to 379, the credit 317 to 680. The boxes
    // overlap, but their texts are justified to opposite edges.
    const auto w = proportionOfWidth (0.519f);
    const auto h = getHeight();
    versionLabel.setBounds (16, h - 36, w, 24);
    copyLabel.setBounds (getWidth() - w - 20, h - 36, w, 24);
}

juce::Image VnSplashScreen::createSplashImage()
{
    return juce::ImageCache::getFromMemory (BinaryData::Splash_png, BinaryData::Splash_pngSize);
}
