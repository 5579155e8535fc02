/*
 * Gives JUCE's standard components the program's colours and shapes, on top of the V3 look. The
 * constructor fills the colour table, and many draw methods read it back through findColour() on
 * the component, so that a colour set on a single component wins; other shades are written
 * directly in the drawing code. Some methods depend on each other: the menu bar's item width and
 * item drawing share one font, the toggle button draws its box through drawTickBox(), and the
 * title bar starts with fillTitleBar(). Most measures are fractions of the component's size, often
 * with an upper limit.
 */
#include "app/widgets/MarvessaLookAndFeel.h"

#include "BinaryData.h"

MarvessaLookAndFeel::MarvessaLookAndFeel()
{
    // The order matters: getPaletteColour() hands these nine colours out by index.
    palette.addArray ({ juce::Colour (0xFF4FC4F6), juce::Colour (0xFFFCB150), juce::Colour (0xFFE36176),
                        juce::Colour (0xFF11A8AB), juce::Colour (0xFF8DE690), juce::Colour (0xFF728CB8),
                        juce::Colour (0xFFFFD673), juce::Colour (0xFF225B66), juce::Colour (0xFF8DBF67) });

    // Arial where the system has it; elsewhere (Linux) JUCE's own sans-serif choice, because a
    // missing typeface would draw no text at all.
    if (juce::Font::findAllTypefaceNames().contains (preferredTypefaceName))
        setDefaultSansSerifTypefaceName (preferredTypefaceName);

    const juce::Colour toolbar (0xFF3B3B3B);
    // Pairs of colour id and colour. The two entries with plain numbers are the ids that
    // IconButton declares for its background and its toggled-on background, so the numbers must
    // stay equal to those in IconButton.h.
    const std::initializer_list<std::pair<int, juce::Colour>> scheme
    {
        { juce::TextButton::buttonColourId, juce::Colour (0xFF3C3C3C) },
        { juce::TextButton::textColourOffId, juce::Colours::white },
        { juce::TextButton::buttonOnColourId, juce::Colour (0xFF99EB3F) },
        { juce::TextButton::textColourOnId, juce::Colours::black },
        { juce::ToggleButton::textColourId, juce::Colours::white },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xFF565759) },
        { juce::TextEditor::highlightColourId, juce::Colour (0xFFA9B3C2) },
        { juce::TextEditor::textColourId, juce::Colours::white },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::black },
        { juce::TextEditor::outlineColourId, juce::Colours::black },
        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF1E1E1E) },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF212125) },
        { juce::ComboBox::outlineColourId, juce::Colours::black },
        { juce::ComboBox::textColourId, juce::Colours::white },
        { juce::ComboBox::buttonColourId, juce::Colour (0xFFB2B2B2) },
        { juce::ScrollBar::thumbColourId, juce::Colour (0xFFEBEBEB) },
        { juce::ScrollBar::trackColourId, juce::Colour (0xFF3C3C3C) },
        { juce::ScrollBar::backgroundColourId, juce::Colour (0xFF1E1E1E) },
        { juce::ListBox::backgroundColourId, juce::Colour (0xFF212125) },
        { juce::ListBox::outlineColourId, juce::Colours::black },
        { juce::ListBox::textColourId, juce::Colours::white },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF565759) },
        { juce::Slider::textBoxHighlightColourId, juce::Colour (0xFFA9B3C2) },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::black },
        { juce::Slider::textBoxTextColourId, juce::Colours::white },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xFFF0F0F0) },
        { juce::PopupMenu::textColourId, juce::Colours::black },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF3399FF) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::TabbedButtonBar::frontOutlineColourId, juce::Colours::black },
        { juce::TreeView::backgroundColourId, juce::Colour (0xFF212125) },
        { juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xFFA9B3C2) },
        { juce::FileSearchPathListComponent::backgroundColourId, juce::Colour (0xFF212125) },
        // The file dialogs' list is a list box of the look: light names on it, the selected one
        // as the program's selected rows.
        { juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::white },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (0xFFA9B3C2) },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::black },
        { juce::AlertWindow::outlineColourId, juce::Colours::black },
        { juce::AlertWindow::backgroundColourId, juce::Colour (0xFFDCDCDC) },
        { 0x1014011, juce::Colour (0xFF5A5A62) },
        { 0x1014012, juce::Colour (0xFF38373A) },
        { juce::Label::textColourId, juce::Colours::white },
        { juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF555555) },
        { juce::Label::textWhenEditingColourId, juce::Colours::white },
        { juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF29AAE1) },
        { juce::Toolbar::backgroundColourId, toolbar },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, toolbar.darker (0.4f) },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, toolbar.brighter (0.4f) },
    };

    // These are defaults: a component that sets a colour id on itself keeps its own colour.
    for (auto& [id, colour] : scheme)
        setColour (id, colour);
}

