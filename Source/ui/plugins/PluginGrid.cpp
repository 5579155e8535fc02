/*
 * Shows plug-ins as clickable cells and fills in their pictures bit by bit, so that a long list
 * does not block the message thread with file reads. addPlugin appends a cell and restarts the
 * timer, whose ticks walk loadIndex over the children until none is left to try. The mouse and the
 * keyboard both pick through sendSelection. The child order serves as the index for loading, for
 * getCell and for the keyboard's mark.
 */
#include "ui/plugins/PluginGrid.h"

#include "BinaryData.h"
#include "app/widgets/MarvessaLookAndFeel.h"
#include "model/PluginPictureStore.h"

namespace PluginGridLook
{
    static const juce::Colour background (0xff3b3b3b);
    static const juce::Colour defaultTint (255, 170, 98);
    static const juce::Colour keyboardMark (0xff29aae1);
    static constexpr int shortNameLength = 5;

    // Gives null for a format name other than these three, and the cell then has no badge.
    static std::unique_ptr<juce::Drawable> createBadge (const juce::String& formatName)
    {
        if (formatName == "VST")
            return juce::Drawable::createFromImageData (BinaryData::PlugFormatVST2_svg, BinaryData::PlugFormatVST2_svgSize);

        if (formatName == "VST3")
            return juce::Drawable::createFromImageData (BinaryData::PlugFormatVST3_svg, BinaryData::PlugFormatVST3_svgSize);

        if (formatName == "AudioUnit")
            return juce::Drawable::createFromImageData (BinaryData::PlugFormatAU_svg, BinaryData::PlugFormatAU_svgSize);

        return {};
    }
}

//==============================================================================
PluginGrid::PluginGridCell::PluginGridCell (std::unique_ptr<juce::PluginDescription> d)
    : description (d != nullptr ? std::move (d) : std::make_unique<juce::PluginDescription>())
{
    setComponentID ("plugin-cell-" + description->descriptiveName);
    badge = PluginGridLook::createBadge (description->pluginFormatName);

    if (badge != nullptr)
        addAndMakeVisible (*badge);

    setOpaque (true);
    setTooltip (description->descriptiveName);
    shortName = description->descriptiveName.substring (0, PluginGridLook::shortNameLength);
    // Stays in use when the look and feel is of another class. The cell has no parent yet, so the
    // lookup below finds the default look and feel, not one set on the grid.
    tint = PluginGridLook::defaultTint;

    // Names that share their first five letters share a tint. The hash is taken as unsigned:
    // the palette has no colour for a negative index.
    if (auto* look = dynamic_cast<MarvessaLookAndFeel*> (&getLookAndFeel()))
        tint = look->getPaletteColour ((int) ((juce::uint32) shortName.hashCode() & 0x7fffffff));
}

PluginGrid::PluginGridCell::~PluginGridCell() = default;

void PluginGrid::PluginGridCell::loadThumbnail()
{
    if (triedPicture)
        return;

    // Set before the read, so a plug-in without a usable picture is tried once and not on every
    // tick or mouse entry.
    triedPicture = true;
    picture = PluginPictureStore::read (*description, PluginPictureStore::getFolder());
    repaint();
}

void PluginGrid::PluginGridCell::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const bool over = isMouseOver();
    // A cell 100 high has a picture area of 81 rows from y 2 and a name strip of 17 rows from y
    // 82.
    const juce::Rectangle<int> pictureArea (1, 2, w - 2, h - 19);

    g.fillAll (over ? PluginGridLook::background.brighter (0.4f) : PluginGridLook::background);

    if (picture.isValid())
    {
        g.drawImage (picture, pictureArea.toFloat(), juce::RectanglePlacement::centred);
    }
    else
    {
        g.setColour (over ? tint.brighter (0.4f) : tint);
        g.fillRect (pictureArea);
        g.setColour (juce::Colour (0xff000000));
        // The placeholder letters scale with the cell: 25 high in a cell of 100.
        g.setFont (juce::Font ((float) (h / 4)));
        g.drawFittedText (shortName, pictureArea, juce::Justification::centred, 1);
    }

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (15.0f));
    g.drawFittedText (description->descriptiveName, 1, h - 18, w - 2, 17, juce::Justification::centredBottom, 1);

    // Drawn last, so the outline lies over the picture and the name.
    if (keyboardMark)
    {
        g.setColour (PluginGridLook::keyboardMark);
        g.drawRect (getLocalBounds(), 3);
    }
}

