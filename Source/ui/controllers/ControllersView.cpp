#include "ui/controllers/ControllersView.h"

#include "control/ControllerManager.h"
#include "control/VnController.h"

ControllersView::ControllersView (ControllerManager* manager, DataModule* root)
    : controllerManager (manager), dataModule (root)
{
    controllerList.setComponentID ("controllerList");
    controllerList.setModel (this);
    addAndMakeVisible (controllerList);

    modeLabel.setComponentID ("controllerEditor");
    modeLabel.setFont (juce::Font (17.0f));
    modeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (modeLabel);

    closeButton.setComponentID ("closeButton");
    closeButton.onClick = [this]
    {
        if (auto* parent = getParentComponent())
            parent->setVisible (false);
    };
    addAndMakeVisible (closeButton);

    if (controllerManager != nullptr)
        controllerEvents.emplace (*controllerManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                                  &juce::ChangeBroadcaster::removeChangeListener);

    setMappingMode (false);
    setSize (900, 800);
}

ControllersView::~ControllersView()
{
    controllerList.setModel (nullptr);
}

void ControllersView::setMappingMode (bool mapping)
{
    mappingMode = mapping;
    modeLabel.setText (mapping ? "Map Controls to parameters" : "Create and edit hardware controllers", juce::dontSendNotification);
}

juce::StringArray ControllersView::getControllerNames() const
{
    juce::StringArray names;

    for (int i = 0; controllerManager != nullptr && i < controllerManager->getNumControllers(); ++i)
        if (auto* controller = controllerManager->getController (i))
            names.add (controller->getName());

    return names;
}

int ControllersView::getNumRows()
{
    return controllerManager != nullptr ? controllerManager->getNumControllers() : 0;
}

void ControllersView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff379bc0));

    g.setColour (juce::Colours::white);
    g.drawText (getControllerNames()[row], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

void ControllersView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    controllerList.updateContent();
    controllerList.repaint();
}

void ControllersView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

void ControllersView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    controllerList.setBounds (0, 0, w, 60);
    modeLabel.setBounds (0, 62, w, juce::jmax (0, h - 97));
    closeButton.setBounds (w - 152, h - 29, 150, 24);
}
