/*
 * Draws a button as a coloured background, an image and a text, all following the button's state.
 * The image is a child component: buttonStateChanged() picks one of three owned slots and attaches
 * it, and shownImage merely points into that slot. It must therefore be detached before its slot
 * is replaced. resized() fits the image and decides between the large and the small form, which
 * paintButton() then draws.
 */
#include "app/widgets/IconButton.h"

#include "app/widgets/EmbeddedDrawable.h"

IconButton::IconButton (const juce::String& name, const juce::String& tooltip)
    : juce::Button (name)
{
    setButtonText ({});
    setTooltip (tooltip);
}

IconButton::~IconButton()
{
    if (shownImage != nullptr)
        removeChildComponent (shownImage);
}

void IconButton::setUpIcon (const juce::String& buttonName, const char* normalResource, const char* onResource,
                            std::optional<juce::uint32> onColour)
{
    setName (buttonName);
    // setImages() copies what it is given, so both drawables may end with this function.
    const auto normal = createEmbeddedDrawable (normalResource);
    const auto on = onResource != nullptr ? createEmbeddedDrawable (onResource) : nullptr;
    setImages (normal.get(), nullptr, on.get());

    if (onColour.has_value())
        setBackgroundOnColour (juce::Colour (*onColour));
}

void IconButton::setImages (const juce::Drawable* normal, const juce::Drawable* pressed, const juce::Drawable* on)
{
    const auto copyInto = [this] (std::unique_ptr<juce::Drawable>& slot, const juce::Drawable* source)
    {
        if (source == nullptr)
            return;

        // Filling the slot destroys the drawable in it. If that one is on show it is detached and
        // the pointer cleared first, so that buttonStateChanged() does not compare with or remove
        // a deleted component.
        if (slot.get() == shownImage && shownImage != nullptr)
        {
            removeChildComponent (shownImage);
            shownImage = nullptr;
        }

        slot = source->createCopy();
    };

    copyInto (normalImage, normal);
    copyInto (pressedImage, pressed);
    copyInto (onImage, on);
    buttonStateChanged();
}

void IconButton::setTextBelowImage (bool below)
{
    textBelowImage = below;
    resized();
}

void IconButton::setAlwaysTransparent (bool transparent)
{
    alwaysTransparent = transparent;
    setOpaque (false);
}

juce::Colour IconButton::getBackgroundColour()
{
    return findColour (getToggleState() ? backgroundOnColourId : backgroundColourId);
}

juce::Colour IconButton::getTextColour()
{
    // The background comes from the virtual getter, so a subclass that changes it gets a matching
    // text colour.
    return getBackgroundColour().getBrightness() > 0.6f ? juce::Colours::black : juce::Colours::white;
}

void IconButton::enablementChanged()
{
    buttonStateChanged();
}

void IconButton::buttonStateChanged()
{
    repaint();

    juce::Drawable* candidate = getState() == buttonDown ? pressedImage.get() : nullptr;

    // Being toggled on outranks being held down. Without an on image the pressed one stands in,
    // and with neither the choice falls to the normal image below.
    if (getToggleState())
        candidate = onImage != nullptr ? onImage.get() : pressedImage.get();

    if (candidate == nullptr)
        candidate = normalImage.get();

    if (candidate != shownImage)
    {
        if (shownImage != nullptr)
            removeChildComponent (shownImage);

        shownImage = candidate;

        if (shownImage != nullptr)
        {
            // The image would otherwise take the clicks meant for the button beneath it.
            shownImage->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (shownImage);
        }

        // A newly attached image has no fitting transform yet.
        resized();
    }

    // Done even when the image stays the same, since enablementChanged() relies on it to dim or
    // restore the picture.
    if (shownImage != nullptr)
        shownImage->setAlpha (isEnabled() ? 1.0f : 0.4f);
}

void IconButton::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (shownImage != nullptr)
    {
        if (textBelowImage)
        {
            const auto indent = (int) edgeIndent;
            // The image keeps to the upper half, because paintButton() writes the text in the
            // lower one.
            shownImage->setTransformToFit (juce::Rectangle<int> (indent, indent, w - 2 * indent, h / 2 - indent).toFloat(),
                                           juce::RectanglePlacement::centred);
        }
        else
        {
            // The margin is a sixth of the side plus a third of the indent, at least 3: a width of
            // 60 with indent 6 gives (60 + 12) / 6 = 12 on each side.
            const auto ix = juce::jmax (3, (int) (((float) w + 2.0f * edgeIndent) / 6.0f));
            const auto iy = juce::jmax (3, (int) (((float) h + 2.0f * edgeIndent) / 6.0f));
            shownImage->setTransformToFit (juce::Rectangle<int> (ix, iy, juce::jmax (0, w - 2 * ix), juce::jmax (0, h - 2 * iy)).toFloat(),
                                           juce::RectanglePlacement::centred);
        }
    }

    // The small form fills its whole rectangle and can be opaque; rounded corners and the disc
    // leave pixels uncovered. A 30 × 30 button is still small.
    large = (w > 30 && h > 30) || alwaysTransparent;
    setOpaque (! large);
}

void IconButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto c = getBackgroundColour();
    const auto textColour = getTextColour();
    const bool down = getState() == buttonDown;
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (isOver() || down)
        c = c.brighter (0.15f);

    if (! isEnabled())
        c = c.darker (0.35f);

    const auto f = down ? c.darker (0.4f) : c;

    if (alwaysTransparent)
    {
        // In a 40 × 40 button with indent 4 the disc is 36 wide and starts at 2, 2. This form
        // returns before the text is drawn.
        const auto diameter = juce::jmin (w, h) - edgeIndent;
        const juce::Rectangle<float> disc ((w - diameter) / 2.0f, edgeIndent / 2.0f, diameter, diameter);
        g.setColour (f);
        g.fillEllipse (disc);
        g.setColour (f.darker (2.5f));
        g.drawEllipse (disc, 1.0f);
        return;
    }

    if (large)
    {
        // The radius is 15% of the shorter side, but at least cornerSize: 60 × 40 gives 6. The
        // darker shape below stays visible as a border one pixel wide.
        const auto r = juce::jmin (juce::jmax (cornerSize, 0.15f * w), juce::jmax (cornerSize, 0.15f * h));
        g.setColour (f.darker (1.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, r);
        g.setColour (f);
        g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r);
    }
    else
    {
        g.fillAll (f);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (juce::jmin (15.0f, h * 0.4f)));

    if (textBelowImage)
        g.drawFittedText (getButtonText(), 2, getHeight() / 2, getWidth() - 4, getHeight() / 2 - 2, juce::Justification::centred, 2, 0.9f);
    else
        g.drawFittedText (getButtonText(), 2, 1, getWidth() - 4, getHeight() - 2, juce::Justification::centred, 2, 1.0f);

    if (! large)
    {
        g.setColour (f.darker (1.5f));
        g.drawRect (getLocalBounds(), 1);
    }
}
