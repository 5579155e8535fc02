#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A drawable of the embedded image with that resource name ("DockAreaExpand_svg"); null when
    there is no such image or it does not decode. */
std::unique_ptr<juce::Drawable> createEmbeddedDrawable (const char* resourceName);

/** The same, with what the image draws in black drawn in another colour: a button's picture takes
    the button's text colour (IconButton::getTextColour), so that it shows on a dark bar. */
std::unique_ptr<juce::Drawable> createEmbeddedDrawable (const char* resourceName, juce::Colour blackDrawnAs);
