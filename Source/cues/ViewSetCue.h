#pragma once

#include "cues/LayoutRecallCue.h"

/** Recalls a stored arrangement of plug-in windows by its id (type id 29, stored as
    "viewSetId"). Without the main content, or when no view set has the id, it does
    nothing. Message thread only. */
class ViewSetCue final : public LayoutRecallCue
{
public:
    ViewSetCue();
    ~ViewSetCue() override;

    /** The view set's id, and "Recall View Set: " + its name as the default name; id 0 (no view
        set) keeps the name. */
    void setViewSetId (int viewSetId, const juce::String& viewSetName);

    /** The same from a view set of the plug-in windows (anything with getId and getName); null
        sets the id to 0 and keeps the name. */
    template <typename ViewSetType>
    void setViewSetId (const ViewSetType* viewSet)
    {
        if (viewSet != nullptr)
            setViewSetId (viewSet->getId(), viewSet->getName());
        else
            setViewSetId (0, {});
    }

    void setViewSetId (std::nullptr_t)          { setViewSetId (0, {}); }
    int getViewSetId() const noexcept           { return getRecalledId(); }

    std::unique_ptr<Cue> clone() const override;

private:
    void recall (MainContent& ui, int id) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetCue)
};
