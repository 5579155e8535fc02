#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing shared by the rows of the program's lists and tables. */

/** The fill of a selected row and the text colour on it. */
constexpr juce::uint32 listRowSelectedFill = 0xffa9b3c2;
constexpr juce::uint32 listRowSelectedText = 0xff000000;

/** The 13-pixel plain font of list rows. */
juce::Font getListFont();

/** Fills a row in the selected (0xFFA9B3C2) or normal (0xFF212125) row colour, draws a black line
    along its bottom edge, and leaves white as the current colour. */
void paintListRowBackground (juce::Graphics& g, int row, int width, int height, bool selected);

/** The list font, with black text on a selected row and white text otherwise. */
void setListRowTextStyle (juce::Graphics& g, int row, int column, int width, int height, bool selected);

/** The tick of a table's on/off column: 13 by 13 pixels with its top left at (x, y), drawn in the
    current colour. */
void drawTableCheckMark (juce::Graphics& g, int x, int y);

/** Paints one text row of a list: fills the row colour unless it is transparent; a selected row
    gets the selection fill (at half alpha over a row colour) and black text, any other row the
    given text colour or, when that is transparent, white. 15-pixel text fitted into one line from
    the indent to 3 pixels before the right edge. */
void paintListRow (const juce::String& text, int row, juce::Graphics& g, int width, int height, bool selected,
                   juce::Colour rowColour, juce::Colour textColour, int indent);

/** Fills the component's bounds with the colour (brightened by 0.2 when down, by 0.03 when only
    highlighted) and draws a black 1-pixel rectangle around them. */
void paintFlatButtonBackground (juce::Graphics& g, juce::Component& component, juce::Colour colour, bool highlighted, bool down);
