// The embedded images: lookup by resource name, the source file names, and every image
// decoding (PNGs at their pixel sizes, SVGs as drawables).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "BinaryData.h"

// Checks the embedded resource tables from two sides. The first test takes a table of names, some
// real and some deliberately wrong, and compares the size, pointer and source file name that the
// lookups return for each. The second test walks the name and file name tables by index, derives
// the resource name from the file name, and passes the bytes found under that name to JUCE's
// decoders. PNGs must match a fixed size table, while SVGs must give a drawable with a visible
// extent.
TEST (EmbeddedImages, LookupByResourceNameGivesDataAndSourceFileNameAndNothingForOtherNames)
{
    struct Case { const char* name; int size; const char* file; };
    const Case cases[] {
        { "ListFolderClosed_png",    BinaryData::ListFolderClosed_pngSize, "List-Folder-Closed.png" },
        { "Splash_png",              BinaryData::Splash_pngSize,           "Splash.png" },
        { "MidiSymbolBlack_svg",     BinaryData::MidiSymbolBlack_svgSize,  "MidiSymbol-Black.svg" },
        { "HC_Button_svg",           BinaryData::HC_Button_svgSize,        "HC_Button.svg" },
        { "List-Folder-Closed.png",  0, nullptr },   // the file name is not a resource name
        { "",                        0, nullptr },
        { "listfolderclosed_png",    0, nullptr },
        { "Nothing_png",             0, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting at -1 shows that the lookup writes the size even for an unknown name, since
        // those rows expect 0.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        EXPECT_EQ (size, c.size);
        EXPECT_EQ (data != nullptr, c.size > 0);

        const auto* file = BinaryData::getNamedResourceOriginalFilename (c.name);
        // A null file name turns into an empty String, so the nullptr rows compare without
        // dereferencing null.
        EXPECT_EQ (juce::String (file), juce::String (c.file));
    }

    int size = 0;
    // Compares addresses: the lookup must return the very array that the named constant refers to.
    EXPECT_EQ (BinaryData::getNamedResource ("ListFolderClosed_png", size), BinaryData::ListFolderClosed_png);
}

TEST (EmbeddedImages, TheTablesHold19PngsThen107SvgsAndEveryImageDecodes)
{
    // 19 + 107 = 126. The loop below relies on this count, so the test stops here if it differs.
    ASSERT_EQ (BinaryData::namedResourceListSize, 126);

    const std::map<juce::String, std::pair<int, int>> pngSizes {
        { "Splash.png", { 700, 467 } }, { "AddPlusButtonLight.png", { 21, 21 } }, { "AddPlusButtonNormal.png", { 21, 21 } },
        { "AddViewSetButton.png", { 31, 29 } }, { "Icon.png", { 140, 140 } }, { "List-Folder-Closed.png", { 14, 12 } },
        { "List-Folder-Open.png", { 14, 12 } }, { "RemoveMinusButtonLight.png", { 21, 21 } },
        { "RemoveMinusButtonNormal.png", { 21, 21 } }, { "TableCheckMark.png", { 13, 13 } }, { "WindowBtnClose.png", { 16, 14 } },
        { "WindowBtnFullScreen.png", { 16, 14 } }, { "WindowBtnMinimize.png", { 16, 14 } }, { "WindowBtnMaximize.png", { 16, 14 } },
        { "IconButtonBack.png", { 42, 42 } }, { "IconButtonBackGreen.png", { 42, 42 } }, { "IconButtonBackRed.png", { 42, 42 } },
        { "InputSymbol.png", { 68, 50 } }, { "SearchIcon.png", { 69, 69 } } };

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        const juce::String file (BinaryData::originalFilenames[i]);
        SCOPED_TRACE (file.toStdString());

        // The resource name is the file name with only letters, digits and "_" kept, the
        // extension's dot becoming "_".
        const auto stem = file.upToLastOccurrenceOf (".", false, false);
        // For "List-Folder-Closed.png" the stem loses its hyphens and becomes "ListFolderClosed",
        // then "_" and "png" make "ListFolderClosed_png".
        const auto expectedName = stem.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_")
                                + "_" + file.fromLastOccurrenceOf (".", false, false);
        EXPECT_EQ (name, expectedName);
        // Pins the order of the table: indices 0 to 18 are PNGs, 19 to 125 are SVGs.
        EXPECT_EQ (file.endsWith (".png"), i < 19);

        int size = 0;
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);

        if (file.endsWith (".png"))
        {
            const auto image = juce::ImageCache::getFromMemory (data, size);
            ASSERT_TRUE (image.isValid());
            // Must come before the at() calls, which throw for a key that is not in the map.
            ASSERT_EQ (pngSizes.count (file), 1u);
            EXPECT_EQ (image.getWidth(), pngSizes.at (file).first);
            EXPECT_EQ (image.getHeight(), pngSizes.at (file).second);
        }
        else
        {
            auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
            ASSERT_NE (drawable, nullptr);
            // An SVG can parse and still draw nothing; empty bounds reveal that.
            EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
        }
    }
}
