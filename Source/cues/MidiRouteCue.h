#pragma once

#include "cues/PluginCueAction.h"
#include "engine/PatchContainer.h"
#include "model/ProcessorMidiProperties.h"

/** Restores chosen parts of one processor's MIDI settings from a stored copy (type id 24):
    channel selection, MIDI thru and MIDI connections together, MIDI mute, modifiers, filter and
    key zone. Message thread only. */
class MidiRouteCue final : public PluginCueAction
{
public:
    MidiRouteCue();
    ~MidiRouteCue() override;

    /** The stored MIDI settings, edited in place by the MIDI routing editors. */
    ProcessorMidiProperties& getMidiProperties() noexcept   { return midiProps; }
    PatchContainer& getMidiPatch() noexcept                 { return midiPatch; }

    bool isConnected (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel) const noexcept;
    void clearMidiPatch();

    void setRecallPatch (bool shouldRecall);
    void setRecallMute (bool shouldRecall);
    void setRecallModifiers (bool shouldRecall);
    void setRecallFilters (bool shouldRecall);
    void setRecallZones (bool shouldRecall);

    bool getRecallPatch() const noexcept        { return recallPatch; }
    bool getRecallMute() const noexcept         { return recallMute; }
    bool getRecallModifiers() const noexcept    { return recallModifiers; }
    bool getRecallFilters() const noexcept      { return recallFilters; }
    bool getRecallZones() const noexcept        { return recallZones; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** A missing flag reads as on; a missing patch leaves the cue's patch as it is. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf) override;

    /** On a target that exists and is not isolated, restores the chosen parts; always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    void setFlag (bool& flag, bool value);

    ProcessorMidiProperties midiProps;
    PatchContainer midiPatch;
    bool recallPatch = true, recallMute = true, recallModifiers = true, recallFilters = true, recallZones = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteCue)
};
