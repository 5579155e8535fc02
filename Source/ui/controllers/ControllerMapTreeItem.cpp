/*
 * Draws one row of the mapping tree and handles its clicks. The ids and the name are read from the
 * target node at construction, while the colours follow from questions put to the tree on each
 * paint, so a repaint shows a changed map without new items. Rows with sub-items take their state
 * from the rows below them and open or close on a click at the left; rows without any assign their
 * parameter there. Processor rows and the command row also carry a component with buttons on top
 * of the painted row.
 */
#include "ui/controllers/ControllerMapTreeItem.h"

#include "control/ControllerIds.h"
#include "ui/controllers/ControllerMapParentItem.h"
#include "ui/controllers/ControllerMapTree.h"

namespace
{
    /** The parameter id of a node: a target node without one stands for parameter 0, a node of
        another type (a heading of the tree) for none. */
    int controllerMapItemParameterId (const juce::ValueTree& node)
    {
        if (node.hasProperty (ControllerIds::ctrlParameterId))
            return node.getProperty (ControllerIds::ctrlParameterId);

        return node.hasType ("ControllerMapNode") ? 0 : -1;
    }
}

ControllerMapTreeItem::ControllerMapTreeItem (ControllerMapTree& owner, const juce::ValueTree& targetNode)
    : tree (owner),
      node (targetNode),
      controllableId (targetNode.getProperty (ControllerIds::ctrlControllableId, "unknown").toString()),
      parameterId (controllerMapItemParameterId (targetNode)),
      name (targetNode.getProperty (ControllerIds::ctrlParameterName, "Unknown").toString())
{
}

ControllerMapTreeItem::~ControllerMapTreeItem() = default;

bool ControllerMapTreeItem::isMappable() const
{
    // The fallback id "unknown" and a negative parameter id mark headings, which have nothing to
    // map even when they are empty.
    return getNumSubItems() == 0 && controllableId != "unknown" && parameterId >= 0;
}

bool ControllerMapTreeItem::isAssignedToControl() const
{
    // Only a row without sub-items asks the map.
    if (getNumSubItems() == 0)
        return tree.isAssignedToControl (controllableId, parameterId);

    // A group counts as assigned as soon as one row anywhere below it is, since the call recurses.
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<ControllerMapTreeItem*> (getSubItem (i)); item != nullptr && item->isAssignedToControl())
            return true;

    return false;
}

bool ControllerMapTreeItem::isAssignedToAnyControl() const
{
    if (getNumSubItems() == 0)
        return tree.isAssignedToAnyControl (controllableId, parameterId);

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<ControllerMapTreeItem*> (getSubItem (i)); item != nullptr && item->isAssignedToAnyControl())
            return true;

    return false;
}

//==============================================================================
bool ControllerMapTreeItem::mightContainSubItems()
{
    return getNumSubItems() > 0;
}

juce::String ControllerMapTreeItem::getUniqueName() const
{
    // The tree view stores openness under this name, so it must stay the same when the rows are
    // made anew and differ between siblings. Controllable "12", parameter 3, name "Gain" gives
    // "12-3Gain"; headings share "unknown" and -1 and differ by name alone.
    return controllableId + "-" + juce::String (parameterId) + name;
}

std::unique_ptr<juce::Component> ControllerMapTreeItem::createItemComponent()
{
    if ((bool) node.getProperty (ControllerIds::ctrlIsProcessor, false) || name == "Velunor Commands")
        return std::make_unique<ControllerMapParentItem> (tree, node);

    // Null means the row is only painted, with no component over it.
    return nullptr;
}

void ControllerMapTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto hasSubItems = getNumSubItems() > 0;
    const auto mine = isAssignedToControl();
    // The shown control comes first: a parameter driven by it and by another control is painted as
    // its own.
    const auto other = ! mine && isAssignedToAnyControl();
    const auto h = (float) height;

    auto background = hasSubItems ? (mine ? juce::Colour (mineGroupColour) : juce::Colour (plainColour).brighter (0.3f))
                                  : (mine ? juce::Colour (mineParameterColour) : juce::Colour (plainColour));

    // Replaces the colour chosen above, for groups and parameters alike.
    if (other)
        background = juce::Colour (otherColour);

    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, h);
    g.setColour (background);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    auto textX = hasSubItems ? 17 : 5;

    if (! hasSubItems && isMappable())
    {
        // Leaves room for the map pad, which covers x 1 to 54.
        textX = 60;
        g.setColour (mine ? juce::Colour (100, 100, 100) : juce::Colour (60, 60, 60));
        g.fillRoundedRectangle (1.0f, 1.0f, 53.0f, h - 2.0f, 2.0f);
        g.setColour (mine ? juce::Colours::black : juce::Colour (mineParameterColour));
        g.setFont (juce::Font (h * 0.6f));
        g.drawText (juce::translate ("Map"), juce::Rectangle<int> (1, 1, 53, height - 2), juce::Justification::centred, false);

        if (mine)
        {
            // The pad ends 4 pixels before the right edge. With width 300 and height 20 it covers
            // x 216 to 296; it uses the font set for the map pad.
            const juce::Rectangle<int> pad (width - 4 * height - 4, 1, 4 * height, height - 2);
            g.setColour (juce::Colour (60, 60, 60));
            g.fillRoundedRectangle (pad.toFloat(), 2.0f);
            g.setColour (juce::Colours::white);
            g.drawText (juce::translate ("Transform"), pad, juce::Justification::centred, false);
        }
    }

    g.setColour (mine ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font (h * 0.7f));
    // A name too long for the space left is cut with an ellipsis; jmax avoids a negative width in
    // a narrow row.
    g.drawText (name, textX, 0, juce::jmax (0, width - textX), height, juce::Justification::centredLeft, true);

    if (hasSubItems)
    {
        g.setColour (mine ? juce::Colours::black : juce::Colours::white);
        // Stands in for the tree's own open and close buttons, which ControllerMapTree turns off.
        g.drawText (isOpen() ? "-" : "+", 0, 0, 14, height, juce::Justification::centred, false);
    }
}

void ControllerMapTreeItem::itemClicked (const juce::MouseEvent& event)
{
    // The tree hands the press over measured from the item's own left edge: the map pad is
    // there, the transform pad at the item's right end.
    const auto x = event.x;

    if (x < mapZoneWidth)
    {
        if (getNumSubItems() > 0)
        {
            setOpen (! isOpen());
            return;
        }

        // A plain click replaces the control's assignments; shift or ctrl adds to them.
        tree.toggleAssignment (controllableId, parameterId, ! (event.mods.isShiftDown() || event.mods.isCtrlDown()));
        // The whole tree, because an exclusive click can change the colour of other rows too. It
        // shows the result at once, while a rebuild would come only after its delay.
        tree.repaint();
        return;
    }

    // True gives the position relative to the tree view, which localAreaToGlobal() needs below;
    // the height is cut to this row alone.
    const auto itemArea = getItemPosition (true).withHeight (getItemHeight());

    // Asking for the transform first means a click at the right end of an unassigned row does
    // nothing.
    if (x > itemArea.getWidth() - transformZoneWidth && tree.findTransform (controllableId, parameterId) != nullptr)
        tree.showTransformEditor (controllableId, parameterId, tree.localAreaToGlobal (itemArea));
}
