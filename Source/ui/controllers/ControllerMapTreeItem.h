#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerMapTree;

/** One row of the mapping tree: a group (program commands, plug-ins, a chain, a plug-in, a
    parameter group) or a parameter of a controllable, made from one node of the manager's
    target tree.

    A parameter row shows a "Map" pad in its first 53 pixels (a click there assigns the tree's
    control or removes the assignment; Shift or Ctrl add one more parameter instead of moving
    the control) and, while the tree's control drives it, a "Transform" pad at its right end that
    opens the assignment's transform. A row with sub-items opens and closes on a click in the
    same zone. Processor rows and the program-command row carry a ControllerMapParentItem.
    Message thread only.
*/
class ControllerMapTreeItem final : public juce::TreeViewItem
{
public:
    /** Row colours: driven by the tree's control (parameter, group), driven by another control,
        and neither. */
    static constexpr juce::uint32 mineParameterColour = 0xff99eb3f;
    static constexpr juce::uint32 mineGroupColour     = 0xfffca525;
    static constexpr juce::uint32 otherColour         = 0xff164725;
    static constexpr juce::uint32 plainColour         = 0xff282828;

    /** The widths of the click zones: the "Map" pad from the row's left, the "Transform" pad from
        its right. */
    static constexpr int mapZoneWidth = 56;
    static constexpr int transformZoneWidth = 96;

    ControllerMapTreeItem (ControllerMapTree& owner, const juce::ValueTree& node);
    ~ControllerMapTreeItem() override;

    const juce::String& getControllableId() const noexcept   { return controllableId; }
    int getParameterId() const noexcept                       { return parameterId; }
    const juce::String& getName() const noexcept              { return name; }
    const juce::ValueTree& getNode() const noexcept           { return node; }

    /** A parameter row that can be assigned: a known controllable and a parameter id of 0 or more. */
    bool isMappable() const;

    /** For a parameter row: the tree's control (or any control) drives it; for a row with
        sub-items: some parameter row below it is driven. */
    bool isAssignedToControl() const;
    bool isAssignedToAnyControl() const;

    //==============================================================================
    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override   { return 24; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;

private:
    ControllerMapTree& tree;
    juce::ValueTree node;
    juce::String controllableId;
    int parameterId;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapTreeItem)
};
