#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the plug-in manager's progress dialog while the scanner runs: the format, the
    plug-in file being examined, how far the scan is (a bar over the format's plug-in files,
    endless until the scanner has said) and "Cancel" (also Escape or the title bar's close
    button), which asks the manager to cancel the scan. The manager closes the dialog when the
    scan has ended.

    Message thread only. */
class PluginScanProgressComp final : public juce::Component
{
public:
    PluginScanProgressComp (const juce::String& formatName, std::function<void()> onCancel);

    /** Shows the file being examined, the n-th of total (total 0: not known yet). */
    void setProgress (const juce::String& file, int fileNumber, int total);

    /** Says that the scan is being cancelled and disables "Cancel". */
    void setCancelling();

    juce::String getFileText() const                { return fileLabel.getText(); }
    double getProgress() const noexcept             { return progress; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }
    juce::Component& getFocusTarget() noexcept      { return cancelButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    double progress = -1.0;
    juce::Label heading, fileLabel;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton { "Cancel" };
    std::function<void()> onCancel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScanProgressComp)
};
