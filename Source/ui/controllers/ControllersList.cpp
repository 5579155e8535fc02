/*
 * Keeps a row of buttons in step with the manager's list of controllers and with the controller
 * shown in the editor. A change message from the manager leads to updateButtons, which adds or
 * drops buttons at the end and rebinds the whole row by index, so a button belongs to a position
 * and not to one controller. Ordinary clicks go through buttonClicked to the editor; right presses
 * go from the button to showControllerMenu, whose choice can shrink the list and delete the very
 * button that was pressed.
 */
#include "ui/controllers/ControllersList.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "control/CompanionController.h"
#include "control/ControllerManager.h"
#include "control/MackieMCU.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/NewControllerMenu.h"

#include <utility>

namespace
{
    const juce::Colour controllersListBackground (0xff151515);

    /** The image of a controller's kind: the Mackie surface, other MIDI controllers, the
        companion surface, other OSC controllers. */
    std::unique_ptr<juce::Drawable> createControllersListImage (const VnController& controller)
    {
        const auto type = controller.getTypeName();
        const auto protocol = controller.getShortType();

        // The specific surface is tested before its protocol: a Mackie surface also reports MIDI
        // and would get the general MIDI image if the next test came first.
        if (protocol == "MIDI" && type == MackieMCU::typeName)
            return juce::Drawable::createFromImageData (BinaryData::MCUicon_svg, (size_t) BinaryData::MCUicon_svgSize);

        if (protocol == "MIDI")
            return juce::Drawable::createFromImageData (BinaryData::MidiSymbolBlue_svg, (size_t) BinaryData::MidiSymbolBlue_svgSize);

        if (type == CompanionController::typeName)
            return juce::Drawable::createFromImageData (BinaryData::Companion_svg, (size_t) BinaryData::Companion_svgSize);

        if (protocol == "OSC")
            return juce::Drawable::createFromImageData (BinaryData::EthernetSymbol_svg, (size_t) BinaryData::EthernetSymbol_svgSize);

        // Without an image for the kind, setController leaves the button's present image in place.
        return nullptr;
    }

    void showControllersListCallOut (std::unique_ptr<juce::Component> content, juce::Component& target)
    {
        if (content == nullptr)
            return;

        // With no parent component the box is a desktop window of its own, hence the target's
        // screen bounds.
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), target.getScreenBounds(), nullptr);
        box.toFront (true);
    }
}

//==============================================================================
ControllersList::ControllerListButton::ControllerListButton (ControllersList& owner, const juce::String& buttonName)
    : IconButton (buttonName, {}),
      list (owner)
{
    setComponentID (buttonName);
    setEdgeIndent (7.0f);
    setTextBelowImage (true);
    setBackgroundOnColour (juce::Colour (153, 235, 63));
}

ControllersList::ControllerListButton::~ControllerListButton() = default;

void ControllersList::ControllerListButton::setController (VnController* newController)
{
    // A deleted controller already reads as null here, so comparing alone would skip the clean-up
    // when null is bound after it. For the same live controller the registration stays, and just
    // the text and image below are refreshed.
    if (newController != controller.get() || newController == nullptr)
    {
        controllerEvents.reset();
        controller = newController;

        if (newController != nullptr)
            controllerEvents.emplace (*newController, static_cast<juce::ChangeListener&> (*this),
                                      &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
    }

    setButtonText (newController != nullptr ? newController->getName() : juce::String());

    if (newController == nullptr)
        return;

    if (auto normal = createControllersListImage (*newController))
    {
        // replaceColour alters a drawable in place, so the recolouring is done on a copy and the
        // normal image keeps its light grey.
        auto over = normal->createCopy();
        over->replaceColour (juce::Colour (221, 221, 221), juce::Colours::black);
        setImages (normal.get(), over.get(), normal.get());
    }
}

void ControllersList::ControllerListButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* shown = controller.get())
        setButtonText (shown->getName());
}

void ControllersList::ControllerListButton::mouseDown (const juce::MouseEvent& event)
{
    pressTakenByMenu = false;

    if (event.mods.isPopupMenu() && controller != nullptr)
    {
        // The menu waits in a modal loop, and its choice may remove this button's controller.
        const ModalPrompts::Watched self (this);
        const auto answered = list.showControllerMenu (*this);

        // If the row shrank, this button may have been deleted, and then no member may be touched.
        // With three controllers it is the third button that goes, whichever controller is
        // removed.
        if (self.isGone())
            return;

        if (answered)
        {
            // The base class is not told of this press, so the drag and release that may follow
            // are withheld from it too.
            pressTakenByMenu = true;
            setState (buttonNormal);
            return;
        }
    }

    IconButton::mouseDown (event);
}

void ControllersList::ControllerListButton::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressTakenByMenu)
        IconButton::mouseDrag (event);
}

void ControllersList::ControllerListButton::mouseUp (const juce::MouseEvent& event)
{
    if (std::exchange (pressTakenByMenu, false))
    {
        setState (buttonNormal);
        return;
    }

    IconButton::mouseUp (event);
}