void PluginGrid::PluginGridCell::setKeyboardMark (bool marked)
{
    // setKeyboardCell calls this on every cell, so only those whose mark changes are repainted.
    if (keyboardMark != marked)
    {
        keyboardMark = marked;
        repaint();
    }
}

void PluginGrid::PluginGridCell::resized()
{
    // The badge is 30 x 15 and ends at height minus 18, just where the name strip begins: y 67 to
    // 82 in a cell 100 high.
    if (badge != nullptr)
        badge->setTransformToFit (juce::Rectangle<float> ((float) getWidth() - 33.0f, (float) getHeight() - 33.0f, 30.0f, 15.0f),
                                  juce::RectanglePlacement::fillDestination);
}

void PluginGrid::PluginGridCell::mouseEnter (const juce::MouseEvent&)
{
    // Loads ahead of the timer, which later passes over this cell because it has tried.
    loadThumbnail();
    repaint();
}

void PluginGrid::PluginGridCell::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

//==============================================================================
PluginGrid::PluginGrid()
{
    setOpaque (true);
}

PluginGrid::~PluginGrid()
{
    stopTimer();
    // The cells are made with new and a Component does not delete its children, so the grid must
    // do it here.
    deleteAllChildren();
}

void PluginGrid::addPlugin (std::unique_ptr<juce::PluginDescription> description)
{
    auto* cell = new PluginGridCell (std::move (description));
    addAndMakeVisible (cell);   // owned as a child: deleted with the grid or by deleteAllChildren
    // Brings the cell's mouse events to the grid's mouseUp; false leaves out events of the cell's
    // own children.
    cell->addMouseListener (this, false);
    // Adding a child does not change the grid's size, so the layout is asked for explicitly.
    resized();
    startImageLoading();
}

void PluginGrid::startImageLoading()
{
    loadIndex = 0;
    startTimer (loadIntervalMs);
}

void PluginGrid::timerCallback()
{
    loadNextThumbnail();
}

void PluginGrid::loadNextThumbnail()
{
    // Cells that tried already are passed over at once; at most one file is read a tick.
    while (loadIndex < getNumChildComponents())
    {
        auto* cell = dynamic_cast<PluginGridCell*> (getChildComponent (loadIndex++));

        if (cell != nullptr && ! cell->hasTriedPicture())
        {
            cell->loadThumbnail();
            return;
        }
    }

    stopTimer();
}

PluginGrid::PluginGridCell* PluginGrid::getCell (int index) const
{
    return dynamic_cast<PluginGridCell*> (getChildComponent (index));
}

// A grid 500 wide with cells of 120 gives 4 columns. The first cell's width stands for all;
// without cells the divisor is 1, so the result is the grid's width.
int PluginGrid::getNumColumns() const noexcept
{
    // As the layout counts them: the grid's width over a cell's.
    return juce::jmax (1, getWidth() / juce::jmax (1, getChildComponent (0) != nullptr ? getChildComponent (0)->getWidth() : 1));
}

void PluginGrid::setKeyboardCell (int index)
{
    // With 10 cells, index 12 becomes 9 and a negative index becomes -1; an empty grid gives -1
    // for any index.
    index = getNumCells() == 0 || index < 0 ? -1 : juce::jmin (index, getNumCells() - 1);
    keyboardCell = index;

    for (int i = 0; i < getNumCells(); ++i)
        if (auto* cell = getCell (i))
            cell->setKeyboardMark (i == index);
}

bool PluginGrid::pickKeyboardCell()
{
    // Without a mark the index is -1, for which there is no child, so the cast gives null and the
    // method returns false.
    if (auto* cell = getCell (keyboardCell))
    {
        sendSelection (cell->getDescription());
        return true;
    }

    return false;
}

void PluginGrid::paint (juce::Graphics& g)
{
    g.fillAll (PluginGridLook::background);
}

void PluginGrid::mouseUp (const juce::MouseEvent& e)
{
    // The event component is where the mouse went down: for a click on the grid's own background
    // it is the grid, the cast fails and nothing is picked.
    if (auto* cell = dynamic_cast<PluginGridCell*> (e.eventComponent))
        if (cell->getParentComponent() == this)
            sendSelection (cell->getDescription());
}
