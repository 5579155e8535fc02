#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

class AudioCore;
class ProcessingTimeTracker;

/** The audio section of the application bar: processing time with the load bar, buffer size,
    sample rate and latency, and two dropout lights (device xruns and internal overloads). The
    load is read every 2000 ms; "Dropouts" resets the counts, "Processing Time" the peak, and
    "Buffer" opens the buffer settings. Message thread only. */
class AudioStatusBar final : public juce::Component,
                             private juce::Timer,
                             private juce::ChangeListener,
                             private AppBarSection::Listener
{
public:
    /** A dropout light: its name over a patch in the colour of its level (0 to 3). */
    class WarningLight final : public juce::Component
    {
    public:
        explicit WarningLight (const juce::String& name);

        int getLevel() const noexcept   { return level; }
        void setLevel (int newLevel);

        /** 0 up to 10, 1 up to 30, 2 up to 60, 3 above. */
        static int levelForCount (int count) noexcept;
        static juce::Colour getLevelColour (int level);

        void paint (juce::Graphics&) override;

    private:
        int level = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningLight)
    };

    /** The sample rate and buffer size choices of the device, read once when it is made. A
        choice goes to the audio core of the section that opened it; the call-out may outlive
        that section (and the model), so once the section is gone a choice does nothing. */
    class BufferSettingsComp final : public juce::Component,
                                     private juce::ComboBox::Listener
    {
    public:
        explicit BufferSettingsComp (AudioStatusBar& opener);
        ~BufferSettingsComp() override;

        juce::ComboBox& getSampleRateBox() noexcept   { return sampleRateBox; }
        juce::ComboBox& getBufferSizeBox() noexcept   { return bufferSizeBox; }

        void resized() override;

    private:
        void comboBoxChanged (juce::ComboBox*) override;

        juce::Component::SafePointer<AudioStatusBar> section;
        juce::Array<double> sampleRates;
        juce::Array<int> bufferSizes;
        double currentSampleRate = 0.0;
        int currentBufferSize = 0;

        juce::ComboBox sampleRateBox { "sample-rate-box" };
        juce::ComboBox bufferSizeBox { "buffer-size-box" };
        juce::Label sampleRateLabel { {}, "Sample Rate" };
        juce::Label bufferSizeLabel { {}, "Buffer Size" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferSettingsComp)
    };

    /** trackerToRead: the load figures to show; null reads the audio core's own tracker. */
    explicit AudioStatusBar (AudioCore& core, ProcessingTimeTracker* trackerToRead = nullptr);
    ~AudioStatusBar() override;

    /** "512@48K" and "10.7 ms" for 512 samples at 48 kHz. */
    static juce::String getBufferText (int bufferSize, double sampleRate);
    static juce::String getLatencyText (int bufferSize, double sampleRate);

    double getShownLoad() const noexcept             { return shownLoad; }
    juce::Label& getProcessingTimeLabel() noexcept   { return processingTimeLabel; }
    juce::Label& getBufferLabel() noexcept           { return bufferLabel; }
    juce::Label& getLatencyLabel() noexcept          { return latencyLabel; }
    WarningLight& getDeviceLight() noexcept          { return deviceLight; }
    WarningLight& getInternalLight() noexcept        { return internalLight; }
    AppBarSection& getSection (int index) noexcept;
    bool isPolling() const noexcept                  { return isTimerRunning(); }

    /** One reading of the load and the counts (the 2000 ms tick). */
    void timerCallback() override;

    void resized() override;

    static constexpr int pollIntervalMs = 2000;

    /** The processing-time text without a device, and the buffer frame's lower line while no
        JACK server ran at start (AudioCore::isRunningWithoutJack). */
    static constexpr const char* noDeviceText = "No Device";
    static constexpr const char* noJackText = "No JACK";

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void appBarSectionClicked (AppBarSection*) override;

    AudioCore& audioCore;
    ProcessingTimeTracker* tracker = nullptr;

    AppBarSection processingSection { "Processing Time", "Shows the time Velunor uses to process audio in relation to the selected buffer size" };
    static constexpr const char* bufferTooltip = "Selected buffer size and sample rate";
    static constexpr const char* withoutJackTooltip = "JACK was not running when Velunor started: ALSA's default device is used "
                                                      "in its place. Start the JACK server, then choose JACK in the audio settings.";
    AppBarSection bufferSection { "Buffer", bufferTooltip };
    AppBarSection dropoutSection { "Dropouts", "If not green, dropouts are detected. Internal means Velunor was late, Device means Audio Device is late" };

    double shownLoad = 0.0;
    juce::ProgressBar loadBar { shownLoad };
    juce::Label processingTimeLabel { "processing-time-label" };
    juce::Label bufferLabel { "buffer-label" };
    juce::Label latencyLabel { "latency-label" };
    WarningLight deviceLight { "Dev." };
    WarningLight internalLight { "Int." };
    int lastXRunCount = 0;
    int lastOverloadCount = 0;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> deviceEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStatusBar)
};
