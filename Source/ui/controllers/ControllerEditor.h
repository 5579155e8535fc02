#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "control/VnController.h"
#include "services/ScopedListener.h"
#include "ui/controllers/ControlEditor.h"
#include "ui/controllers/ControlMapEditor.h"

#include <memory>
#include <optional>

class ControllerManager;
class ControlListItem;
class DataModule;

/** The controller chosen in the controllers strip: its controls on the left (one ControlListItem
    row each) and the selected control on the right: its editor in set-up mode, its map editor
    in mapping mode; a toolbar
    with the controller's settings, the mode button and either the three add-control buttons
    (set-up) or the active controller map's button (mapping).

    In mapping mode the rows show "Mapped" for controls with assignments in the active map and
    a right click offers "Clear Mapping"; Learn and the add buttons are hidden.

    The controller is held by weak reference; the editor follows the controller's and the
    manager's change messages. Disabled while it shows no controller. Message thread only.
*/
class ControllerEditor final : public juce::Component,
                               public juce::ListBoxModel,
                               private juce::Button::Listener,
                               private juce::ChangeListener
{
public:
    ControllerEditor (ControllerManager& controllerManager, DataModule& dataModule, juce::ApplicationCommandManager& commandManager);
    ~ControllerEditor() override;

    /** Shows the controller (null: none) with its first control selected. */
    void setController (VnController* controller);
    VnController* getController() const noexcept   { return controller.get(); }

    /** False: set-up, true: mapping. */
    void setMappingMode (bool mapping);
    bool isMappingMode() const noexcept   { return mappingMode; }

    ControllerManager& getControllerManager() const noexcept   { return controllerManager; }

    /** Reads the mode, the controller and its controls again (a new input page in set-up mode). */
    void refresh();

    /** Repaints the control list (a control was renamed). */
    void repaintList();

    juce::ListBox& getListBox() noexcept            { return listBox; }
    ControlEditor& getControlEditor() noexcept      { return controlEditor; }
    ControlMapEditor& getMapEditor() noexcept       { return mapEditor; }

    /** The row component of a row of the list, or null. */
    ControlListItem* getListItem (int row) const;

    /** The toolbar's buttons by component id: "modeButton", "NewButtonButton", "NewKnobButton",
        "NewFaderButton", "settingsButton", "ControllerMapsButton"; null for any other id. */
    juce::Button* findButton (const juce::String& componentId) const;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void replaceInputEditor (VnController& shown);
    void showControl (VnControl* control);
    void removeInputEditor();

    ControllerManager& controllerManager;
    juce::ApplicationCommandManager& commandManager;
    juce::WeakReference<VnController> controller;
    bool mappingMode = false;

    juce::ListBox listBox { "ControllerList" };
    ControlEditor controlEditor { *this };
    ControlMapEditor mapEditor { *this };
    IconButton modeButton { "modeButton", "Toggle map and create mode" };
    IconButton addButton { "NewButtonButton", "Add new button" };
    IconButton addKnob { "NewKnobButton", "Add new knob" };
    IconButton addFader { "NewFaderButton", "Add new fader" };
    IconButton settingsButton { "settingsButton", "Edit Controller Settings" };
    IconButton mapsButton { "ControllerMapsButton", "Change Controller Map" };
    std::unique_ptr<juce::Component> inputEditor;

    std::optional<ScopedListener<VnController, juce::ChangeListener, juce::WeakReference<VnController>>> controllerEvents;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerEditor)
};
