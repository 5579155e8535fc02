#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/GridLayout.h"
#include "app/widgets/IconButton.h"
#include "control/VnController.h"
#include "services/ScopedListener.h"

#include <optional>

class ControllerEditor;
class ControllerManager;
class DataModule;

/** The strip along the top of the Controllers window: one button per controller of the manager,
    in the manager's order, then the add button, which opens the new-controller panel in a
    call-out box. A click shows the controller in the controller editor; a right click offers
    "Remove controller", "Controller settings" and "Save controller to file".

    The strip follows the manager's change messages; whenever the number of controllers grows,
    the editor shows the last one. The selected button is the editor's controller, recomputed on
    every update. It scrolls sideways when the buttons do not fit. Message thread only.
*/
class ControllersList final : public juce::Component,
                              private juce::ChangeListener,
                              private juce::Button::Listener
{
public:
    /** The button of one controller: its name below the image of its kind; the name follows the
        controller's change messages. The controller is held by weak reference. */
    class ControllerListButton final : public IconButton,
                                       private juce::ChangeListener
    {
    public:
        ControllerListButton (ControllersList& owner, const juce::String& buttonName);
        ~ControllerListButton() override;

        /** Binds the button (null: none): its text and image follow the controller. */
        void setController (VnController* controller);
        VnController* getController() const noexcept   { return controller.get(); }

        /** A right press on a controller that exists opens the controller's menu; a press the
            menu leaves unanswered, and every other press, is an ordinary button press. A press
            the menu answered is no click, whatever the button's state when it is let go. */
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        ControllersList& list;
        juce::WeakReference<VnController> controller;
        bool pressTakenByMenu = false;
        std::optional<ScopedListener<VnController, juce::ChangeListener, juce::WeakReference<VnController>>> controllerEvents;   // last: goes first

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerListButton)
    };

    ControllersList (ControllerManager& controllerManager, DataModule& dataModule, ControllerEditor& editor);
    ~ControllersList() override;

    /** One button per controller, bound in order, the editor's controller on; a controller more
        than before is shown in the editor. */
    void updateButtons();

    int getNumButtons() const noexcept   { return buttons.size(); }
    ControllerListButton* getButton (int index) const noexcept   { return buttons[index]; }
    juce::Button& getAddButton() noexcept   { return addButton; }
    juce::Viewport& getViewport() noexcept  { return viewport; }

    /** The controller's menu at its button; true when an item was chosen. */
    bool showControllerMenu (ControllerListButton& button);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ControllerManager& controllerManager;
    DataModule& dataModule;
    ControllerEditor& editor;

    juce::Viewport viewport;
    GridLayout grid;
    IconButton addButton { "add", "Click to add a new controller" };
    juce::OwnedArray<ControllerListButton> buttons;

    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersList)
};
