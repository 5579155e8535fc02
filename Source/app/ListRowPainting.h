#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing shared by the rows of the program's lists and tables. */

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
