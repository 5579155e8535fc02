#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The content of the "Performance Monitor" dialog: the audio device, its sample rate and
    buffer size, the processing load and the dropouts the device has counted, read twice a
    second. Message thread only. */
class PerformanceMonitor final : public juce::Component,
                                 private juce::Timer
{
public:
    /** flags: reserved for other layouts of the monitor; 0 is the dialog's. */
    PerformanceMonitor (DataModule& dataModule, int flags);
    ~PerformanceMonitor() override;

    /** Re-reads the audio device. */
    void refresh();
    juce::StringArray getLines() const   { return lines; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override   { refresh(); }

    DataModule& dataModule;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceMonitor)
};
