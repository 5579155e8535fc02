#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the plug-in manager's results dialog after a scan: a headline ("Scan of VST3
    plug-ins complete", "... cancelled") and what the scan changed in the catalogue, one line a
    plug-in (new types, files that held no plug-in, files that crashed the scanner), with "OK"
    (it has the keyboard: Return; or Escape).

    Message thread only. */
class PluginScanResultsComp final : public juce::Component
{
public:
    PluginScanResultsComp (const juce::String& headline, const juce::String& details);

    juce::String getHeadline() const             { return heading.getText(); }
    juce::String getDetails() const              { return details.getText(); }
    juce::TextButton& getOkButton() noexcept     { return okButton; }
    juce::Component& getFocusTarget() noexcept   { return okButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label heading;
    juce::TextEditor details;
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScanResultsComp)
};
