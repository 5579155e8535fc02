/*
 * Defines the colours that JUCE widgets look up and draws the menu bar and the title bars of
 * document windows. The constructor fills the palette and registers the colour scheme; the drawing
 * methods use fixed colours of their own. Menu items are measured and painted with the one font
 * from getMenuBarFont, so the width reserved for an item matches its text. A title bar is painted
 * in two steps: fillTitleBar lays the background, then the window's name goes over it.
 */
#include "app/MarvessaLookAndFeel.h"

MarvessaLookAndFeel::MarvessaLookAndFeel()
{
    // getPaletteColour indexes this list, so reordering it changes which tint an index stands for:
    // 0 gives 0xFF4FC4F6 and 8 gives 0xFF8DBF67.
    palette.addArray ({ juce::Colour (0xFF4FC4F6), juce::Colour (0xFFFCB150), juce::Colour (0xFFE36176),
                        juce::Colour (0xFF11A8AB), juce::Colour (0xFF8DE690), juce::Colour (0xFF728CB8),
                        juce::Colour (0xFFFFD673), juce::Colour (0xFF225B66), juce::Colour (0xFF8DBF67) });

    // Arial where the system has it; elsewhere (Linux) JUCE's own sans-serif choice, because a
    // missing typeface would draw no text at all.
    if (juce::Font::findAllTypefaceNames().contains ("Arial"))
        setDefaultSansSerifTypefaceName ("Arial");

    // Named because the toolbar's hover and pressed shades at the end of the table are derived
    // from it.
    const juce::Colour toolbar (0xFF3B3B3B);
    // Pairs of colour id and colour, applied in order: if an id appeared twice, the later pair
    // would win.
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

    // These are defaults: a colour set on a component itself is found before the one registered
    // here.
    for (auto& [id, colour] : scheme)
        setColour (id, colour);
}

MarvessaLookAndFeel::~MarvessaLookAndFeel() = default;

juce::Colour MarvessaLookAndFeel::getPaletteColour (int index) const
{
    // The remainder keeps the sign of the index: 11 gives entry 2, -1 gives -1 and so transparent
    // black, while -9 gives 0 and so the first colour.
    const auto remainder = index % palette.size();
    return remainder < 0 ? juce::Colours::transparentBlack : palette[remainder];
}

//==============================================================================
void MarvessaLookAndFeel::drawMenuBarBackground (juce::Graphics&, int, int, bool, juce::MenuBarComponent&)
{
}

// MainWindow replaces the height that follows from this with its own menuBarHeight.
int MarvessaLookAndFeel::getDefaultMenuBarHeight()   { return 25; }

juce::Font MarvessaLookAndFeel::getMenuBarFont (juce::MenuBarComponent& bar, int, const juce::String&)
{
    // Scales with the bar: a bar 20 pixels high gets a font height of 16.
    return juce::Font ((float) bar.getHeight() * 0.8f);
}

int MarvessaLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText)
{
    // The 12 extra pixels leave 6 on each side, since drawMenuBarItem centres the text.
    return getMenuBarFont (bar, itemIndex, itemText).getStringWidth (itemText) + 12;
}

void MarvessaLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                           bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    // Other items get no fill, so the title bar shows through behind their text;
    // drawMenuBarBackground paints nothing either.
    if (isMouseOverItem || isMenuOpen)
    {
        g.setColour (juce::Colour (0xFF464646).brighter (0.1f));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colours::white);
    g.setFont (getMenuBarFont (bar, itemIndex, itemText));
    // One line at most: text too wide for the item is squeezed or shortened, not wrapped.
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Font MarvessaLookAndFeel::getPopupMenuFont()   { return juce::Font (15.0f); }

//==============================================================================
void MarvessaLookAndFeel::fillTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h)
{
    const juce::Colour bar (0xFF464646);
    // An inactive window gets the slightly lighter bar, which tells it from the active one.
    g.setColour (window.isActiveWindow() ? bar : bar.brighter (0.1f));
    g.fillRect (0, 0, w, h);
    g.setColour (juce::Colour (0xFF323232));
    // Drawn after the fill because it covers the fill's bottom row, y = h - 1, as a dividing line.
    g.fillRect (0, h - 1, w, 1);
}

void MarvessaLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW, const juce::Image*, bool drawTitleTextOnLeft)
{
    // Must come before the text, as it fills the whole bar. The icon argument is ignored, so no
    // icon is drawn.
    fillTitleBar (window, g, w, h);

    const juce::Font font ((float) h * 0.55f);
    // Capped at the free space, which also keeps the right-hand limit below from falling left of
    // titleSpaceX.
    const auto textWidth = juce::jmin (font.getStringWidth (window.getName()), titleSpaceW);
    // Centres on the whole bar, not on the free space, and then moves the text into that space.
    // With w 400, text 80 wide and a space of 170 from x 20, the centre gives 160, but the limit
    // 20 + 170 - 80 moves it to 110.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);
    textX = juce::jmin (textX, titleSpaceX + titleSpaceW - textWidth);

    g.setFont (font);
    g.setColour (juce::Colours::white.darker (0.4f));
    // The last argument ends a name that was cut to titleSpaceW with an ellipsis.
    g.drawText (window.getName(), textX, 0, textWidth, h, juce::Justification::centredLeft, true);
}
