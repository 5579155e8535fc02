#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cues/CueFactory.h"

/** The drawing of a cue kind's icon: the kind's embedded image, the generic cue symbol for a
    type id without one. */
std::unique_ptr<juce::Drawable> getCueTypeIcon (int typeId);

/** One button per cue kind: dragged into a cue tree it makes a new cue of its kind there. A
    press starts the drag in the first drag container above the toolbar (the cue-list
    component); the button itself never clicks. Message thread only. */
class CueListToolItem final : public juce::ToolbarButton,
                              public CueFactory
{
public:
    CueListToolItem (int cueTypeId, const juce::String& label, const juce::String& tooltip);
    ~CueListToolItem() override;

    int getCueTypeId() const noexcept   { return cueTypeId; }

    /** A new cue of the item's kind (createCueForType). */
    std::unique_ptr<Cue> createCue() override;

    bool getToolbarItemSizes (int toolbarDepth, bool isToolbarVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override   {}

private:
    const int cueTypeId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListToolItem)
};

/** Makes the nineteen cue-kind buttons, in the toolbar's order. */
class CueListToolFactory final : public juce::ToolbarItemFactory
{
public:
    /** The cue type ids of the buttons, left to right. */
    static const juce::Array<int>& getItemTypeIds();

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;

    /** A button for a cue kind of the toolbar; null for any other id. */
    juce::ToolbarItemComponent* createItem (int itemId) override;
};

/** The cue-kind toolbar at the top of a cue-list component: the nineteen buttons of
    CueListToolFactory. Message thread only. */
class CuelistToolbar final : public juce::Toolbar
{
public:
    CuelistToolbar();
    ~CuelistToolbar() override;

private:
    CueListToolFactory factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CuelistToolbar)
};
