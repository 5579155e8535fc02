// IconButton: which image it shows in which state, the opaque rule at 30 × 30, the disabled
// look; FlashingIconButton's blink period; Flasher's fade and a restarted flash.
#include <gtest/gtest.h>

#include "app/VelunorLook.h"
#include "app/widgets/FlashingIconButton.h"
#include "app/widgets/Flasher.h"
#include "app/widgets/IconButton.h"

namespace
{
    // A plain square that is recognised by its colour. The button shows a copy of what it is
    // given, so comparing pointers would not tell which image is up.
    std::unique_ptr<juce::DrawableRectangle> iconSwatch (juce::Colour colour)
    {
        auto d = std::make_unique<juce::DrawableRectangle>();
        d->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
        d->setFill (colour);
        return d;
    }

    /** The colour of the image the button shows, or transparent when it shows none. */
    juce::Colour shownSwatch (const IconButton& button)
    {
        // A null image also fails the cast and falls through to transparent.
        if (auto* r = dynamic_cast<juce::DrawableRectangle*> (button.getShownImage()))
            return r->getFill().colour;

        return {};
    }

    // True if the component or its children can receive the mouse. Both flags have to be off for a
    // click to reach what lies beneath.
    bool iconTakesClicks (const juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self || children;
    }

    // Paints the button together with its child image, which paint() alone would leave out. The
    // image starts cleared, so a pixel that nothing covers stays transparent.
    juce::Image paintIconButton (IconButton& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
        return image;
    }
}

TEST (IconButton, ChoosesThePressedImageWhileDownAndTheOnImageOrElseThePressedOneWhileToggledOn)
{
    const auto normal = iconSwatch (juce::Colours::red), pressed = iconSwatch (juce::Colours::green), on = iconSwatch (juce::Colours::blue);

    // The on image wins over the pressed one even while the button is down. Without an on image,
    // the toggled button falls back to the pressed image, so it looks the same as when held down.
    const struct { const char* what; bool withOnImage, toggled, down; juce::Colour shown; } cases[] {
        { "idle",                           true,  false, false, juce::Colours::red },
        { "down",                           true,  false, true,  juce::Colours::green },
        { "toggled on",                     true,  true,  false, juce::Colours::blue },
        { "toggled on and down",            true,  true,  true,  juce::Colours::blue },
        { "toggled on without an on image", false, true,  false, juce::Colours::green },
        { "down without an on image",       false, false, true,  juce::Colours::green },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        IconButton button ("b", "tip");
        button.setSize (40, 40);
        button.setImages (normal.get(), pressed.get(), c.withOnImage ? on.get() : nullptr);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        // setState does nothing when the state is unchanged, as in the idle case, so the choice of
        // image is asked for directly.
        button.buttonStateChanged();

        EXPECT_EQ (shownSwatch (button), c.shown);
        ASSERT_NE (button.getShownImage(), nullptr);
        EXPECT_EQ (button.getShownImage()->getParentComponent(), &button);
        EXPECT_FALSE (iconTakesClicks (*button.getShownImage()));
        // The shown image is the one child; the images not in use are kept outside the component
        // tree.
        EXPECT_EQ (button.getNumChildComponents(), 1);
    }

    // Null leaves a slot as it was; a new image replaces the copy.
    IconButton button ("b", {});
    button.setImages (normal.get(), nullptr, nullptr);
    // This fills the pressed slot while the button is up, so the normal image has to survive the
    // null beside it for red to show.
    button.setImages (nullptr, pressed.get(), nullptr);
    EXPECT_EQ (shownSwatch (button), juce::Colours::red);
    button.setImages (on.get(), nullptr, nullptr);
    EXPECT_EQ (shownSwatch (button), juce::Colours::blue);
    EXPECT_EQ (button.getNumChildComponents(), 1);
    // juce::Button takes its name as its text at first, so an empty text here means that the name
    // "b" has been cleared from it.
    EXPECT_EQ (button.getButtonText(), juce::String());
    EXPECT_EQ (button.getTooltip(), juce::String());
}

TEST (IconButton, UpTo30PixelsItIsAnOpaqueRectangleAboveItIsRoundedAndSeeThroughAtTheCorners)
{
    VelunorLook look;
    const juce::Colour background (0xFF5A5A62);

    // One side of 30 or less is enough to make the button small and opaque: 30 by 40 and 40 by 30
    // both are, while 31 by 31 is already large.
    const struct { int w, h; bool opaque; } cases[] { { 30, 40, true }, { 40, 30, true }, { 30, 30, true }, { 31, 31, false }, { 60, 42, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        IconButton button ("b", {});
        button.setLookAndFeel (&look);
        button.setSize (c.w, c.h);

        EXPECT_EQ (button.isOpaque(), c.opaque);
        EXPECT_EQ (button.isLarge(), ! c.opaque);

        const auto image = paintIconButton (button);
        EXPECT_EQ (image.getPixelAt (c.w / 2, c.h / 2).getARGB(), background.getARGB());

        // The small button's corner has an exact frame colour. The rounded corner is antialiased,
        // so it is merely required to be less than half opaque.
        if (c.opaque)
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), background.darker (1.5f).getARGB());   // the 1-pixel frame
        else
            EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128);                                  // a rounded corner

        // The button does not own the look, so it lets go of it before either is destroyed.
        button.setLookAndFeel (nullptr);
    }

    IconButton transparent ("t", {});
    transparent.setSize (20, 20);
    // At 20 by 20 the button would be small and opaque; the flag overrides the size for both
    // answers. The size was set before the flag, so resized() is called by hand to apply it.
    transparent.setAlwaysTransparent (true);
    transparent.resized();
    EXPECT_FALSE (transparent.isOpaque());
    EXPECT_TRUE (transparent.isLarge());
}

