/*
 * Stacks the controller strip, the editor and a Close button, and passes the mapping mode on to
 * the editor. The editor must be built before the strip, whose constructor already reads and may
 * set the editor's controller; the strip is also destroyed first. Close hides the parent
 * component, which is the window when the view is a window's content.
 */
#include "ui/controllers/ControllersView.h"

ControllersView::ControllersView (ControllerManager& manager, DataModule& root, juce::ApplicationCommandManager& commands)
    : controllerEditor (manager, root, commands),
      controllersList (manager, root, controllerEditor)
{
    controllerEditor.setName ("controllerEditor");
    controllerEditor.setComponentID ("controllerEditor");
    addAndMakeVisible (controllerEditor);

    controllersList.setName ("controllerList");
    controllersList.setComponentID ("controllerList");
    addAndMakeVisible (controllersList);

    closeButton.setComponentID ("closeButton");
    closeButton.setButtonText (juce::translate ("Close"));
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    setSize (900, 800);
}

ControllersView::~ControllersView()
{
    closeButton.removeListener (this);
}

void ControllersView::setMappingMode (bool mapping)
{
    controllerEditor.setMappingMode (mapping);
}

void ControllersView::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        if (auto* parent = getParentComponent())
            parent->setVisible (false);
}

void ControllersView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

void ControllersView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    controllersList.setBounds (0, 0, w, 60);
    // At a height of 800 the editor spans 62 to 765 and Close 771 to 795; below 97 the editor's
    // height stops at 0.
    controllerEditor.setBounds (0, 62, w, juce::jmax (0, h - 97));
    closeButton.setBounds (w - 152, h - 29, 150, 24);
}
