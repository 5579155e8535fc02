#pragma once

#include "cues/CueAction.h"

/** A note in the cue list (type id 27): its text is also its default name, and it does nothing
    when it fires. Message thread only. */
class CommentCue final : public CueAction
{
public:
    CommentCue();
    ~CommentCue() override;

    /** The text becomes the comment and the default name. */
    void setComment (const juce::String& text, bool notify);
    const juce::String& getComment() const noexcept   { return comment; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** Reads the comment; the default name stays the stored one. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    void updateDefaultName() override;

private:
    juce::String comment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommentCue)
};
