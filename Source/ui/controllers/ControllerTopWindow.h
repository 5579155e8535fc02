#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllersView.h"

/** The "Controllers" desktop window, created hidden; the close button hides it. Its content is
    the ControllersView (900 x 800), made when there is a controller manager and a model root.
    It joins the desktop at once when there is a display.

    Message thread only.
*/
class ControllerTopWindow final : public juce::DocumentWindow
{
public:
    ControllerTopWindow (ControllerManager* controllerManager, DataModule* dataModule);
    ~ControllerTopWindow() override;

    /** The content, owned by the window; null without a model. */
    ControllersView* controllersView = nullptr;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerTopWindow)
};