//==============================================================================
ControllersList::ControllersList (ControllerManager& manager, DataModule& root, ControllerEditor& controllerEditor)
    : controllerManager (manager),
      dataModule (root),
      editor (controllerEditor),
      managerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    addAndMakeVisible (viewport);
    // The false keeps ownership here: the grid is a member, which the viewport must not delete.
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (false, true);
    grid.setFillColumnsFirst (true);

    addButton.setComponentID ("add");
    addButton.setTooltip (juce::translate ("Click to add a new controller"));

    if (auto image = juce::Drawable::createFromImageData (BinaryData::PlusSymbolBlack_svg, (size_t) BinaryData::PlusSymbolBlack_svgSize))
        addButton.setImages (image.get(), nullptr, nullptr);

    addButton.setEdgeIndent (30.0f);
    addButton.setAlwaysTransparent (true);
    addButton.addListener (this);
    grid.setCellSize (40, 40);
    grid.addAndMakeVisible (addButton);

    updateButtons();
}

ControllersList::~ControllersList()
{
    addButton.removeListener (this);

    for (auto* button : buttons)
        button->removeListener (this);

    buttons.clear();
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void ControllersList::updateButtons()
{
    // The count before the change decides at the end whether a controller was added. If one is
    // swapped for another and the total stays the same, the buttons are rebound but the editor's
    // controller is left alone.
    const auto numBefore = buttons.size();
    const auto n = controllerManager.getNumControllers();

    while (buttons.size() < n)
    {
        auto* button = buttons.add (new ControllerListButton (*this, "Button" + juce::String (buttons.size())));
        grid.addAndMakeVisible (button);
        button->addListener (this);
    }

    while (buttons.size() > n)
    {
        auto* last = buttons.getLast();
        last->removeListener (this);
        grid.removeChildComponent (last);
        buttons.removeLast();
    }

    for (int i = 0; i < n; ++i)
    {
        auto* controller = controllerManager.getController (i);
        buttons.getUnchecked (i)->setController (controller);
        buttons.getUnchecked (i)->setToggleState (controller != nullptr && controller == editor.getController(), juce::dontSendNotification);
    }

    // New buttons were added after the add button, so moving it to the front makes it the grid's
    // last child again. False leaves the keyboard focus alone.
    addButton.toFront (false);
    resized();

    if (numBefore < n)
    {
        // The toggles above were set for the editor's former controller, so a second pass sets
        // them again. It goes no deeper: from two controllers to three, the first pass tests 2 < 3
        // and the second 3 < 3.
        editor.setController (controllerManager.getController (n - 1));
        updateButtons();
    }
}

bool ControllersList::showControllerMenu (ControllerListButton& button)
{
    const juce::WeakReference<VnController> controller (button.getController());

    if (controller == nullptr)
        return false;

    juce::PopupMenu menu;
    menu.addItem (1, juce::translate ("Remove controller"));
    menu.addItem (2, juce::translate ("Controller settings"));
    menu.addItem (3, juce::translate ("Save controller to file"));

    const auto chosen = ModalPrompts::showPopupMenu ({ this, &button, controller }, menu, juce::PopupMenu::Options().withTargetComponent (&button));

    // Dismissing the menu gives 0, and the false lets mouseDown go on as an ordinary press.
    if (chosen == 0)
        return false;

    auto* target = controller.get();

    switch (chosen)
    {
        case 1:  target->removeFromManager(); break;
        case 2:  showControllersListCallOut (target->createSettingsComponent(), button); break;
        case 3:  target->saveToFile(); break;
        default: break;
    }

    // A removal may already have deleted the button, so nothing after the switch touches it.
    return true;
}

//==============================================================================
void ControllersList::buttonClicked (juce::Button* clicked)
{
    if (clicked == &addButton)
    {
        showControllersListCallOut (std::make_unique<NewControllerMenu> (controllerManager, dataModule), addButton);
        return;
    }

    for (auto* button : buttons)
    {
        if (button != clicked)
            continue;

        editor.setController (button->getController());

        // Just one button may be on, so the whole row is switched off before the clicked one is
        // switched on.
        for (auto* other : buttons)
            other->setToggleState (false, juce::dontSendNotification);

        button->setToggleState (true, juce::dontSendNotification);
        return;
    }
}

void ControllersList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateButtons();
}

//==============================================================================
void ControllersList::paint (juce::Graphics& g)
{
    g.fillAll (controllersListBackground);
}

void ControllersList::resized()
{
    const auto h = getHeight();
    viewport.setBounds (getLocalBounds());
    // Cells are as tall as the strip and 1.4 times as wide, so a height of 60 gives 84 x 60. The
    // required width is asked for last, once the cell size and height are set.
    grid.setCellSize (juce::roundToInt (1.4 * h), h);
    grid.setBounds (0, 0, grid.getWidth(), h);
    grid.setBounds (0, 0, grid.getRequiredWidth(), h);
}
