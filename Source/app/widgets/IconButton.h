#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A button that shows an image over a coloured background: a normal, a pressed and a
    toggled-on image (each optional), chosen by the button's state. Buttons larger than 30 × 30
    are drawn with rounded corners and see-through edges; smaller ones are opaque rectangles.
    Message thread only.
*/
class IconButton : public juce::Button
{
public:
    enum ColourIds
    {
        backgroundColourId   = 0x1014011,   /**< the background */
        backgroundOnColourId = 0x1014012    /**< the background while toggled on */
    };

    IconButton (const juce::String& name, const juce::String& tooltip);
    ~IconButton() override;

    /** Copies each non-null drawable into its slot (null leaves the slot as it was). */
    void setImages (const juce::Drawable* normal, const juce::Drawable* pressed, const juce::Drawable* on);

    /** Names the button and sets its normal image and, when given, its toggled-on image from the
        program's embedded pictures (resource names such as "PowerSymbol_svg"), with the
        background it has while toggled on when a colour is given. */
    void setUpIcon (const juce::String& componentName, const char* normalResource, const char* onResource,
                    std::optional<juce::uint32> onColour);

    void setEdgeIndent (float indent)               { edgeIndent = indent; }
    void setTextBelowImage (bool below);
    void setAlwaysTransparent (bool transparent);
    void setBackgroundOnColour (juce::Colour colour) { setColour (backgroundOnColourId, colour); }

    /** The image shown now (one of the three slots), or null. */
    juce::Drawable* getShownImage() const noexcept  { return shownImage; }
    bool isLarge() const noexcept                   { return large; }

    virtual juce::Colour getBackgroundColour();

    /** The colour of the button's text on its background (black on a light one, white on a dark
        one): the colour a picture drawn in black takes to stand out on the button. */
    juce::Colour getTextColour();

    void enablementChanged() override;
    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void buttonStateChanged() override;

private:
    std::unique_ptr<juce::Drawable> normalImage, pressedImage, onImage;
    juce::Drawable* shownImage = nullptr;
    float cornerSize = 3.0f;
    float edgeIndent = 0.0f;
    bool alwaysTransparent = false;
    bool large = false;
    bool textBelowImage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
