/*
 * Keeps the menu bar at a fixed place inside the title bar and leaves it out of the content
 * border.
 */
#include "app/MainWindow.h"

MainWindow::MainWindow (const juce::String& name, juce::Colour backgroundColour, int buttonsNeeded, bool addToDesktop)
    : juce::DocumentWindow (name, backgroundColour, buttonsNeeded, addToDesktop)
{
    setTitleBarHeight (titleBarHeight);
    setBackgroundColour (juce::Colour (0xff151515));
}

MainWindow::~MainWindow() = default;

void MainWindow::resized()
{
    // Runs first because the base layout also positions the menu bar; the bounds set below replace
    // that.
    juce::DocumentWindow::resized();

    if (auto* bar = getMenuBarComponent())
    {
        bar->setComponentID ("menu-bar");
        // Gives y 2 in full screen or kiosk mode and 2 + 4 = 6 otherwise.
        const bool fullScreen = isFullScreen() || juce::Desktop::getInstance().getKioskModeComponent() == this;
        bar->setBounds (menuBarX, fullScreen ? menuBarY : menuBarY + 4, menuBarWidth, menuBarHeight);
    }
}

juce::BorderSize<int> MainWindow::getContentComponentBorder()
{
    auto border = getBorderThickness();

    if (! isUsingNativeTitleBar())
        border.setTop (border.getTop() + getTitleBarHeight());

    return border;
}
