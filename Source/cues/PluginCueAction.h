#pragma once

#include "cues/CueAction.h"

class VnProcessorBase;

/** The base of the cue kinds aimed at one processor (a plug-in container or a chain), known by
    its processor id and looked up again at each start. Stored as "PluginId" after the common
    properties. */
class PluginCueAction : public CueAction
{
public:
    explicit PluginCueAction (int typeId);
    ~PluginCueAction() override;

    int getPluginId() const noexcept                { return pluginId; }

    /** Stores the id and makes the default name again; a change message when asked. */
    void setPluginId (int processorId, bool notify);

    /** The processor with the id, or null; the cue keeps no ownership of it. */
    VnProcessorBase* getTargetProcessor (DataModule* dataModule) const;

    /** The target found at the last start, or null (also once it is deleted). */
    VnProcessorBase* getTarget() const;

    /** Looks the target up, then the CueAction start. */
    void start (DataModule* dataModule) override;

    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** The target's id follows; kinds with a patch move its node ids too. */
    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf) override;

private:
    int pluginId = 0;
    juce::WeakReference<VnProcessorBase> targetAtStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCueAction)
};
