// The cue-kind toolbar: its nineteen buttons in order, each making a cue of its kind, and a
// press that finds no drag container above the toolbar starting nothing. (Drags into a cue tree
// are in CueListComponentTests.)
#include <gtest/gtest.h>

#include "cues/Cue.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CuelistToolbar.h"

using namespace velunor::test;

TEST (GuiCueListToolbar, NineteenButtonsInOrderEachMakingItsKind)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CuelistToolbar bar;
    bar.setSize (600, 30);

    const int expected[] = { 16, 18, 17, 25, 24, 23, 34, 19, 20, 21, 22, 30, 29, 28, 31, 32, 33, 27, 26 };
    ASSERT_EQ (bar.getNumItems(), 19);

    for (int i = 0; i < 19; ++i)
    {
        auto* item = dynamic_cast<CueListToolItem*> (bar.getItemComponent (i));
        ASSERT_NE (item, nullptr) << i;
        EXPECT_EQ (bar.getItemId (i), expected[i]);
        EXPECT_EQ (item->getCueTypeId(), expected[i]);
        EXPECT_EQ (item->getWidth(), 30) << "square buttons of the toolbar's depth";
        EXPECT_EQ (item->getHeight(), 30);
        EXPECT_TRUE (item->getTooltip().startsWith ("Drag to create")) << item->getTooltip();
        EXPECT_EQ (item->getTooltip().indexOfChar ('\n'), item->getTooltip().lastIndexOfChar ('\n')) << "two lines";

        const auto cue = item->createCue();
        ASSERT_NE (cue, nullptr) << expected[i];
        EXPECT_EQ (cue->getTypeId(), expected[i]);
    }

    auto* group = dynamic_cast<CueListToolItem*> (bar.getItemComponent (0));
    auto* listCue = dynamic_cast<CueListToolItem*> (bar.getItemComponent (18));
    EXPECT_EQ (group->getButtonText(), "Cue Group");
    EXPECT_EQ (group->getTooltip(), "Drag to create a Cue Group\nThis cue can contain other cues ");
    EXPECT_EQ (listCue->getButtonText(), "Cue List Cue");

    CueListToolFactory factory;
    EXPECT_EQ (factory.createItem (35), nullptr);
    EXPECT_EQ (factory.createItem (0), nullptr);
    EXPECT_NE (getCueTypeIcon (35), nullptr) << "the generic symbol";

    // The toolbar sits in no drag container: a press starts nothing (the toolbar, a container
    // itself, is not where the drag would go).
    auto* first = bar.getItemComponent (0);
    const auto now = juce::Time::getCurrentTime();
    static_cast<juce::Component*> (first)->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, first, first, now, {}, now, 1, false));
    EXPECT_FALSE (bar.isDragAndDropActive());
}
