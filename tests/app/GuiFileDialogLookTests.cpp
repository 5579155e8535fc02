// The file dialogs as the program shows them on Linux (JUCE's own dialog, in the program's look):
// every text in them stands out from what it is drawn on (test-shots/GuiFileDialogs-*.png).
#include <gtest/gtest.h>

#include "app/widgets/MarvessaLookAndFeel.h"
#include "rig/VirtualDisplay.h"

namespace
{
    /** The contrast ratio of two colours (WCAG): 1 for the same, 21 for black on white. */
    double fileDialogContrast (juce::Colour a, juce::Colour b)
    {
        // Weighted sum of the linear channels, from 0 for black to 1 for white. Green counts most
        // and blue least, as the eye sees them.
        const auto luminance = [] (juce::Colour c)
        {
            const auto channel = [] (juce::uint8 v)
            {
                // Dividing by a double keeps the fraction; an integer division would give 0 for
                // every value below 255.
                const auto s = v / 255.0;
                // Undoes the sRGB curve: a straight line near black, a power curve above it. 255
                // gives s = 1 and so 1.0, and 0 gives 0.
                return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
            };

            return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
        };

        const auto la = luminance (a), lb = luminance (b);
        // Lighter over darker, so the order of the arguments does not matter. White and black give
        // (1 + 0.05) / (0 + 0.05) = 21, and the 0.05 also keeps the divisor above zero.
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }
}

TEST (GuiFileDialogs, TheNamesInTheFileDialogsStandOutFromWhatTheyAreDrawnOn)
{
    MarvessaLookAndFeel look;
    // Set before any component exists, so that the dialog is built and laid out with this look.
    // JUCE keeps only a pointer to it, so it has to be cleared again before look goes out of
    // scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velunor-file-dialog", {});
    ASSERT_TRUE (folder.createDirectory());

    for (auto name : { "First Show.rack2", "Second Show.rack2", "Tour 2026.rack2" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    ASSERT_TRUE (folder.getChildFile ("Backups").createDirectory());

    {
        // What juce::FileChooser builds on Linux when no native dialog is at hand.
        juce::WildcardFileFilter filter ("*.rack2", "*", "Projects");
        // The browser keeps a pointer to the filter without owning it, so the filter is declared
        // first and is destroyed last.
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, &filter, nullptr);
        // The box refers to the browser rather than owning it. Both live in this inner scope, so
        // they are gone before the look is reset and the folder is deleted.
        juce::FileChooserDialogBox box ("Open project", {}, browser, false,
                                        browser.findColour (juce::AlertWindow::backgroundColourId));
        box.centreWithDefaultSize();
        box.setVisible (true);
        browser.setFileName ("Tour 2026.rack2");

        // The list fills as the folder is read (its thread).
        for (int i = 0; i < 100 && browser.getNumSelectedFiles() == 0 && ! folder.getChildFile ("Backups").isDirectory(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // Runs the message loop for 300 ms, as list updates and layout changes reach the
        // components through messages on this thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        const auto picture = box.createComponentSnapshot (box.getLocalBounds());
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("GuiFileDialogs-open.png");
        // FileOutputStream appends to an existing file, so a picture left by an earlier run has to
        // go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));

        juce::Label* caption = nullptr;

        // The caption has no accessor here, so it is found by type among the browser's direct
        // children. Should there be several labels, the last one wins, and the check of its text
        // below confirms which one was found.
        for (auto* child : browser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                caption = label;

        ASSERT_NE (caption, nullptr);
        ASSERT_EQ (caption->getText(), "file:");

        // Each text against what it is drawn on.
        struct Pair { const char* what; juce::Colour text, ground; };
        // Each row pairs a text colour with the colour behind it, both resolved through the live
        // components, so colours set on a component count as well as those of the look.
        const Pair pairs[] {
            { "file names in the list", browser.findColour (juce::DirectoryContentsDisplayComponent::textColourId),
                                        browser.findColour (juce::ListBox::backgroundColourId) },
            { "the selected file",      browser.findColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId),
                                        browser.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId) },
            { "the file name field",    browser.findColour (juce::FileBrowserComponent::filenameBoxTextColourId),
                                        browser.findColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId) },
            { "the folder box",         browser.findColour (juce::FileBrowserComponent::currentPathBoxTextColourId),
                                        browser.findColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId) },
            { "the field's caption",    caption != nullptr ? caption->findColour (juce::Label::textColourId) : juce::Colours::transparentBlack,
                                        box.findColour (juce::AlertWindow::backgroundColourId) },
            { "the title",              box.findColour (juce::FileChooserDialogBox::titleTextColourId),
                                        box.findColour (juce::AlertWindow::backgroundColourId) },
        };

        // 4.5 is the WCAG minimum for text of normal size. EXPECT lets the loop go on, so one run
        // reports every pair that falls short, with both colours including their alpha.
        for (auto& p : pairs)
            EXPECT_GE (fileDialogContrast (p.text, p.ground), 4.5) << p.what << ": " << p.text.toDisplayString (true)
                                                                   << " on " << p.ground.toDisplayString (true);
    }

    // Back to JUCE's built-in look while the local one still exists; otherwise the default would
    // point at a destroyed object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    folder.deleteRecursively();
}
