/*
 * Carries a text that doubles as the default name and is saved with the cue; firing it runs just
 * the base's instantaneous action.
 */
#include "cues/CommentCue.h"

CommentCue::CommentCue()
    : CueAction (CueTypeIds::comment)
{
}

CommentCue::~CommentCue() = default;

std::unique_ptr<Cue> CommentCue::clone() const
{
    auto copy = std::make_unique<CommentCue>();
    copyTo (*copy);
    return copy;
}

void CommentCue::setComment (const juce::String& text, bool notify)
{
    comment = text;
    updateDefaultName();

    if (notify)
        sendChangeMessage();
}

void CommentCue::updateDefaultName()
{
    setDefaultName (comment);
}

void CommentCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::comment, comment, nullptr);
}

void CommentCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    // A missing comment reads as empty, whereas the base keeps its current name and number when
    // theirs are missing.
    comment = tree.getProperty (CueIds::comment, juce::String()).toString();
}
