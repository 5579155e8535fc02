/*
 * Polls the input level on a timer and repaints only for a visible change.
 */
#include "ui/options/SimpleDeviceManagerInputLevelMeter.h"

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager)
    : manager (deviceManager),
      inputLevel (deviceManager.getInputLevelGetter())
{
    startTimer (50);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter()
{
    stopTimer();
}

void SimpleDeviceManagerInputLevelMeter::updateLevel()
{
    const auto newLevel = inputLevel != nullptr ? (float) inputLevel->getCurrentLevel() : 0.0f;

    // Steps up to 0.005 are skipped, except a fall to exactly zero: 0.003 to 0 still clears the
    // bar.
    if (std::abs (newLevel - level) > 0.005f || (newLevel == 0.0f && level != 0.0f))
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // This is the cube root: 0.125 draws as 0.5, and zero stays zero, as exp (-infinity) is 0.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), (float) std::exp (std::log (level) / 3.0));
}
