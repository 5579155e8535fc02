#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The line icons of the application bar and the view-set bar, in the colour given, drawn in a
    100 × 100 box (the buttons scale them). */
namespace AppBarIcons
{
    std::unique_ptr<juce::Drawable> fader (juce::Colour);
    std::unique_ptr<juce::Drawable> quickAssign (juce::Colour);
    std::unique_ptr<juce::Drawable> tap (juce::Colour);
    std::unique_ptr<juce::Drawable> plus (juce::Colour);
    std::unique_ptr<juce::Drawable> circularArrows (juce::Colour);
    std::unique_ptr<juce::Drawable> eye (juce::Colour);
    std::unique_ptr<juce::Drawable> doubleChevronDown (juce::Colour);
}
