/*
 * Sets up the buttons lying over a tree row and turns each click into one call on the tree. The
 * controllable id is read from the row's node once, at construction, and goes along with each of
 * those calls. No mapping state is kept here: the select-mode button shows what the tree reads
 * from the active map, at construction, after its own click and when the tree calls refresh() on
 * rows it keeps.
 */
#include "ui/controllers/ControllerMapParentItem.h"

#include "BinaryData.h"
#include "control/ControllerIds.h"
#include "ui/controllers/ControllerMapTree.h"

ControllerMapParentItem::ControllerMapParentItem (ControllerMapTree& owner, const juce::ValueTree& targetNode)
    : tree (owner),
      node (targetNode),
      controllableId (targetNode.getProperty (ControllerIds::ctrlControllableId, "unknown").toString()),
      parameterId (targetNode.getProperty (ControllerIds::ctrlParameterId, 0))
{
    // One row per button; an empty text leaves the button without a label, and a null image leaves
    // it without an icon.
    const struct { IconButton* button; const char* text; const char* tooltip; const char* image; int imageSize; } buttons[] = {
        { &selectModeButton, "Only If Selected", "Only use this map if the plugin/chain is selected", nullptr, 0 },
        { &loadButton,       "",                 "Apply Map Preset",                                 BinaryData::RecallIcon_svg, BinaryData::RecallIcon_svgSize },
        { &saveButton,       "",                 "Save Map Preset. For later use with same plugin-type.\nThe presets are stored along with the controller",
                                                                                                     BinaryData::Save_svg, BinaryData::Save_svgSize },
        { &applyToAllButton, "Apply to all",     "Copy this mapping to all plugins of the same type", nullptr, 0 }
    };

    for (const auto& b : buttons)
    {
        // findButton() compares component ids, so each button gets its name as its id here.
        b.button->setComponentID (b.button->getName());
        b.button->setTooltip (juce::translate (b.tooltip));

        if (*b.text != 0)
            b.button->setButtonText (juce::translate (b.text));

        if (b.image != nullptr)
            if (auto image = juce::Drawable::createFromImageData (b.image, (size_t) b.imageSize))
                b.button->setImages (image.get(), nullptr, nullptr);

        b.button->addListener (this);
        addAndMakeVisible (b.button);
    }

    selectModeButton.setBackgroundOnColour (juce::Colour (selectModeOnColour));
    refresh();

    // The program commands have no selection and no kind to copy to.
    if (controllableId == "ProgramActions")
    {
        // Hidden buttons keep their bounds in resized(), so load and save sit at the same place as
        // on the processor rows.
        selectModeButton.setVisible (false);
        applyToAllButton.setVisible (false);
    }

    // Clicks beside the buttons go to the tree row beneath.
    setInterceptsMouseClicks (false, true);
}

ControllerMapParentItem::~ControllerMapParentItem()
{
    for (auto* button : { &selectModeButton, &loadButton, &saveButton, &applyToAllButton })
        button->removeListener (this);
}

juce::Button* ControllerMapParentItem::findButton (const juce::String& name) const
{
    // In a const method the members are const too, hence the cast back on return.
    for (auto* button : { &selectModeButton, &loadButton, &saveButton, &applyToAllButton })
        if (button->getComponentID() == name)
            return const_cast<IconButton*> (button);

    return nullptr;
}

void ControllerMapParentItem::refresh()
{
    // Without dontSendNotification the change would reach buttonClicked() as a click and toggle
    // the mode in the map.
    selectModeButton.setToggleState (tree.getSelectMode (controllableId), juce::dontSendNotification);
}

void ControllerMapParentItem::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Laid out from the right edge. With w = 400 and h = 20: select mode 295 to 395, load 275 to
    // 295, save 255 to 275, apply to all 153 to 253.
    selectModeButton.setBounds (w - 105, 0, 100, h);
    loadButton.setBounds (w - 105 - h, 0, h, h);
    saveButton.setBounds (w - 105 - 2 * h, 0, h, h);
    applyToAllButton.setBounds (w - 207 - 2 * h, 0, 100, h);
}

void ControllerMapParentItem::buttonClicked (juce::Button* button)
{
    // Saving asks for a name; the tree may rebuild meanwhile and delete this component, so
    // nothing of it is touched after a tree operation other than the select mode.
    const auto id = controllableId;

    if (button == &selectModeButton)
    {
        tree.toggleSelectMode (id);
        // Reads the mode back from the map, so the button shows off when there is no active map to
        // change.
        refresh();
    }
    else if (button == &saveButton)
    {
        tree.saveMapPreset (id);
    }
    else if (button == &loadButton)
    {
        // The button goes along because the call-out box is placed at its screen bounds.
        tree.showMapPresets (id, loadButton);
    }
    else if (button == &applyToAllButton)
    {
        tree.applyToAllOfType (id);
    }
}
