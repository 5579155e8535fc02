/*
 * Draws a text button through the look and feel, lays a small text over its corner, and passes on
 * only releases of the left mouse button.
 */
#include "app/widgets/FlatButton.h"

FlatButton::FlatButton (const juce::String& name, const juce::String& buttonText, const juce::String& tooltip)
    : juce::TextButton (name, tooltip)
{
    // A TextButton starts with its name as its text, so an empty buttonText leaves the name
    // showing.
    if (buttonText.isNotEmpty())
        setButtonText (buttonText);
}

FlatButton::~FlatButton() = default;

void FlatButton::mouseUp (const juce::MouseEvent& e)
{
    // On a release, JUCE's modifiers still include the button that was let go, so this is true for
    // a left click.
    if (e.mods.isLeftButtonDown())
        juce::TextButton::mouseUp (e);
}

void FlatButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId), highlighted, down);
    lf.drawButtonText (g, *this, highlighted, down);

    if (cornerText.isNotEmpty())
    {
        g.setFont ((float) getCornerFontHeight());
        g.drawText (cornerText, getLocalBounds().withTrimmedRight (3).withTrimmedBottom (1),
                    juce::Justification::bottomRight, true);
    }
}
