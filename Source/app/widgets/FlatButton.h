#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button with a small extra text in its bottom-right corner; only the left mouse
    button releases it. */
class FlatButton : public juce::TextButton
{
public:
    FlatButton (const juce::String& name, const juce::String& buttonText, const juce::String& tooltip);
    ~FlatButton() override;

    void setCornerText (const juce::String& newText)   { cornerText = newText; repaint(); }
    const juce::String& getCornerText() const noexcept  { return cornerText; }

    /** The corner text's font height: a third of the button's height. */
    int getCornerFontHeight() const noexcept        { return getHeight() / 3; }

    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String cornerText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatButton)
};
