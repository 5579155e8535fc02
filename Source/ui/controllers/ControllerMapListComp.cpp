#include "ui/controllers/ControllerMapListComp.h"

#include "BinaryData.h"
#include "app/ApplicationGlobals.h"
#include "app/widgets/ListRowPainting.h"
#include "app/services/ModalPrompts.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"

namespace
{
    struct ControllerMapListButtonKind
    {
        const char* name;
        const char* tooltip;
        const char* image;
        int imageSize;
    };
}

ControllerMapListComp::ControllerMapListComp (ControllerManager& manager)
    : controllerManager (manager),
      controllerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    headLabel.setComponentID ("headLabel");
    headLabel.setFont (juce::Font (17.0f, juce::Font::plain));
    headLabel.setJustificationType (juce::Justification::centredLeft);
    headLabel.setEditable (false);
    addAndMakeVisible (headLabel);

    listBox.setComponentID ("listBox");
    addAndMakeVisible (listBox);

    buttonBar.setComponentID ("buttonBar");
    addAndMakeVisible (buttonBar);

    const ControllerMapListButtonKind kinds[] = {
        { "createbutton",      "Create a new controller map",        BinaryData::PlusSymbolBlack_svg, BinaryData::PlusSymbolBlack_svgSize },
        { "renameButton",      "Rename the selected controller map", BinaryData::RenameIcon_svg,      BinaryData::RenameIcon_svgSize },
        { "deleteButton",      "Delete selected controller map",     BinaryData::DeleteIcon_svg,      BinaryData::DeleteIcon_svgSize },
        { "duplicateButton",   "Duplicate selected controller map",  BinaryData::Duplicate_svg,       BinaryData::Duplicate_svgSize },
        { "quickAssignButton", "Enable Quick Assign",                BinaryData::HC_QuickAssign_svg,  BinaryData::HC_QuickAssign_svgSize },
        { "mapEditorButton",   "Open Map Editor",                    BinaryData::HC_MapButton_svg,    BinaryData::HC_MapButton_svgSize }
    };

    for (const auto& kind : kinds)
    {
        auto* button = buttons.add (new IconButton (kind.name, kind.tooltip));
        button->setComponentID (kind.name);

        if (auto image = juce::Drawable::createFromImageData (kind.image, (size_t) kind.imageSize))
            button->setImages (image.get(), nullptr, nullptr);

        const juce::String name (kind.name);

        // Quick assign is the application command, whose ticked state the button follows.
        if (name == "quickAssignButton" && appCommandManager != nullptr)
            button->setCommandToTrigger (appCommandManager, quickAssignCommand, true);
        else
            button->onClick = [this, name] { buttonClicked (name); };

        buttonBar.addAndMakeVisible (button);
    }

    listBox.setModel (this);
    setSize (300, 340);
}

ControllerMapListComp::~ControllerMapListComp()
{
    listBox.setModel (nullptr);
}

juce::Button* ControllerMapListComp::findButton (const juce::String& buttonId) const
{
    for (auto* button : buttons)
        if (button->getComponentID() == buttonId)
            return button;

    return nullptr;
}

void ControllerMapListComp::buttonClicked (const juce::String& name)
{
    const auto index = listBox.getSelectedRow();

    if (name == "createbutton")
    {
        controllerManager.addNewMap();
    }
    else if (name == "renameButton")
    {
        if (juce::isPositiveAndBelow (index, controllerManager.getNumMaps()))
            controllerManager.renameMap (index);
    }
    else if (name == "deleteButton")
    {
        if (ModalPrompts::showOkCancel ("Remove Controller Map ?", "Do you want to delete the selected controller map?", "Yes", "No"))
            controllerManager.removeMap (index);
    }
    else if (name == "duplicateButton")
    {
        if (juce::isPositiveAndBelow (index, controllerManager.getNumMaps()))
            controllerManager.duplicateMap (index);
    }
    else if (name == "mapEditorButton")
    {
        if (appCommandManager != nullptr)
            appCommandManager->invoke (juce::ApplicationCommandTarget::InvocationInfo (mapControllersCommand), true);

        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
            top->setVisible (false);
    }
}

int ControllerMapListComp::getNumRows()
{
    return controllerManager.getNumMaps();
}

void ControllerMapListComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* map = controllerManager.getMap (row);
    const auto active = map != nullptr && map == controllerManager.getActiveMap();

    paintListRow (map != nullptr ? map->getName() : juce::String ("Map"), row, g, width, height, selected,
                  active ? juce::Colour (55, 155, 192) : juce::Colours::transparentBlack,
                  active ? juce::Colours::black : juce::Colours::transparentBlack, 3);
}

void ControllerMapListComp::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    controllerManager.setActiveMap (controllerManager.getMap (row));
}

void ControllerMapListComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    listBox.updateContent();
    listBox.repaint();
}

void ControllerMapListComp::resized()
{
    headLabel.setBounds (0, 0, 150, 24);
    listBox.setBounds (0, 26, getWidth(), getHeight() - 26 - 44);
    buttonBar.setBounds (0, getHeight() - 42, getWidth(), 40);
}
