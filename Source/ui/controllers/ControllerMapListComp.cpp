/*
 * Lists the controller maps with a bar of buttons that act on the selected row, and makes a
 * double-clicked map the active one. The actions go to the controller manager or the command
 * manager and don't update the list themselves; the manager's change message does that through
 * changeListenerCallback. Rows are read from the manager at each use, so no copy of the maps is
 * kept here. Quick assign differs from the other buttons in that it triggers an application
 * command and only mirrors the manager's state.
 */
#include "ui/controllers/ControllerMapListComp.h"

#include "BinaryData.h"
#include "services/ListRowPainting.h"
#include "services/ModalPrompts.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"

namespace
{
    struct ControllerMapListButtonKind
    {
        // Serves as the button's name, its component id and the key that buttonClicked compares,
        // so the spelling must match there exactly, including the small b in "createbutton". A
        // mismatch leaves the button without effect.
        const char* name;
        const char* tooltip;
        const char* image;
        // Length of the image data in bytes, as the drawable loader needs it.
        int imageSize;
    };
}

ControllerMapListComp::ControllerMapListComp (ControllerManager& manager, juce::ApplicationCommandManager& commands)
    : controllerManager (manager),
      commandManager (commands),
      controllerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    headLabel.setComponentID ("headLabel");
    headLabel.setText (juce::translate ("Controller Maps:"), juce::dontSendNotification);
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
        auto* button = buttons.add (new IconButton (kind.name, juce::translate (kind.tooltip)));
        button->setComponentID (kind.name);

        if (auto image = juce::Drawable::createFromImageData (kind.image, (size_t) kind.imageSize))
        {
            // The create and rename pictures are drawn in black: on the bar they take the colour
            // the buttons give their text on their background, as the bar's other icons have.
            image->replaceColour (juce::Colours::black, button->getTextColour());
            button->setImages (image.get(), nullptr, nullptr);
        }

        const juce::String name (kind.name);

        // Quick assign is the application command, whose ticked state the button follows.
        if (name == "quickAssignButton")
            button->setCommandToTrigger (&commandManager, quickAssignCommand, true);
        else
            button->onClick = [this, name] { buttonClicked (name); };

        buttonBar.addAndMakeVisible (button);
    }

    // Follows the loop because showQuickAssignState looks its button up by id and would find none
    // earlier. The size comes last so that resized lays out complete children; it is also the size
    // a call-out box takes from its content.
    listBox.setModel (this);
    showQuickAssignState();
    setSize (300, 340);
}

ControllerMapListComp::~ControllerMapListComp()
{
    // The list is a member and outlives this destructor's body, so it must stop asking this object
    // for rows.
    listBox.setModel (nullptr);
}

juce::Button* ControllerMapListComp::findButton (const juce::String& buttonId) const
{
    for (auto* button : buttons)
        if (button->getComponentID() == buttonId)
            return button;

    return nullptr;
}

// Reads the selection at the moment of the click. It is -1 when no row is selected, which
// isPositiveAndBelow rejects; creating a map and opening the map editor ignore it.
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
        // Without a selected row there is nothing to delete, and nothing to ask.
        if (! juce::isPositiveAndBelow (index, controllerManager.getNumMaps()))
            return;

        // Held weakly because the map can vanish during the question. If it was row 2 and the map
        // at row 0 goes meanwhile, indexOfMap now gives 1, where the old index would hit its
        // neighbour.
        const juce::WeakReference<ControllerMap> selected (controllerManager.getMap (index));

        if (! ModalPrompts::showOkCancel ({ this, selected }, juce::translate ("Remove Controller Map ?"),
                                          juce::translate ("Do you want to delete the selected controller map?"),
                                          juce::translate ("Yes"), juce::translate ("No")))
            return;

        // The rows may have moved while the question was open: remove the map that was asked about.
        controllerManager.removeMap (controllerManager.indexOfMap (selected.get()));
    }
    else if (name == "duplicateButton")
    {
        if (juce::isPositiveAndBelow (index, controllerManager.getNumMaps()))
            controllerManager.duplicateMap (index);
    }
    else if (name == "mapEditorButton")
    {
        // The true argument posts the command, so it runs after this click handler rather than
        // inside it. The fallback below, for a list hosted outside a call-out box, leaves out the
        // case where this component is itself the top level.
        commandManager.invoke (juce::ApplicationCommandTarget::InvocationInfo (mapControllersCommand), true);

        // The call-out box goes (a hidden one would stay modal).
        if (auto* box = dynamic_cast<juce::CallOutBox*> (getTopLevelComponent()))
            box->dismiss();
        else if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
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
    // Compared by pointer, so two maps with the same name can't both be marked. The null check
    // keeps a missing map from matching when no map is active.
    const auto active = map != nullptr && map == controllerManager.getActiveMap();

    paintListRow (map != nullptr ? map->getName() : juce::String ("Map"), row, g, width, height, selected,
                  active ? juce::Colour (55, 155, 192) : juce::Colours::transparentBlack,
                  active ? juce::Colours::black : juce::Colours::transparentBlack, 3);
}

void ControllerMapListComp::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Only passes the choice on; the highlight moves when the list is next repainted, as after the
    // manager's change message.
    controllerManager.setActiveMap (controllerManager.getMap (row));
}

void ControllerMapListComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // updateContent picks up a changed number of rows; the repaint is needed too, since a rename
    // or a new active map leaves the count as it was.
    listBox.updateContent();
    listBox.repaint();
    showQuickAssignState();
}

// Sets the state without notification, because JUCE treats a notified toggle as a click, which
// would trigger the command again.
void ControllerMapListComp::showQuickAssignState()
{
    // The command's ticked state is the manager's; the manager tells of every switch (key,
    // application bar, time-out), also where nobody refreshes the commands.
    if (auto* button = findButton ("quickAssignButton"))
        button->setToggleState (controllerManager.isQuickAssignActive(), juce::dontSendNotification);
}

void ControllerMapListComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (69, 69, 69));
}

// At the constructor's 300 x 340 the list gets 296 x 277 and ends at y = 302, and the bar runs
// from 305 to 337. The 63 is the 25 above the list plus the 35 kept for the bar and a gap of 3.
void ControllerMapListComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    headLabel.setBounds (0, 0, 150, 24);
    listBox.setBounds (2, 25, w - 4, juce::jmax (0, h - 63));
    buttonBar.setBounds (2, h - 35, w - 4, 32);
}
