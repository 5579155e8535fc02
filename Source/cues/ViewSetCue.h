#pragma once

#include "cues/CueAction.h"

class ViewSet;

/** Recalls a stored arrangement of plug-in windows by its id (type id 29). Without the main
    content component, or when no view set has the id, it does nothing. Message thread only. */
class ViewSetCue final : public CueAction
{
public:
    ViewSetCue();
    ~ViewSetCue() override;

    /** The view set's id, and "Recall View Set: " + its name as the default name; null sets the
        id to 0 and keeps the name. */
    void setViewSetId (ViewSet* viewSet);
    int getViewSetId() const noexcept           { return viewSetId; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;
    void updateDefaultName() override;

private:
    int viewSetId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetCue)
};
