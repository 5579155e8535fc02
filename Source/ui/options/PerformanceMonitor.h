#pragma once

#include "ui/options/AdvancedOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The engine's performance: the thread options (AdvancedOptions, shown on the "Performance
    Options" tab of the audio and MIDI options window, hidden in the stand-alone "Performance
    Monitor" window) above a few lines read twice a second: the audio device, its sample rate
    and buffer size, the processing load and the dropouts the device has counted. Message thread
    only. */
class PerformanceMonitor final : public juce::Component,
                                 private juce::Timer
{
public:
    /** showThreadOptions: the options window's tab (true) or the stand-alone monitor (false). */
    PerformanceMonitor (DataModule& dataModule, bool showThreadOptions);
    ~PerformanceMonitor() override;

    AdvancedOptions& getThreadOptions() noexcept   { return threadOptions; }

    /** Re-reads the audio device. */
    void refresh();
    juce::StringArray getLines() const   { return lines; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override   { refresh(); }

    DataModule& dataModule;
    AdvancedOptions threadOptions;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceMonitor)
};
