/*
 * Shows how far a plug-in scan has come and offers to cancel it. The owner drives it: setProgress
 * updates the text and the progress value, and the button only calls the callback, leaving
 * setCancelling to the owner.
 */
#include "ui/plugins/PluginScanProgressComp.h"

PluginScanProgressComp::PluginScanProgressComp (const juce::String& formatName, std::function<void()> cancelCallback)
    : onCancel (std::move (cancelCallback))
{
    setComponentID ("plugin-scan-progress");

    heading.setText ("Scanning for " + formatName + " plug-ins...", juce::dontSendNotification);
    heading.setFont (juce::Font (16.0f, juce::Font::bold));

    for (auto* label : { &heading, &fileLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        // A scale of 1 keeps long paths from being squeezed; they are cut short instead.
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*label);
    }

    fileLabel.setComponentID ("scan-progress-file");
    fileLabel.setText ("Starting the scanner...", juce::dontSendNotification);
    addAndMakeVisible (bar);

    cancelButton.setComponentID ("scan-progress-cancel-button");
    cancelButton.setWantsKeyboardFocus (true);
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (cancelButton);

    setSize (520, 150);
}

void PluginScanProgressComp::setProgress (const juce::String& file, int fileNumber, int total)
{
    // An empty name keeps the last text and progress.
    if (file.isEmpty())
        return;

    fileLabel.setText ("Examining " + (total > 0 ? juce::String (fileNumber) + " of " + juce::String (total) + ": " : juce::String())
                       + file, juce::dontSendNotification);
    // Counts finished files, as fileNumber starts at 1: file 3 of 10 gives 2 / 10 = 0.2, and the
    // last gives 0.9. Without a total the value is -1, which a juce::ProgressBar shows as activity
    // of unknown length.
    progress = total > 0 ? juce::jlimit (0.0, 1.0, (double) (fileNumber - 1) / (double) total) : -1.0;
}

void PluginScanProgressComp::setCancelling()
{
    heading.setText ("Cancelling the scan...", juce::dontSendNotification);
    // Prevents a second cancel; nothing here enables the button again.
    cancelButton.setEnabled (false);
}

void PluginScanProgressComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void PluginScanProgressComp::resized()
{
    auto area = getLocalBounds().reduced (8);
    heading.setBounds (area.removeFromTop (24));
    fileLabel.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);
    bar.setBounds (area.removeFromTop (20));
    cancelButton.setBounds (area.removeFromBottom (36).removeFromRight (96));
}
