#pragma once

#include "cues/CueAction.h"

/** Makes a controller map the active one (type id 30); map id 0 stands for the map that is
    active when the cue fires, which is then deactivated and activated again. Message thread
    only. */
class ControllerMapCue final : public CueAction
{
public:
    ControllerMapCue();
    ~ControllerMapCue() override;

    void setMapId (int newMapId);
    int getMapId() const noexcept               { return mapId; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Activates the map; a map that no longer exists changes nothing. Always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    int mapId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapCue)
};
