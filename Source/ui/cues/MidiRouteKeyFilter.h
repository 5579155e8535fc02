#pragma once

#include "model/ProcessorMidiProperties.h"
#include "services/ScopedListener.h"
#include "ui/cues/CueEditorContentBase.h"
#include "ui/plugins/MidiFilterTab.h"
#include "ui/plugins/MidiKeyZoneTab.h"

#include <optional>

class MidiRouteCue;

/** The "Key Zones & Filter" page of a MIDI patch cue: the key zone and the filter of the cue's
    stored MIDI settings, with the two switches that say whether the cue recalls them (the same
    flags as on the "Midi Routing" page). A zone limit is learned from the next note of any MIDI
    input device, since the cue's settings belong to no processor. Message thread only. */
class MidiRouteKeyFilter final : public CueEditorContentBase,
                                 private juce::Button::Listener
{
public:
    MidiRouteKeyFilter (Cue* cueToEdit, DataModule& root);
    ~MidiRouteKeyFilter() override;

    void refresh() override;

    MidiKeyZoneTab& getKeyZoneTab() noexcept          { return keyZoneTab; }
    MidiFilterTab& getFilterTab() noexcept            { return filterTab; }
    juce::ToggleButton& getRecallFilterButton() noexcept   { return recallFilterBtn; }
    juce::ToggleButton& getRecallZonesButton() noexcept    { return recallZonesBtn; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MidiRouteCue* getRouteCue() const;
    void buttonClicked (juce::Button*) override;

    MidiKeyZoneTab keyZoneTab;
    MidiFilterTab filterTab;
    juce::ToggleButton recallFilterBtn, recallZonesBtn;

    using BlockEvents = ScopedListener<ProcessorMidiProperties, juce::ChangeListener, juce::WeakReference<ProcessorMidiProperties>>;
    std::optional<BlockEvents> blockEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteKeyFilter)
};
