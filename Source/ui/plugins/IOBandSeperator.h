#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The titled, coloured band ("Inputs", "Outputs") that heads the input and output sections of
    the routing panels and editors: a rounded band in a vertical gradient of its colour with a
    black outline, the title at its left. Message thread only.
*/
class IOBandSeperator final : public juce::Component
{
public:
    explicit IOBandSeperator (const juce::String& title);
    ~IOBandSeperator() override;

    /** Sets the title (without notification) and the band colour; asks for no repaint, since it
        is called before the band is shown. */
    void setTitle (const juce::String& title, juce::Colour colour);

    juce::String getTitle() const                 { return labelTitle.getText(); }
    juce::Colour getBandColour() const noexcept   { return bandColour; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label labelTitle;
    juce::Colour bandColour { 0x00000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOBandSeperator)
};
