#pragma once

#include "cues/CueAction.h"

/** Sets the MIDI mute of any number of processors, each to its own stored state (type id 25).
    Entries of processors that no longer exist are skipped and kept. Message thread only. */
class MidiMuteCue final : public CueAction
{
public:
    MidiMuteCue();
    ~MidiMuteCue() override;

    void setMuteState (int processorId, bool muted, bool notify);
    bool getMuteState (int processorId) const;
    bool hasMuteState (int processorId) const;
    void removeMuteState (int processorId, bool notify);
    void clearMuteStates();

    const juce::HashMap<int, bool>& getMuteStates() const noexcept   { return muteStates; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Each entry moves to the id newIdOf gives its processor. */
    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf) override;

    /** Sets each existing, not isolated processor's MIDI mute; always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    juce::HashMap<int, bool> muteStates { 101 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMuteCue)
};