TEST (IconButton, DisabledItShowsItsImageAtAlpha04OnABackgroundDarkenedBy035)
{
    VelunorLook look;
    const auto normal = iconSwatch (juce::Colours::red);
    IconButton button ("b", {});
    button.setLookAndFeel (&look);
    button.setSize (24, 24);
    button.setImages (normal.get(), nullptr, nullptr);

    EXPECT_FLOAT_EQ (button.getShownImage()->getAlpha(), 1.0f);
    button.setEnabled (false);
    // Disabling dims the image component itself, and enabling has to bring it back to full alpha
    // without new images being set.
    EXPECT_FLOAT_EQ (button.getShownImage()->getAlpha(), 0.4f);

    // The image is inset by 3 pixels (max (3, 24 / 6) = 4): the border area shows the background.
    const auto image = paintIconButton (button);
    // Column 2 lies inside the 1-pixel frame and outside the image, so the dimmed image cannot
    // tint the pixel.
    EXPECT_EQ (image.getPixelAt (2, 12).getARGB(), juce::Colour (0xFF5A5A62).darker (0.35f).getARGB());

    button.setEnabled (true);
    EXPECT_FLOAT_EQ (button.getShownImage()->getAlpha(), 1.0f);
    button.setToggleState (true, juce::dontSendNotification);
    // The toggled-on background has a colour of its own until setBackgroundOnColour replaces it.
    EXPECT_EQ (button.getBackgroundColour().getARGB(), 0xFF38373Au);
    button.setBackgroundOnColour (juce::Colours::orange);
    EXPECT_EQ (button.getBackgroundColour(), juce::Colours::orange);
    button.setLookAndFeel (nullptr);
}

TEST (FlashingIconButton, At500MillisecondsTheBackgroundSwitchesEvery250)
{
    FlashingIconButton button ("tap", {});
    // The argument is the full period. The timer runs at half of it, 500 / 2 = 250, because each
    // tick switches the colour once and two ticks make one blink.
    button.startFlashing (500);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 250);

    const auto base = juce::Colour (0xFF3B3B3B);
    button.setToggleState (true, juce::dontSendNotification);   // the toggle state does not matter
    EXPECT_EQ (button.getBackgroundColour(), base);
    // Ticks are played by hand. The message loop does not run during this test, so no real tick
    // can come in between and upset the alternation.
    button.timerCallback();
    EXPECT_EQ (button.getBackgroundColour().getARGB(), 0xFF2A2A2Au);
    button.timerCallback();
    EXPECT_EQ (button.getBackgroundColour(), base);

    button.stopTimer();
    EXPECT_FALSE (button.isTimerRunning());
}

TEST (Flasher, FadesOutOver29StepsAt20HzAndASecondFlashStartsAgainFromStepOne)
{
    Flasher flasher;
    flasher.setSize (10, 10);
    flasher.setBaseColour (juce::Colours::black);
    flasher.setFlashColour (juce::Colours::white);
    EXPECT_FALSE (iconTakesClicks (flasher));

    // Paints the flasher at its present step onto a cleared image and reads one pixel, so the fade
    // can be followed without a window or real time.
    const auto centre = [&flasher]
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        flasher.paint (g);
        return image.getPixelAt (5, 5);
    };

    EXPECT_EQ (centre(), juce::Colours::black);
    flasher.flash();
    EXPECT_EQ (flasher.getStep(), 1);
    EXPECT_EQ (flasher.getTimerInterval(), 50);
    // The flash colour's share is (30 - step) / 30: 29 / 30 of 255 is about 246 at step 1, and
    // half of it, about 128, at step 15. The tolerance of 2 takes up the rounding.
    EXPECT_NEAR (centre().getRed(), 255 * 29 / 30, 2);

    // flash() has already set step 1, so 14 ticks lead to step 15.
    for (int i = 0; i < 14; ++i)
        flasher.timerCallback();
    EXPECT_EQ (flasher.getStep(), 15);
    EXPECT_NEAR (centre().getRed(), 128, 2);

    // The restart has to reset the step as well as keep the timer going; otherwise the fade would
    // go on from 15 and end early.
    flasher.flash();   // restarted during the fade
    EXPECT_EQ (flasher.getStep(), 1);

    for (int i = 0; i < 28; ++i)
        flasher.timerCallback();
    EXPECT_EQ (flasher.getStep(), 29);
    EXPECT_TRUE (flasher.isTimerRunning());
    // The tick that reaches step 30 also stops the timer. By then the share of the flash colour is
    // 0 and the base colour is back.
    flasher.timerCallback();
    EXPECT_EQ (flasher.getStep(), 30);
    EXPECT_FALSE (flasher.isTimerRunning());
    EXPECT_EQ (centre(), juce::Colours::black);
}