MarvessaLookAndFeel::~MarvessaLookAndFeel() = default;

void MarvessaLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                                      juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                      juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The base class places the parts first; after that nothing but the caption colour changes.
    juce::LookAndFeel_V3::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);

    // The browser paints no background of its own: its captions stand on the dialog's.
    const auto caption = browser.findColour (juce::AlertWindow::backgroundColourId).contrasting (1.0f);

    // The captions are found by type among the direct children, so the label inside the path box
    // is not touched. The colour is set on each label itself, because the table's white label text
    // would hardly show on the light dialog background.
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, caption);
}

juce::Colour MarvessaLookAndFeel::getPaletteColour (int index) const
{
    // Indices past the end start again: 10 % 9 = 1 gives the second colour. The remainder takes
    // the sign of the index, so -1 stays -1 and gives transparent black.
    const auto remainder = index % palette.size();
    return remainder < 0 ? juce::Colours::transparentBlack : palette[remainder];
}

//==============================================================================
void MarvessaLookAndFeel::drawMenuBarBackground (juce::Graphics&, int, int, bool, juce::MenuBarComponent&)
{
}

int MarvessaLookAndFeel::getDefaultMenuBarHeight()   { return 25; }

juce::Font MarvessaLookAndFeel::getMenuBarFont (juce::MenuBarComponent& bar, int, const juce::String&)
{
    // At the default bar height of 25 the font is 20 high.
    return juce::Font ((float) bar.getHeight() * 0.8f);
}

int MarvessaLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText)
{
    // Measured with the font that drawMenuBarItem() uses. The text is centred there, so the 12
    // extra pixels become 6 on each side.
    return getMenuBarFont (bar, itemIndex, itemText).getStringWidth (itemText) + 12;
}

void MarvessaLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                           bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    // The item fills its background while the mouse is over it or its menu is open. Otherwise what
    // lies behind the bar shows through, since drawMenuBarBackground() paints nothing.
    if (isMouseOverItem || isMenuOpen)
    {
        g.setColour (juce::Colour (0xFF464646).brighter (0.1f));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colours::white);
    g.setFont (getMenuBarFont (bar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Font MarvessaLookAndFeel::getPopupMenuFont()   { return juce::Font (15.0f); }

void MarvessaLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // The border is partly transparent, so it has to come after the fill that it darkens.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void MarvessaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool highlighted, bool down)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    auto base = backgroundColour;

    // Being down counts only together with the highlight; down alone leaves the base colour as it
    // is.
    if (highlighted && down)
        base = base.brighter (0.2f);
    else if (highlighted)
        base = base.brighter (0.03f);

    // The shape is inset by one pixel so that its outline, which reaches half a pixel to either
    // side of the path, stays inside the button.
    juce::Path outline;
    outline.addRoundedRectangle (1.0f, 1.0f, width - 2.0f, height - 2.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.07f), 0.0f, 0.0f, base, 0.0f, height, false));
    g.fillPath (outline);
    g.setColour (juce::Colour (0xFF0A0A0A));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // Four edge lines make the button look raised: lighter at the top and left, darker at the
    // bottom and right. They lie on or beside the dark outline, so they must be drawn after it.
    g.setColour (base.brighter (0.3f));
    g.drawLine (2.0f, 1.0f, width - 2.0f, 1.0f);
    g.setColour (base.brighter (0.1f));
    g.drawLine (1.0f, 1.0f, 1.0f, height - 2.0f);
    g.setColour (base.darker (0.12f));
    g.drawLine (2.0f, height - 2.0f, width - 2.0f, height - 2.0f);
    g.drawLine (width - 2.0f, 1.0f, width - 2.0f, height - 2.0f);
}

void MarvessaLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                       bool isEnabled, bool highlighted, bool down)
{
    // No tick mark is drawn: the fill colour alone tells ticked from unticked.
    auto colour = juce::Colour (ticked ? 0xFF99EB3F : 0xFF646464);

    if (! isEnabled)
        colour = colour.darker (0.5f);

    // This applies on top of the darkening above, so a disabled box under the mouse gets both.
    if (highlighted || down)
        colour = colour.brighter (0.4f);

    // The box is smaller than the area given: 16.5 × 16.5 at 0, 0 gives a box of 13.5 × 13.5 at 1,
    // 2.
    const juce::Rectangle<float> box (x + 1.0f, y + 2.0f, w - 3.0f, h - 3.0f);
    g.setColour (colour);
    g.fillRect (box);
    g.setColour (juce::Colours::black);
    g.drawRect (box, 1.0f);
}

void MarvessaLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The box follows the font size, which stops growing at 15. A button 24 high gets font 15 and
    // a box area of 16.5, placed at y = (24 - 16.5) / 2 = 3.75.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // This must follow setColour(), which would replace the opacity again. The box needs no such
    // step, because drawTickBox() darkens a disabled box itself.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // With a box area of 16.5 the text starts at 16 + 5 = 21 and is the button's width less 23,
    // which leaves 2 pixels free on the right.
    g.drawFittedText (button.getButtonText(), (int) tickWidth + 5, 0, button.getWidth() - ((int) tickWidth + 7), button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

//==============================================================================
void MarvessaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                        int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    const auto buttonColour = box.findColour (juce::ComboBox::buttonColourId);

    g.fillAll (background);
    // While the button is held, background and arrow colour change places here and again at the
    // arrows, so the arrows stay visible in both states.
    g.setColour (isButtonDown ? buttonColour : background);
    g.fillRect (buttonX, buttonY, buttonW, buttonH);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    // A disabled box ends here and so shows no arrows.
    if (! box.isEnabled())
        return;

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Two triangles, one pointing up and one pointing down, mirrored about the middle. In a 20 ×
    // 20 button both span 4 to 16 across; the upper runs from y 3 to 9, the lower from 11 to 17.
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.15f, bx + bw * 0.8f, by + bh * 0.45f, bx + bw * 0.2f, by + bh * 0.45f);
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.85f, bx + bw * 0.8f, by + bh * 0.55f, bx + bw * 0.2f, by + bh * 0.55f);
    g.setColour (isButtonDown ? background : buttonColour);
    g.fillPath (arrows);
}

juce::Font MarvessaLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 16 high gets a font of 13.6; from a height of about 18 the limit of 15 applies. The
    // letters are narrowed to 90%.
    return juce::Font (juce::jmin (15.0f, (float) box.getHeight() * 0.85f)).withHorizontalScale (0.9f);
}

void MarvessaLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    // Without a thumb the bar consists of its background alone.
    if (thumbSize <= 0)
        return;

    // The inset is a quarter of the bar's thickness on each side. A vertical bar 16 wide has inset
    // 4, so its thumb is 8 wide and 8 shorter than thumbSize.
    const auto thickness = (float) (isScrollbarVertical ? width : height);
    const auto inset = thickness * 0.25f;
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<float> ((float) x + inset, (float) thumbStartPosition + inset, (float) width - 2.0f * inset, (float) thumbSize - 2.0f * inset)
        : juce::Rectangle<float> ((float) thumbStartPosition + inset, (float) y + inset, (float) thumbSize - 2.0f * inset, (float) height - 2.0f * inset);

    // The inset can use up a short thumb: with inset 4 a thumbSize of 8 leaves a length of 0.
    if (thumb.isEmpty())
        return;

    const bool active = isMouseOver || isMouseDown;
    const auto fill = active ? juce::Colour (0xFF29AAE1) : bar.findColour (juce::ScrollBar::thumbColourId);
    // Half of the thumb's own thickness, which makes its ends fully round.
    const auto corner = (thickness - 2.0f * inset) * 0.5f;

    g.setColour (fill);
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (fill.contrasting (active ? 0.2f : 0.1f));
    g.drawRoundedRectangle (thumb, corner, 1.0f);
}

void MarvessaLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                            float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Just the plain vertical style is drawn here; the other styles keep the base look.
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V3::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto w = (float) width;
    const auto bottom = (float) (y + height);
    // The thumb's size follows the slider's width: a width of 20 gives a thumb 14 wide and 23.8
    // high.
    const auto tw = 0.7f * w;
    const auto th = 1.7f * tw;

    g.setColour (juce::Colour (0xFF696969));
    // The marks are given as slider values, and the slider converts them to positions, so they
    // follow its range and skew.
    for (auto value : { 1.0, 0.5, 0.316, 0.1 })
    {
        const auto position = (float) slider.getPositionOfValue (value);
        // Positions are squeezed into the track less one thumb height, then moved by half a thumb.
        // With y 0, height 200 and a thumb of 23.8, position 0 gives a line at 12 and position 200
        // one at 188. The thumb's top below uses the same scaling, so its middle line meets a mark
        // when the slider has that value. Change both together.
        const auto lineY = (float) juce::roundToInt (position / bottom * (bottom - th) + th / 2.0f);
        g.drawLine ((float) x, lineY, (float) (x + width), lineY);
    }

    g.setColour (juce::Colours::black);
    // The groove comes after the marks and before the thumb, so it crosses the marks and is
    // covered by the thumb.
    g.fillRect ((float) x + w / 2.0f - 1.0f, (float) y, 2.0f, (float) height);

    const auto t = sliderPos / bottom * (bottom - th);
    const auto cx = (w - tw) / 2.0f;
    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    // The thumb is split into a quarter, a half and a quarter of its height. Each band runs from
    // dark at its top to light at its bottom, which makes visible ridges where two bands meet.
    const float bands[][2] { { t, t + th / 4.0f }, { t + th / 4.0f, t + 3.0f * th / 4.0f }, { t + 3.0f * th / 4.0f, t + th } };

    for (auto& band : bands)
    {
        g.setGradientFill (juce::ColourGradient (thumbColour.darker (0.4f), 0.0f, band[0], thumbColour.brighter (0.1f), 0.0f, band[1], false));
        g.fillRect (cx, band[0], tw, band[1] - band[0]);
    }

    g.setColour (juce::Colours::black);
    // The line across the middle shows the exact value against the marks.
    g.drawLine (cx, t + th / 2.0f, cx + tw, t + th / 2.0f);
    g.drawRect (cx - 0.1f, t, tw + 0.2f, th, 1.5f);
}

void MarvessaLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                           const juce::String& textToShow)
{
    const juce::Colour background (0xFF202020);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);

    // A known progress fills part of the bar inside a border of 2 pixels: width 104 at 0.25 gives
    // 25 pixels. Values outside this range, including exactly 1.0, get the moving stripes instead.
    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour (foreground);
        g.fillRect (2, 2, juce::roundToInt ((width - 4) * progress), height - 4);
    }
    else
    {
        g.setColour (foreground.darker (0.4f));
        g.fillRect (2, 2, width - 4, height - 4);

        // One stripe and one gap together are twice the bar's height. The clock moves them left by
        // one pixel every 40 ms, so with height 20 the pattern repeats after 40 pixels, or 1.6
        // seconds.
        const auto period = (float) (2 * height);
        const auto offset = std::fmod ((float) (juce::Time::getMillisecondCounter() / 40), period);
        juce::Path stripes;

        // Each stripe is half a period wide and leans, its lower edge lying half a period to the
        // left of its upper one. The loop therefore runs a period past the right end to fill the
        // lower corner there.
        for (auto x = -offset; x < (float) width + period; x += period)
            stripes.addQuadrilateral (x, 0.0f, x + period / 2.0f, 0.0f, x, (float) height, x - period / 2.0f, (float) height);

        // The stripes are filled with this picture instead of a plain colour. Its outer 2 pixels
        // are transparent, so the stripes keep clear of the border without a clip region. The size
        // is at least 1 because an image needs some pixels.
        juce::Image tile (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
        {
            // The inner block ends this context before the picture is used as a fill.
            juce::Graphics tg (tile);
            tg.setColour (foreground);
            tg.fillRect (2, 2, width - 4, height - 4);
        }

        g.setTiledImageFill (tile, 0, 0, 0.85f);
        g.fillPath (stripes);
    }

    if (textToShow.isNotEmpty())
    {
        // The text can lie over both the filled and the empty part, so its colour is chosen to
        // contrast with the two.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void MarvessaLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 3.0f, 1.0f);

    constexpr int segments = 7;
    // The segments share the width left after 3 pixels at each end. A meter 76 wide has slots of
    // 10, each with a segment of 8 and a gap of 1 on both sides.
    const auto sw = (w - 6.0f) / (float) segments;
    // The level is rounded to whole segments: 0.6 gives 4.2 and lights 4, 0.95 gives 6.65 and
    // lights all 7. Levels above 1 light no more than 7, and negative ones light none.
    const auto lit = juce::roundToInt (level * (float) segments);

    for (int i = 0; i < segments; ++i)
    {
        // The last segment has a colour of its own when lit, which takes a level of about 0.93.
        if (i < lit)
            g.setColour (juce::Colour (i < segments - 1 ? 0xFF99EB3F : 0xFFFF097A));
        else
            g.setColour (juce::Colour (0xFF3B3B3B).withAlpha (0.6f));

        g.fillRoundedRectangle (3.0f + (float) i * sw + 0.1f * sw, 3.0f, 0.8f * sw, h - 6.0f, 0.1f * sw);
    }
}

void MarvessaLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto bounds = header.getLocalBounds();
    // The outline and dividers use the context's current colour (black unless the caller set one).
    g.fillAll (juce::Colour (0xFFBABABA));
    g.drawRect (bounds, 1);

    // The count covers the visible columns, and the positions use the same numbering. The divider
    // is the last pixel inside a column: one from 0 to 100 gets its line at x 99.
    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

//==============================================================================
juce::Button* MarvessaLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The image cache lets several windows share one decoded picture.
    const auto load = [] (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); };
    // A default colour is fully transparent, so it lays no tint over the pictures below.
    const juce::Colour none;
    juce::Image normal, pressed;

    if (buttonType == juce::DocumentWindow::closeButton)
        normal = pressed = load (BinaryData::WindowBtnClose_png, BinaryData::WindowBtnClose_pngSize);
    else if (buttonType == juce::DocumentWindow::minimiseButton)
        normal = pressed = load (BinaryData::WindowBtnMinimize_png, BinaryData::WindowBtnMinimize_pngSize);
    else if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // ImageButton shows its down picture while toggled on as well, and DocumentWindow toggles
        // this button on while the window is full screen. The second picture is therefore also the
        // one for that state.
        normal = load (BinaryData::WindowBtnMaximize_png, BinaryData::WindowBtnMaximize_pngSize);
        pressed = load (BinaryData::WindowBtnFullScreen_png, BinaryData::WindowBtnFullScreen_pngSize);
    }
    else
        return nullptr;

    // The caller takes ownership of the button.
    auto* button = new juce::ImageButton ("closeWindowButton");
    button->setImages (false, true, true, normal, 1.0f, none, normal, 1.0f, none, pressed, 1.0f, none);
    return button;
}

void MarvessaLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                        juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    auto area = textArea;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto type = alert.getAlertType();
        // Data and size are chosen by two separate chains that must test the types in the same
        // order, or a picture would be read with another one's length. Types other than warning
        // and info get the question picture.
        const auto* data = type == juce::MessageBoxIconType::WarningIcon ? BinaryData::WarningSymbol_svg
                         : type == juce::MessageBoxIconType::InfoIcon ? BinaryData::InformationSymbol_svg
                                                                      : BinaryData::QuestionSymbol_svg;
        const auto size = type == juce::MessageBoxIconType::WarningIcon ? BinaryData::WarningSymbol_svgSize
                        : type == juce::MessageBoxIconType::InfoIcon ? BinaryData::InformationSymbol_svgSize
                                                                     : BinaryData::QuestionSymbol_svgSize;

        // If the picture cannot be read no icon is drawn, but the text still moves aside. In a
        // window 200 high the icon covers y 60 to 130.
        if (auto icon = juce::Drawable::createFromImageData (data, (size_t) size))
            icon->drawWithin (g, { 15.0f, (float) (alert.getHeight() / 2 - 40), 70.0f, 70.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);

        // 85 is the icon's left margin of 15 plus its width of 70. Taking the same amount off the
        // width keeps the right edge where it was.
        area = textArea.withX (textArea.getX() + 85).withWidth (textArea.getWidth() - 85);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, area.toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight(), 1);
}

juce::Font MarvessaLookAndFeel::getAlertWindowMessageFont()  { return juce::Font (15.0f); }
juce::Font MarvessaLookAndFeel::getAlertWindowFont()         { return juce::Font (18.0f); }

//==============================================================================
void MarvessaLookAndFeel::fillTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h)
{
    const juce::Colour bar (0xFF464646);
    // An inactive window has a slightly lighter bar. drawDocumentWindowTitleBar() repeats both
    // shades to choose its text colour, so they must be changed together.
    g.setColour (window.isActiveWindow() ? bar : bar.brighter (0.1f));
    g.fillRect (0, 0, w, h);
    g.setColour (juce::Colour (0xFF323232));
    g.fillRect (0, h - 1, w, 1);
}

void MarvessaLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft)
{
    fillTitleBar (window, g, w, h);

    const bool active = window.isActiveWindow();
    const juce::Font font ((float) h * 0.55f);
    int iconWidth = 0;

    // The icon is scaled to the whole-number font height, plus 4 pixels of space. With a bar 26
    // high the font is 14.3, so a 32 × 32 icon takes 32 * 14 / 32 + 4 = 18.
    if (icon != nullptr && icon->isValid())
        iconWidth = icon->getWidth() * (int) font.getHeight() / juce::jmax (1, icon->getHeight()) + 4;

    // This width covers icon and title together and is cut to the space between the buttons.
    const auto textWidth = juce::jmin (font.getStringWidth (window.getName()) + iconWidth, titleSpaceW);
    // The title is centred on the whole window and then pushed back into its space. In a window
    // 400 wide a title of 100 would start at 150, but a space of 200 starting at 10 moves it to 10
    // + 200 - 100 = 110.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);
    textX = juce::jmin (textX, titleSpaceX + titleSpaceW - textWidth);

    if (iconWidth > 0)
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - (int) font.getHeight()) / 2, iconWidth, (int) font.getHeight(),
                           juce::RectanglePlacement::centred, false);
        // The title follows the icon, and its own width below is reduced by the same amount.
        textX += iconWidth;
    }

    const juce::Colour bar (active ? juce::Colour (0xFF464646) : juce::Colour (0xFF464646).brighter (0.1f));
    g.setFont (font);
    g.setColour (bar.contrasting (1.0f).darker (0.4f));
    // A title too long for its space ends in an ellipsis.
    g.drawText (window.getName(), textX, 0, textWidth - iconWidth, h, juce::Justification::centredLeft, true);
}
