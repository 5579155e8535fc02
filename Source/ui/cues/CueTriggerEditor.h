#pragma once

#include "ui/cues/CueEditorContentBase.h"

class CueMidiTriggerEditor;
class CueOSCTriggerEditor;
class CueTcTriggerEditor;

/** The "Triggers" page of a group: the MIDI, timecode and OSC trigger editors side by side. Each
    keeps itself up to date after its own edits, so the page's refresh and paint do nothing.
    Message thread only. */
class CueTriggerEditor final : public CueEditorContentBase
{
public:
    CueTriggerEditor (Cue* cueToEdit, DataModule& root);
    ~CueTriggerEditor() override;

    void refresh() override;

    CueMidiTriggerEditor& getMidiTriggerEditor() noexcept   { return *midiTriggerEditor; }
    CueTcTriggerEditor& getTcTriggerEditor() noexcept       { return *tcTriggerEditor; }
    CueOSCTriggerEditor& getOscTriggerEditor() noexcept     { return *oscTriggerEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<CueMidiTriggerEditor> midiTriggerEditor;
    std::unique_ptr<CueTcTriggerEditor> tcTriggerEditor;
    std::unique_ptr<CueOSCTriggerEditor> oscTriggerEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTriggerEditor)
};
