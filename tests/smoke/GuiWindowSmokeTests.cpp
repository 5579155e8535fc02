// Windows on the private Xvfb display, and pictures of components saved as PNG.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"

using velunor::test::VirtualDisplay;

TEST (GuiWindowSmoke, AWindowOpensOnTheVirtualDisplayAndItsPictureIsSaved)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);

    struct Filled final : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
    };

    // Declared before the window, which only borrows it, so the content outlives the window.
    Filled content;
    juce::DocumentWindow window ("Smoke", juce::Colours::black, 0);
    window.setContentNonOwned (&content, false);
    window.setBounds (100, 100, 320, 200);
    window.setVisible (true);

    // The picture is taken only once the window has a native peer, and messages are pumped until
    // then.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return window.isOnDesktop() && window.getPeer() != nullptr; }));

    const auto shot = VirtualDisplay::saveSnapshot (content, "GuiWindowSmoke");
    ASSERT_TRUE (shot.existsAsFile());

    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    // Reads the colour back from the saved file, so painting, saving and loading are all covered
    // by one pixel.
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), juce::Colours::orange.getARGB());

    // Detaches the borrowed content before both locals are destroyed.
    window.clearContentComponent();
}
