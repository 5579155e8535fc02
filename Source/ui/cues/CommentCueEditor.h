#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** The "Comment" page of a comment cue, in its least form. Message thread only. */
class CommentCueEditor final : public CueEditorContentBase
{
public:
    CommentCueEditor (Cue* cueToEdit, DataModule& root);

    void refresh() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommentCueEditor)
};
