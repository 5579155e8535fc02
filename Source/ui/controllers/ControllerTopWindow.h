#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/WindowStacking.h"
#include "ui/controllers/ControllersView.h"

/** The "Controllers" desktop window, created hidden; the close button hides it. Its content is
    the ControllersView (900 x 800), made when there is a controller manager and a model root.
    It joins the desktop at once when there is a display.

    Message thread only.
*/
class ControllerTopWindow final : public juce::DocumentWindow
{
public:
    ControllerTopWindow (ControllerManager* controllerManager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~ControllerTopWindow() override;

    /** The content, owned by the window; null without a model. */
    ControllersView* controllersView = nullptr;

    /** Keeps the window above the main window: on Windows always on top, elsewhere owned by it
        (WindowStacking), so that it stays above the main window and no other program's. */
    void keepAbove (juce::Component* mainWindow);
    juce::Component* getOwnerWindow() const noexcept     { return ownership.getOwner(); }

    void closeButtonPressed() override;

private:
    WindowStacking::Ownership ownership { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerTopWindow)
};
