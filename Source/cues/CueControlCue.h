#pragma once

#include "cues/CueAction.h"

/** Acts on a cue list (type id 26): GO, fire one of its cues, set its next cue, or arm it.
    Message thread only. */
class CueControlCue final : public CueAction
{
public:
    enum ControlAction
    {
        goNext = 0,
        fireCue = 1,
        setNextCue = 2,
        armList = 3
    };

    CueControlCue();
    ~CueControlCue() override;

    /** Stores the action and makes the default name (an unknown action keeps the old one). */
    void setControlAction (int action);
    void setExternalListId (int listUid);
    void setExternalCueId (int cueUid);

    int getControlAction() const noexcept       { return controlAction; }
    int getExternalListId() const noexcept      { return externalListId; }
    int getExternalCueId() const noexcept       { return externalCueId; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Finds the list by uid and the cue among its own children (not inside its groups), then
        acts; always done. A missing list does nothing. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    int controlAction = goNext;
    int externalListId = 0, externalCueId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControlCue)
};
