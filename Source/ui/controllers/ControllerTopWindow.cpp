/*
 * Builds a window around a ControllersView and ties its stacking to the main window. The view is
 * created only when both the manager and the model are given, and the window then sizes itself to
 * fit it. Closing just hides the window, so the view and its state are kept for the next showing.
 */
#include "ui/controllers/ControllerTopWindow.h"

ControllerTopWindow::ControllerTopWindow (ControllerManager* controllerManager, DataModule* dataModule,
                                          juce::ApplicationCommandManager& commandManager)
    : juce::DocumentWindow ("Controllers", juce::Colour (0xff151515),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton,
                            false)
{
    setComponentID ("controllers-window");
    if (controllerManager != nullptr && dataModule != nullptr)
    {
        controllersView = new ControllersView (*controllerManager, *dataModule, commandManager);
        setContentOwned (controllersView, true);
    }
    setResizable (true, false);

    // The base class was told not to join the desktop, since a native window needs a display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        addToDesktop();
}

ControllerTopWindow::~ControllerTopWindow() = default;

void ControllerTopWindow::keepAbove (juce::Component* mainWindow)
{
   #if JUCE_WINDOWS
    setAlwaysOnTop (true);
   #endif

    ownership.setOwner (mainWindow);
}

void ControllerTopWindow::closeButtonPressed()
{
    setVisible (false);
}
