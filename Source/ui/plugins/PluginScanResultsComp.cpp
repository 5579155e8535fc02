/*
 * Shows two ready-made texts, a bold headline and a read-only scrolling box, in a 520 x 320 panel
 * whose OK button closes the dialog window around it.
 */
#include "ui/plugins/PluginScanResultsComp.h"

PluginScanResultsComp::PluginScanResultsComp (const juce::String& headline, const juce::String& detailText)
{
    setComponentID ("plugin-scan-results");

    heading.setComponentID ("scan-results-headline");
    details.setComponentID ("scan-results-details");
    heading.setText (headline, juce::dontSendNotification);
    heading.setFont (juce::Font (16.0f, juce::Font::bold));
    heading.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (heading);

    details.setMultiLine (true, false);
    details.setReadOnly (true);
    details.setCaretVisible (false);
    details.setScrollbarsShown (true);
    // The box never takes the keyboard focus, so Return stays with the OK button.
    details.setWantsKeyboardFocus (false);
    details.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff212125));
    details.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    details.setText (detailText, false);
    addAndMakeVisible (details);

    okButton.setComponentID ("scan-results-ok-button");
    okButton.setWantsKeyboardFocus (true);
    // The dialog is looked up at click time, since the panel has no parent yet during
    // construction; without a DialogWindow around it a click does nothing.
    okButton.onClick = [this]
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        {
            dialog->exitModalState (1);
            dialog->setVisible (false);
        }
    };
    addAndMakeVisible (okButton);

    setSize (520, 320);
}

void PluginScanResultsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

// The strips are cut first and the text box gets the rest: 504 x 232 at the constructor's size.
void PluginScanResultsComp::resized()
{
    auto area = getLocalBounds().reduced (8);
    heading.setBounds (area.removeFromTop (28));
    okButton.setBounds (area.removeFromBottom (36).removeFromRight (96));
    area.removeFromBottom (8);
    details.setBounds (area);
}
