/*
 * Builds a grid of colour buttons, fits it to the component's size and, on a click, stores the
 * colour before telling the listeners, so that they can read it from getSelectedColour.
 */
#include "ui/routing/ColourPalettePicker.h"

ColourPalettePicker::ColourPalettePicker (int columns, int rows)
{
    buildPalette (columns, rows);
}

ColourPalettePicker::~ColourPalettePicker() = default;

juce::Colour ColourPalettePicker::getPaletteColour (int index, int total)
{
    // Hues 0 and 1 are both red; adding 1 to both numbers avoids them: four colours get 0.2, 0.4,
    // 0.6 and 0.8.
    return juce::Colours::red.withHue ((float) (index + 1) / (float) (total + 1)).withSaturation (0.8f);
}

void ColourPalettePicker::buildPalette (int columns, int rows)
{
    // Counts below 1 become 1, because resized divides by both.
    numColumns = columns < 2 ? 1 : columns;
    numRows = rows < 2 ? 1 : rows;
    numColours = numColumns * numRows;
    buttons.clear();

    for (int i = 0; i < numColours; ++i)
    {
        auto* button = buttons.add (new ColourPickerButton (getPaletteColour (i, numColours)));
        addAndMakeVisible (button);
        button->addListener (this);
    }

    resized();
}

void ColourPalettePicker::resized()
{
    // Whole-pixel cells: a width of 100 with 3 columns gives 33 each and leaves 1 pixel free.
    const auto cellWidth = getWidth() / numColumns;
    const auto cellHeight = getHeight() / numRows;

    for (int k = 0; k < buttons.size(); ++k)
        buttons.getUnchecked (k)->setBounds (cellWidth * (k % numColumns), cellHeight * (k / numColumns), cellWidth, cellHeight);
}

void ColourPalettePicker::buttonClicked (juce::Button* button)
{
    if (auto* picker = dynamic_cast<ColourPickerButton*> (button))
    {
        selectedColour = picker->getColour();

        // At once: the listener (a head box or the settings dialog) may close the call-out
        // that owns this picker, and a later message could find either gone.
        sendSynchronousChangeMessage();
    }
}
