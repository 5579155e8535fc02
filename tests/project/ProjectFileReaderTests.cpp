// ProjectFileReader: the saved projects read as JUCE's own reader reads them; anything that is
// not a project tree is refused with a reason; a path stored in a file is not taken over.
#include <gtest/gtest.h>

#include "project/ProjectFileReader.h"

namespace
{
    // Writes JUCE's binary ValueTree form, the one that ValueTree::readFromData() reads.
    juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }
}

TEST (ProjectFileReader, KeptProjectsReadAsJuceReadsThem)
{
    const auto folder = juce::File (VELUNOR_TEST_SOURCE_DIR).getChildFile ("fuzz/corpus/project");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.rack2");
    // Without files the loop below would pass without having compared anything.
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        juce::String error;
        const auto ours = ProjectFileReader::read (bytes.getData(), bytes.getSize(), error);
        ASSERT_TRUE (ours.isValid()) << error;
        // Compares types, properties and children all the way down. It also requires that the kept
        // files hold no ProjectFilePath, since ProjectFileReader drops that property and JUCE's
        // reader keeps it.
        EXPECT_TRUE (ours.isEquivalentTo (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())));
    }
}

TEST (ProjectFileReader, OnlyAProjectTreeIsAcceptedAndAStoredPathIsDropped)
{
    juce::ValueTree project ("VelunorProjectFile");
    project.setProperty ("appVersion", "2026.3.0", nullptr);
    project.setProperty ("ProjectFilePath", "/somewhere/else.rack2", nullptr);
    project.appendChild (juce::ValueTree ("projectSettings"), nullptr);

    const auto good = bytesOf (project);
    auto truncated = good;
    // The cut falls within the last child, so the root's type and properties are still whole and
    // the data looks like a project at its start.
    truncated.setSize (good.getSize() - 3);

    struct Case { const char* what; juce::MemoryBlock bytes; bool accepted; };
    // The XML case states its length by hand: 21 characters of declaration and 15 of element make
    // 36, without the terminating zero.
    const Case cases[] = {
        { "a project",                     good,                                        true },
        { "a chain tree",                  bytesOf (juce::ValueTree ("VelunorChain")),  false },
        { "a chain file's XML",            juce::MemoryBlock ("<?xml version=\"1.0\"?><VelunorChain/>", 36), false },
        { "cut short",                     truncated,                                   false },
        { "empty",                         juce::MemoryBlock(),                         false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        const auto tree = ProjectFileReader::read (c.bytes.getData(), c.bytes.getSize(), error);

        EXPECT_EQ (tree.isValid(), c.accepted);
        // A refusal must give a reason, and an accepted project must leave the text empty. error
        // is new in each round, so no text carries over from an earlier case.
        EXPECT_EQ (error.isEmpty(), c.accepted) << error;

        if (c.accepted)
        {
            EXPECT_FALSE (tree.hasProperty ("ProjectFilePath"));
            EXPECT_EQ (tree["appVersion"], juce::var ("2026.3.0"));
        }
    }
}
