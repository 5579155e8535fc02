/*
 * Shows one controller as a list of controls beside an editor for the chosen one, and swaps that
 * editor for a map editor in mapping mode. Controller switches, mode switches and change messages
 * all end in refresh, which reads the weakly held controller again, renews the input page in
 * set-up mode and binds both editors to the selected row's control through showControl. The add
 * buttons only ask the controller for a new control and leave the list to a later refresh. Because
 * refresh finds the control by row number, a selection left from another controller has to be
 * cleared before it runs.
 */
#include "ui/controllers/ControllerEditor.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "services/ListRowPainting.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "ui/controllers/ControlListItem.h"
#include "ui/controllers/ControllerInputEditor.h"
#include "ui/controllers/ControllerMapListComp.h"

namespace
{
    /** The view's own background, a little brighter than the window's. */
    const juce::Colour controllerEditorBackground = juce::Colour (0xff151515).brighter (0.1f);

    // The drawable lives only until the end of the if statement, so the pointer handed to
    // setImages is valid just for that call. Data that JUCE can't turn into a drawable gives null,
    // and the button then keeps the images it has.
    void setControllerEditorImage (IconButton& button, const char* data, int size)
    {
        if (auto image = juce::Drawable::createFromImageData (data, (size_t) size))
            button.setImages (image.get(), nullptr, nullptr);
    }

    /** Shows a component in a call-out box at the button; the box owns it and goes when dismissed. */
    void showControllerEditorCallOut (std::unique_ptr<juce::Component> content, juce::Component& button)
    {
        // Null content opens no box, which covers a createSettingsComponent that returns nothing.
        if (content == nullptr)
            return;

        // With no parent component given, JUCE puts the box on the desktop and takes the area in
        // screen coordinates, hence getScreenBounds. The box deletes itself after it is dismissed,
        // so the reference must not be kept beyond this function.
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), button.getScreenBounds(), nullptr);
        box.toFront (true);
    }
}

ControllerEditor::ControllerEditor (ControllerManager& manager, DataModule&, juce::ApplicationCommandManager& commands)
    : controllerManager (manager),
      commandManager (commands),
      managerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    listBox.setComponentID ("ControllerList");
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    controlEditor.setComponentID ("controlEditor");
    addAndMakeVisible (controlEditor);

    mapEditor.setComponentID ("mapEditor");
    // Added hidden because mappingMode starts out false; setMappingMode later swaps it with
    // controlEditor, which has the same bounds. The maps button below starts hidden for the same
    // reason.
    addChildComponent (mapEditor);

    modeButton.setComponentID ("modeButton");
    modeButton.setTooltip (juce::translate ("Toggle map and create mode"));
    modeButton.setButtonText (juce::translate ("Map Controls"));
    modeButton.setColour (IconButton::backgroundColourId, juce::Colour (153, 235, 63));
    modeButton.setBackgroundOnColour (juce::Colour (41, 170, 225));
    addAndMakeVisible (modeButton);

    const struct { IconButton* button; const char* tooltip; const char* image; int size; } addButtons[] = {
        { &addButton, "Add new button", BinaryData::HC_Button_svg, BinaryData::HC_Button_svgSize },
        { &addKnob,   "Add new knob",   BinaryData::HC_Knob_svg,   BinaryData::HC_Knob_svgSize },
        { &addFader,  "Add new fader",  BinaryData::HC_Fader_svg,  BinaryData::HC_Fader_svgSize }
    };

    for (const auto& add : addButtons)
    {
        // The id is the name the member was constructed with, such as "NewKnobButton", and
        // findButton compares against it.
        add.button->setComponentID (add.button->getName());
        add.button->setTooltip (juce::translate (add.tooltip));
        setControllerEditorImage (*add.button, add.image, add.size);
        addAndMakeVisible (add.button);
    }

    settingsButton.setComponentID ("settingsButton");
    settingsButton.setTooltip (juce::translate ("Edit Controller Settings"));
    settingsButton.setButtonText (juce::translate ("Controller Settings"));
    addAndMakeVisible (settingsButton);

    mapsButton.setComponentID ("ControllerMapsButton");
    mapsButton.setTooltip (juce::translate ("Change Controller Map"));
    mapsButton.setColour (IconButton::backgroundColourId, juce::Colour (153, 235, 63));
    addChildComponent (mapsButton);

    for (auto* button : { &modeButton, &addButton, &addKnob, &addFader, &settingsButton, &mapsButton })
        button->addListener (this);

    setEnabled (false);
    listBox.setRowHeight (25);
    // No controller is set yet, so this first run takes the null branch: the view stays disabled
    // and both editors are bound to nothing.
    refresh();
}

