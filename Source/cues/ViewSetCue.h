#pragma once

#include "cues/LayoutRecallCue.h"

class ViewSet;

/** Recalls a stored arrangement of plug-in windows by its id (type id 29, stored as
    "viewSetId"). Without the main content component, or when no view set has the id, it does
    nothing. Message thread only. */
class ViewSetCue final : public LayoutRecallCue
{
public:
    ViewSetCue();
    ~ViewSetCue() override;

    /** The view set's id, and "Recall View Set: " + its name as the default name; null sets the
        id to 0 and keeps the name. */
    void setViewSetId (ViewSet* viewSet);
    int getViewSetId() const noexcept           { return getRecalledId(); }

    std::unique_ptr<Cue> clone() const override;

private:
    void recall (UiComponent& ui, int id) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetCue)
};
