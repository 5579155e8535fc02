#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/FlatButton.h"

/** The content of the "About" dialog: product name and version, build and machine, credits,
    the trademark notice and an "Ok" button that closes the dialog. 600 × 320 pixels.
    Message thread only. */
class AboutBox final : public juce::Component,
                       public juce::Button::Listener
{
public:
    AboutBox();
    ~AboutBox() override;

    /** The second label's text: version, " - 64 bit", build date, cores and memory. */
    static juce::String describeVersion (const juce::String& version, const juce::String& buildDate, int numCpus, int memoryMegabytes);

    /** The build date as the splash screen and this box write it ("14 Dec 2026"). */
    static juce::String getBuildDate();

    void paint (juce::Graphics&) override;
    void resized() override {}
    void buttonClicked (juce::Button*) override;

private:
    juce::Label labelAppName { "labelAppName", "Velunor" };
    juce::Label labelVersion { "labelVersion", "Version: 1234" };
    juce::Label labelCredits { "labelCredits" };
    juce::Label labelTrademarks { "labelTrademarks" };
    FlatButton btnOk { "btnOk", "Ok", {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};
