/*
 * Checks that a comment cue's name follows its text until a stored default name is loaded, which
 * then wins over the text.
 */
#include <gtest/gtest.h>

#include "cues/CommentCue.h"

TEST (CommentCue, ItsTextIsItsShownNameWhileAStoredCueShowsItsStoredDefaultName)
{
    CommentCue cue;
    cue.setComment ("Wait for the drummer", false);
    EXPECT_EQ (cue.getName(), "Wait for the drummer");
    EXPECT_TRUE (cue.tickAction (nullptr, nullptr));

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    // Changed after saving, so the stored name and comment differ.
    tree.setProperty ("DefaultName", "Old name", nullptr);

    CommentCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getComment(), "Wait for the drummer");
    EXPECT_EQ (loaded.getName(), "Old name");
}
