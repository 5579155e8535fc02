#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Snapshot Filter" page of a plug-in snapshot cue, in its least form. Message thread only. */
class PluginSnapshotFilterEditor final : public CueEditorContentBase
{
public:
    PluginSnapshotFilterEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotFilterEditor)
};
