/*
 * Polls the audio device through the model every 500 ms and turns what it finds into lines of
 * text. refresh() builds a new list and repaints only when it differs from the one on show.
 * paint() draws the stored list and does not ask the device itself.
 */
#include "ui/options/PerformanceMonitor.h"

#include "engine/AudioCore.h"
#include "model/DataModule.h"

namespace
{
    constexpr int performanceMonitorOptionsHeight = 176;
}

PerformanceMonitor::PerformanceMonitor (DataModule& model, bool showThreadOptions)
    : dataModule (model),
      threadOptions (model)
{
    addChildComponent (threadOptions);
    threadOptions.setVisible (showThreadOptions);

    // Fills the lines before the first tick, so the first paint already has text.
    refresh();
    startTimer (500);
    setSize (600, 600);
}

PerformanceMonitor::~PerformanceMonitor()
{
    stopTimer();
}

void PerformanceMonitor::refresh()
{
    juce::StringArray newLines;
    auto* audio = dataModule.getAudioCore();
    auto* device = audio != nullptr ? audio->getCurrentAudioDevice() : nullptr;

    if (device == nullptr)
    {
        newLines.add ("No audio device");
    }
    else
    {
        newLines.add ("Device: " + device->getName() + " (" + device->getTypeName() + ")");
        newLines.add ("Sample rate: " + juce::String (device->getCurrentSampleRate(), 0) + " Hz, buffer "
                      + juce::String (device->getCurrentBufferSizeSamples()) + " samples");
        // The usage is a proportion: 0.256 shows as "25.6 %".
        newLines.add ("Processing load: " + juce::String (audio->getCpuUsage() * 100.0, 1) + " %");
        // JUCE returns -1 when a device does not count its dropouts, which must not be shown as a
        // number.
        const auto xruns = device->getXRunCount();
        newLines.add ("Dropouts: " + (xruns < 0 ? juce::String ("not counted by this device") : juce::String (xruns)));
    }

    if (newLines != lines)
    {
        lines = newLines;
        repaint();
    }
}

void PerformanceMonitor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);

    auto area = getLocalBounds().reduced (10);

    // With the options shown the first line starts at y 10 + 176 = 186, without them at 10.
    if (threadOptions.isVisible())
        area.removeFromTop (performanceMonitorOptionsHeight);

    for (auto& line : lines)
        g.drawText (line, area.removeFromTop (24), juce::Justification::centredLeft, true);
}

void PerformanceMonitor::resized()
{
    threadOptions.setBounds (0, 0, getWidth(), performanceMonitorOptionsHeight);
}