ControllerEditor::~ControllerEditor()
{
    for (auto* button : { &modeButton, &addButton, &addKnob, &addFader, &settingsButton, &mapsButton })
        button->removeListener (this);

    // The page goes while controlEditor still exists, so that editor is told to forget it first.
    // The list then loses its model, since as a member it outlives this destructor's body and
    // could otherwise call back into a half-destroyed object.
    removeInputEditor();
    listBox.setModel (nullptr);
}

//==============================================================================
void ControllerEditor::setController (VnController* newController)
{
    // Ends the subscription to the previous controller before the pointer changes, so its late
    // messages no longer reach this view.
    controllerEvents.reset();
    controller = newController;

    // The cast to ChangeListener is made here because the base is private: std::optional builds
    // the object in its own code, where that conversion isn't accessible.
    if (newController != nullptr)
        controllerEvents.emplace (*newController, static_cast<juce::ChangeListener&> (*this),
                                  &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    setEnabled (newController != nullptr);

    if (newController == nullptr)
    {
        showControl (nullptr);
        refresh();
        return;
    }

    // Without this, a row selected for the old controller, say row 3, would make refresh show
    // control 3 of the new one.
    listBox.deselectAllRows();
    refresh();

    if (auto* first = newController->getControl (0))
    {
        // The control is shown explicitly, as selecting a row from code doesn't go through
        // listBoxItemClicked.
        showControl (first);
        listBox.selectRow (0, false, true);
    }
    else
    {
        showControl (nullptr);
    }
}

// Binds both editors, also the hidden one, so a mode switch finds the same control on the other
// side.
void ControllerEditor::showControl (VnControl* control)
{
    controlEditor.setControl (control);
    mapEditor.setControl (control);
}

void ControllerEditor::setMappingMode (bool mapping)
{
    mappingMode = mapping;

    // The list type is spelled out because the buttons and the control editor have different
    // pointer types, from which no common type could be deduced.
    for (auto* setUpOnly : std::initializer_list<juce::Component*> { &addButton, &addKnob, &addFader, &controlEditor })
        setUpOnly->setVisible (! mapping);

    mapsButton.setVisible (mapping);
    mapEditor.setVisible (mapping);
    refresh();

    // Both commands set the mode on every show: the targets are read again for it.
    if (mapping)
        mapEditor.getTree().requestRebuild();
}

void ControllerEditor::repaintList()
{
    listBox.repaint();
}

//==============================================================================
void ControllerEditor::refresh()
{
    modeButton.setToggleState (mappingMode, juce::dontSendNotification);
    // The text names the mode a click leads to, not the current one: "Edit Hardware" appears while
    // mapping.
    modeButton.setButtonText (juce::translate (mappingMode ? "Edit Hardware" : "Map Controls"));

    if (mappingMode)
        mapsButton.setButtonText (controllerManager.getActiveMapName());

    auto* shown = controller.get();
    setEnabled (shown != nullptr);

    if (shown == nullptr)
    {
        removeInputEditor();
        showControl (nullptr);
    }
    else if (! mappingMode)
    {
        replaceInputEditor (*shown);
    }

    // The selected row's control, or nothing once the control shown is gone.
    const auto selected = listBox.getSelectedRow();
    // getSelectedRow gives -1 without a selection, which must not reach getControl.
    auto* selectedControl = shown != nullptr && selected >= 0 ? shown->getControl (selected) : nullptr;

    // With no control at the selected row, a control that still exists stays on show. If the
    // control editor's own is gone, the null call clears the map editor as well.
    if (selectedControl != nullptr)
        showControl (selectedControl);
    else if (controlEditor.getControl() == nullptr)
        showControl (nullptr);

    listBox.updateContent();
    listBox.repaint();
}

// Takes the old page out before asking the controller for a new one; a null result leaves the
// control editor without a page. The cast gives null for a component that isn't a
// ControllerInputEditor, which is then visible but not bound to a control.
void ControllerEditor::replaceInputEditor (VnController& shown)
{
    removeInputEditor();
    inputEditor = shown.createInputEditor();

    if (inputEditor == nullptr)
        return;

    controlEditor.addAndMakeVisible (*inputEditor);
    controlEditor.setInputEditor (dynamic_cast<ControllerInputEditor*> (inputEditor.get()));
    resized();
}

void ControllerEditor::removeInputEditor()
{
    // Order matters: the control editor drops its pointer and the child is detached before the
    // page is destroyed. Calling this without a page is harmless.
    controlEditor.setInputEditor (nullptr);

    if (inputEditor != nullptr)
        controlEditor.removeChildComponent (inputEditor.get());

    inputEditor.reset();
}

ControlListItem* ControllerEditor::getListItem (int row) const
{
    return dynamic_cast<ControlListItem*> (listBox.getComponentForRowNumber (row));
}

juce::Button* ControllerEditor::findButton (const juce::String& componentId) const
{
    for (auto* button : { &modeButton, &addButton, &addKnob, &addFader, &settingsButton, &mapsButton })
        if (button->getComponentID() == componentId)
            return const_cast<IconButton*> (button);

    return nullptr;
}

//==============================================================================
int ControllerEditor::getNumRows()
{
    auto* shown = controller.get();
    return shown != nullptr ? shown->getNumControls() : 0;
}

void ControllerEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list can still ask for a row that existed before the controller lost a control or
    // vanished.
    if (row >= getNumRows())
        return;

    auto* shown = controller.get();
    auto* control = shown != nullptr ? shown->getControl (row) : nullptr;
    paintListRow (control != nullptr ? control->getName() : juce::String ("error"), row, g, width, height, selected,
                  juce::Colours::transparentBlack, juce::Colours::transparentBlack, height + 6);
}

