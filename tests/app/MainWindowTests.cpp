// The main window's frame: the menu bar inside the 23-pixel title bar, windowed and full
// screen, with the content right below the title bar.
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"

namespace
{
    // Two names give the menu bar something to lay out; the menus themselves stay empty because
    // the test opens none.
    struct FrameTestMenus final : public juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override                    { return { "Project", "View" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override                       {}
    };
}

TEST (GuiMainWindowFrame, TheMenuBarSitsInTheTitleBarWindowedAndFullScreen)
{
    // An assertion, so that without a display the test ends before it creates a window.
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    FrameTestMenus menus;
    juce::Component content;
    content.setSize (800, 500);

    MainWindow window ("Velunor", juce::Colours::red, juce::DocumentWindow::allButtons, true);
    // With true the window takes its size from the content, so the content needs its 800 by 500
    // beforehand. The window does not own it.
    window.setContentNonOwned (&content, true);
    window.setMenuBar (&menus, 20);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    velunor::test::pumpUntil ([&] { return window.isShowing(); });

    EXPECT_EQ (window.getTitleBarHeight(), 23);
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff151515)) << "in place of the colour passed in";
    EXPECT_TRUE (window.isOpaque());

    const auto border = window.getBorderThickness();
    ASSERT_NE (window.getMenuBarComponent(), nullptr);
    EXPECT_EQ (window.getMenuBarComponent()->getBounds(), juce::Rectangle<int> (40, 6, 390, 20));
    // A plain DocumentWindow would push the content down by the menu bar's 20 pixels as well.
    EXPECT_EQ (content.getY(), border.getTop() + 23) << "no menu-bar height below the title bar";
    EXPECT_EQ (content.getHeight(), 500);

    // The window system may apply a change of state later, so the bounds are awaited. Only y
    // differs between the states: 6 windowed, 2 full screen.
    const auto menuBarAt = [&window] (juce::Rectangle<int> bounds)
    {
        return velunor::test::pumpUntil ([&] { return window.getMenuBarComponent()->getBounds() == bounds; });
    };

    window.setFullScreen (true);
    EXPECT_TRUE (menuBarAt ({ 40, 2, 390, 20 })) << window.getMenuBarComponent()->getBounds().toString();

    window.setFullScreen (false);
    EXPECT_TRUE (menuBarAt ({ 40, 6, 390, 20 })) << window.getMenuBarComponent()->getBounds().toString();
    juce::Desktop::getInstance().setKioskModeComponent (&window, false);
    EXPECT_TRUE (menuBarAt ({ 40, 2, 390, 20 })) << "the kiosk component too";
    juce::Desktop::getInstance().setKioskModeComponent (nullptr, false);
    EXPECT_TRUE (menuBarAt ({ 40, 6, 390, 20 })) << window.getMenuBarComponent()->getBounds().toString();

    // Menus and content are locals of this test, so the window gives up both while they still
    // exist.
    window.setMenuBar (nullptr);
    window.clearContentComponent();
}
