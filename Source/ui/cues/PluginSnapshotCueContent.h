#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Plugin Snapshot Settings" page of a plug-in snapshot cue, in its least form. Message
    thread only. */
class PluginSnapshotCueContent final : public CueEditorContentBase
{
public:
    PluginSnapshotCueContent (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotCueContent)
};