// JUCE hands over ownership of the existing component: it must be returned for reuse or deleted
// here. A null one fails the cast too, and deleting null does nothing, so a first-time row takes
// the same path.
juce::Component* ControllerEditor::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* item = dynamic_cast<ControlListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new ControlListItem (*this);
    }

    auto* shown = controller.get();
    item->setControl (shown != nullptr ? shown->getControl (row) : nullptr);
    return item;
}

void ControllerEditor::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    auto* shown = controller.get();
    auto* control = shown != nullptr ? shown->getControl (row) : nullptr;

    if (control == nullptr)
        return;

    showControl (control);

    if (! mappingMode || ! event.mods.isPopupMenu())
        return;

    // The control may disappear while the menu is open, so it is held weakly and read again
    // afterwards. Only the item's id 1 clears anything; JUCE returns 0 for a dismissed menu.
    const juce::WeakReference<VnControl> clicked (control);
    juce::PopupMenu menu;
    menu.addItem (1, juce::translate ("Clear Mapping"));

    if (ModalPrompts::showPopupMenu ({ this, clicked }, menu) != 1)
        return;

    if (auto* map = controllerManager.getActiveMap())
    {
        map->removeAssignmentsForControl (clicked.get());

        // The badge goes now, not with the control's next change message.
        if (auto* item = getListItem (row))
            item->update();
    }
}

//==============================================================================
void ControllerEditor::buttonClicked (juce::Button* button)
{
    // Handled before the controller check, as switching the mode needs no controller.
    if (button == &modeButton)
    {
        setMappingMode (! mappingMode);
        return;
    }

    auto* shown = controller.get();

    if (shown == nullptr)
        return;

    if (button == &addButton)
        shown->createControl (VnControl::button);
    else if (button == &addKnob)
        shown->createControl (VnControl::knob);
    else if (button == &addFader)
        shown->createControl (VnControl::fader);
    else if (button == &settingsButton)
        showControllerEditorCallOut (shown->createSettingsComponent(), settingsButton);
    else if (button == &mapsButton)
        showControllerEditorCallOut (std::make_unique<ControllerMapListComp> (controllerManager, commandManager), mapsButton);
}

void ControllerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Set here as well because refresh updates this text only in mapping mode, and the active
    // map's name can change in set-up mode.
    if (source == &controllerManager)
        mapsButton.setButtonText (controllerManager.getActiveMapName());

    refresh();
}

//==============================================================================
void ControllerEditor::paint (juce::Graphics& g)
{
    g.fillAll (controllerEditorBackground);
}

void ControllerEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    settingsButton.setBounds (0, 0, 96, 32);
    modeButton.setBounds (settingsButton.getRight() + 2, 0, 96, 32);
    addButton.setBounds (modeButton.getRight() + 4, 0, 64, 32);
    addKnob.setBounds (addButton.getRight(), 0, 64, 32);
    addFader.setBounds (addKnob.getRight(), 0, 64, 32);
    // Starts where addButton does, at x = 198, since the two groups are never visible together.
    mapsButton.setBounds (modeButton.getRight() + 4, 0, 96, 32);

    // The right side takes what rounding leaves, so no gap appears: a width of 801 gives a list of
    // 200 and an editor of 601. Below a height of 32 the jmax keeps heights from going negative.
    const auto listWidth = juce::roundToInt (w * 0.25f);
    listBox.setBounds (0, 32, listWidth, juce::jmax (0, h - 32));
    controlEditor.setBounds (listWidth, 32, w - listWidth, juce::jmax (0, h - 32));
    mapEditor.setBounds (listWidth, 32, w - listWidth, juce::jmax (0, h - 32));
}
