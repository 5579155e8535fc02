/*
 * Shows the engine's thread count and the stored multithreading mode, and passes changes on by two
 * different ways. The slider talks to the audio core directly, while the mode box only writes a
 * word to the settings file. updateFromSettings() fills both controls without notifications, so
 * opening the page neither sets the thread count nor saves the file.
 */
#include "ui/options/AdvancedOptions.h"

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"

#include <iterator>

namespace
{
    // The modes in the order of the box's ids (1, 2, 3).
    const char* const advancedOptionsModeWords[] { "realtime", "hybrid", "semaphore" };
}

AdvancedOptions::AdvancedOptions (DataModule& model)
    : dataModule (model)
{
    threadsLabel.setName ("new label");
    threadsLabel.setText (TRANS ("Number processing threads"), juce::dontSendNotification);
    threadsLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    threadsLabel.setJustificationType (juce::Justification::centredLeft);
    threadsLabel.setEditable (false, false, false);
    threadsLabel.setBounds (10, 9, 188, 24);
    addAndMakeVisible (threadsLabel);

    threadSlider.setName ("threadSlider");
    threadSlider.setSliderStyle (juce::Slider::IncDecButtons);
    threadSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    // The range counts the device's own thread, so 1 to 96 here means 0 to 95 worker threads in
    // the core.
    threadSlider.setRange (1.0, 96.0, 1.0);
    threadSlider.setBounds (16, 34, 144, 24);
    threadSlider.addListener (this);
    addAndMakeVisible (threadSlider);

    modeLabel.setText (TRANS ("Multithreading mode:\nApplication restart is needed for this setting to take effect"), juce::dontSendNotification);
    modeLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    modeLabel.setMinimumHorizontalScale (0.8f);   // the two lines fit the label's 354 pixels
    modeLabel.setBounds (16, 64, 354, 44);
    addAndMakeVisible (modeLabel);

    modeBox.addItem (TRANS ("Realtime"), 1);
    modeBox.addItem (TRANS ("Hybrid"), 2);
    modeBox.addItem (TRANS ("Semaphore"), 3);
    modeBox.setBounds (16, 104, 144, 24);
    modeBox.addListener (this);
    addAndMakeVisible (modeBox);

    updateFromSettings();
    setSize (600, 400);
}

AdvancedOptions::~AdvancedOptions()
{
    threadSlider.removeListener (this);
    modeBox.removeListener (this);
}

void AdvancedOptions::updateFromSettings()
{
    // Three workers show as 4; sliderValueChanged() subtracts the 1 again, so both places must
    // change together. Without a core the slider keeps its value.
    if (auto* core = dataModule.getAudioCore())
        threadSlider.setValue (core->getNumberOfThreads() + 1, juce::dontSendNotification);

    const auto* settings = dataModule.getSettings();
    const auto mode = settings != nullptr ? settings->getValue (SettingsKeys::graphThreadMode, "realtime") : juce::String ("realtime");
    int id = 0;

    // The words differ from each other, so at most one matches: "hybrid" at index 1 gives id 2.
    for (int i = 0; i < (int) std::size (advancedOptionsModeWords); ++i)
        if (mode == advancedOptionsModeWords[i])
            id = i + 1;

    // A word the box does not know leaves it without a selection.
    modeBox.setSelectedId (id, juce::dontSendNotification);
}

void AdvancedOptions::sliderValueChanged (juce::Slider*)
{
    if (auto* core = dataModule.getAudioCore())
        core->setNumberOfThreads (juce::roundToInt (threadSlider.getValue()) - 1);
}

void AdvancedOptions::comboBoxChanged (juce::ComboBox*)
{
    const auto id = modeBox.getSelectedId();
    auto* settings = dataModule.getSettings();

    // Id 0 means no selection. The check keeps id - 1 within the array, here 0 to 2, before it is
    // used as an index.
    if (settings == nullptr || id < 1 || id > (int) std::size (advancedOptionsModeWords))
        return;

    settings->setValue (SettingsKeys::graphThreadMode.toString(), juce::String (advancedOptionsModeWords[id - 1]));

    // A failed save is only logged: the box and the value just set are not turned back.
    if (! settings->saveIfNeeded())
        juce::Logger::writeToLog ("Performance options: the settings file could not be written");
}

void AdvancedOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}
