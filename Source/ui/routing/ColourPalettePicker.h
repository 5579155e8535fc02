#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A grid of colour buttons, columns x rows, with hues evenly spaced (never 0 or 1) at
    saturation 0.8 and full brightness, shown in a juce::CallOutBox to choose a chain colour.
    A click on a button selects its colour and tells the listeners at once.

    Message thread only.
*/
class ColourPalettePicker final : public juce::Component,
                                  public juce::ChangeBroadcaster,
                                  public juce::Button::Listener
{
public:
    /** One colour of the palette: a button that paints its whole area in it. */
    class ColourPickerButton final : public juce::Button
    {
    public:
        explicit ColourPickerButton (juce::Colour c) : juce::Button ("pickerButton"), colour (c) {}

        juce::Colour getColour() const noexcept   { return colour; }

        void paintButton (juce::Graphics& g, bool, bool) override   { g.fillAll (colour); }

    private:
        const juce::Colour colour;
    };

    ColourPalettePicker (int columns, int rows);
    ~ColourPalettePicker() override;

    /** Colour i of n: red with the hue (i + 1) / (n + 1), then saturation 0.8. */
    static juce::Colour getPaletteColour (int index, int numColours);

    /** Builds columns x rows buttons (each count at least 1) in place of the old ones. */
    void buildPalette (int columns, int rows);

    juce::Colour getSelectedColour() const noexcept   { return selectedColour; }

    int getNumButtons() const noexcept                        { return buttons.size(); }
    ColourPickerButton* getButton (int index) const noexcept  { return buttons[index]; }

    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    int numColumns = 1, numRows = 1, numColours = 1;
    juce::OwnedArray<ColourPickerButton> buttons;
    juce::Colour selectedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPalettePicker)
};
