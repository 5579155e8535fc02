// Plug-in boxes dragged with the real pointer on the virtual display (xdotool): short drags,
// moves and copies within a chain and between chains, and what the chain view looks like with
// several chains of real plug-ins.
#include <gtest/gtest.h>

#include "app/widgets/MarvessaLookAndFeel.h"
#include "model/PluginContainer.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/routing/ChainViewRig.h"
#include "ui/routing/DelayCompSelector.h"

using namespace velunor::test;

namespace
{
    /** Two chains on show: A with the plug-ins A0, A1, A2 and B with B0, all of the test gain. */
    struct ChainDragRig : ChainViewRig
    {
        // The view and the two chains exist before this body runs: the base makes the view, and
        // the initialisers of a and b add rows 0 and 1. The window comes last, once the boxes and
        // the size are settled.
        ChainDragRig()
        {
            const auto gain = scan (TestPlugins::testGain());

            for (int i = 0; i < 3; ++i)
                addPlugin (*a, gain)->setName ("A" + juce::String (i), true);

            addPlugin (*b, gain)->setName ("B0", true);
            // Two row pitches of 119 and 60 pixels more, 298 in all, keep both rows in view
            // without scrolling, since the pointer aims at screen positions.
            view.setSize (900, 2 * 119 + 60);
            shown.emplace (view, juce::Point<int> (20, 20), "Chain drags");
        }

        ~ChainDragRig()
        {
            // The window shows the base's view, which is destroyed after this body, so the window
            // has to go first.
            shown.reset();
        }

        /** A point inside the box's picture area, on screen. */
        juce::Point<int> boxPoint (int rowIndex, int boxIndex) const
        {
            // A box is 188 wide, so 94 is its middle; 80 lies below y 54, where the meters begin.
            return box (rowIndex, boxIndex)->getScreenBounds().getTopLeft() + juce::Point<int> (94, 80);
        }

        juce::Point<int> headPoint (int rowIndex) const
        {
            // The middle of the head box's 132 pixels, seven above its bottom edge. The head
            // belongs to the row and not to a plug-in box, so a drop here is a drop on the row.
            return row (rowIndex).getHeadBox().getScreenBounds().getTopLeft() + juce::Point<int> (66, 104);
        }

        std::shared_ptr<ProcessorChain> a = addChain ("A"), b = addChain ("B");
        std::optional<ShownComponent> shown;
    };

    bool chainDragWithKey (const juce::String& key, juce::Point<int> from, juce::Point<int> to)
    {
        if (key.isEmpty())
            return dragPointer (from, to);

        // The drag and the key release run even when an earlier step failed, because each call
        // stands before its "&& ok". Otherwise the modifier could stay down on the display and
        // change the clicks that follow.
        bool ok = runXdotool ({ "keydown", key });
        ok = dragPointer (from, to) && ok;
        return runXdotool ({ "keyup", key }) && ok;
    }
}

//==============================================================================
TEST (GuiChainViewDrag, ShortDragsNothingNeighbourDropsSwapAndRowDropsMoveOrCopy)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ChainDragRig rig;

    // Under 21 pixels no drag starts.
    ASSERT_TRUE (dragPointer (rig.boxPoint (0, 0), rig.boxPoint (0, 0) + juce::Point<int> (14, 14)));
    // The pointer went 14 right and 14 down, about 19.8 pixels in a straight line, just short of
    // the threshold.
    EXPECT_EQ (ChainViewRig::pluginNames (*rig.a), juce::StringArray ({ "A0", "A1", "A2" }));
    EXPECT_FALSE (rig.box (0, 0)->isDragAndDropActive());

    struct Case
    {
        const char* name;
        const char* key;
        // Functions and not points: each case may delete, add or rebind boxes, so a place is
        // looked up when its own case runs.
        std::function<juce::Point<int>()> from, to;
        juce::StringArray a, b;
    };

    // A copy is a new plug-in of the type, under the type's name.
    const juce::String copy ("Velunor Test Gain");

    // The cases build on each other, so their order matters. After the swap A1 is the first box of
    // A; the sixth case moves it to B, which leaves A0 as the first box for the Ctrl copy. The Alt
    // case then drags B0 the other way. The drop on its own box goes 30 pixels, past the drag
    // threshold, so it tests the drop and not a short drag.
    const Case cases[] = {
        { "onto the neighbour: swapped",      "",     [&] { return rig.boxPoint (0, 0); }, [&] { return rig.boxPoint (0, 1); },
          { "A1", "A0", "A2" }, { "B0" } },
        { "onto its own box: nothing",        "",     [&] { return rig.boxPoint (0, 1); }, [&] { return rig.boxPoint (0, 1) + juce::Point<int> (30, 0); },
          { "A1", "A0", "A2" }, { "B0" } },
        { "onto a box of another chain: nothing", "", [&] { return rig.boxPoint (0, 0); }, [&] { return rig.boxPoint (1, 0); },
          { "A1", "A0", "A2" }, { "B0" } },
        { "onto its own row: nothing",        "",     [&] { return rig.boxPoint (0, 2); }, [&] { return rig.headPoint (0); },
          { "A1", "A0", "A2" }, { "B0" } },
        { "onto its own row with Ctrl: a copy at the end", "ctrl", [&] { return rig.boxPoint (0, 2); }, [&] { return rig.headPoint (0); },
          { "A1", "A0", "A2", copy }, { "B0" } },
        { "onto another row: moved to its end", "",   [&] { return rig.boxPoint (0, 0); }, [&] { return rig.headPoint (1); },
          { "A0", "A2", copy }, { "B0", "A1" } },
        { "with Ctrl: a copy, the source stays", "ctrl", [&] { return rig.boxPoint (0, 0); }, [&] { return rig.headPoint (1); },
          { "A0", "A2", copy }, { "B0", "A1", copy } },
        { "with Alt: a copy, the source stays", "alt", [&] { return rig.boxPoint (1, 0); }, [&] { return rig.headPoint (0); },
          { "A0", "A2", copy, copy }, { "B0", "A1", copy } },
    };

    for (const auto& c : cases)
    {
        // A drag that could not be made ends the test, as the later cases would start from the
        // wrong chains.
        ASSERT_TRUE (chainDragWithKey (c.key, c.from(), c.to())) << c.name;
        EXPECT_TRUE (pumpUntil ([&] { return ChainViewRig::pluginNames (*rig.a) == c.a && ChainViewRig::pluginNames (*rig.b) == c.b; }, 3000))
            << c.name << ": A " << ChainViewRig::pluginNames (*rig.a).joinIntoString (" ")
            << ", B " << ChainViewRig::pluginNames (*rig.b).joinIntoString (" ");
    }
}

TEST (GuiChainViewDrag, ADropOnTheRowOfAChainRemovedMeanwhileDoesNothing)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ChainDragRig rig;
    auto* source = rig.box (0, 0);
    auto& rowOfB = rig.row (1);

    // The row stays until the chain manager's message, and the router may still hold the chain.
    auto* removed = rig.b.get();
    // No message is dispatched after the removal, so row 1 is still bound to the removed chain.
    // The rig's shared pointer b keeps that chain alive for the checks below.
    rig.chains().removeChain (removed, false);
    ASSERT_EQ (rig.row (1).getChain(), removed);

    // The drop is handed to the row directly, with the box of A0 as its source, to place it
    // exactly between the removal and its message.
    rowOfB.itemDropped ({ "chainPlugin", source, { 20, 50 } });
    EXPECT_EQ (ChainViewRig::pluginNames (*rig.a), juce::StringArray ({ "A0", "A1", "A2" }));
    // Zero shows two things: the removal took B0 out, and the drop put nothing in.
    EXPECT_EQ (removed->getNumPlugins(), 0);
    EXPECT_FALSE (rowOfB.isInterestedInDragSource ({ "somethingElse", source, { 20, 50 } }));
}

//==============================================================================
TEST (GuiChainViewDrag, ThreeChainsOfRealPluginsWithAPlaceholderAndASelectedBox)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    ChainViewRig rig;
    const auto gain = rig.scan (TestPlugins::testGain());
    const auto eq = rig.scan (TestPlugins::dpfThreeBandEq());
    const auto oscillator = rig.scan (juce::File ("/usr/lib/vst/lsp-plugins/oscillator-mono.so"));
    // A scratch copy is scanned and then deleted, which leaves a valid description of a file that
    // is gone. The installed plug-in is not touched.
    const auto gone = copyToScratch (TestPlugins::dpfPingPongPan());
    const auto missing = rig.scan (gone);
    ASSERT_TRUE (gone.deleteFile());

    auto vocals = rig.addChain ("Vocals");
    auto keys = rig.addChain ("Keys");
    auto drums = rig.addChain ("Drums");
    rig.addPlugin (*vocals, gain);
    rig.addPlugin (*vocals, eq);
    auto selected = rig.addPlugin (*keys, oscillator);
    rig.addPlugin (*keys, gain);

    // With its file gone the plug-in comes back as a placeholder. It is inserted before the
    // equaliser, so it is box 0 of row 2.
    auto placeholder = rig.manager().createPlugin (missing, 0, drums.get(), true);
    ASSERT_NE (placeholder, nullptr);
    ASSERT_TRUE (placeholder->isPlaceholder());
    drums->insertPlugin (placeholder, -1);
    rig.addPlugin (*drums, eq);

    vocals->setColour (juce::Colour (0xffff7b33));
    keys->setColour (juce::Colour (0xff33dbff));
    drums->setColour (juce::Colour (0xffab33ff));
    keys->setManualDelayMs (12.5f);
    keys->setDelayMode (ProcessorChain::manualDelay);
    drums->setAdcGroup (3);
    drums->setDelayMode (ProcessorChain::timeAlignGroup);
    keys->notifyProcessorChanged();

    // Made after the rig, this object is destroyed before the rig's view, so the view has to let
    // go of it at the end of the test.
    MarvessaLookAndFeel marvessa;
    rig.view.setLookAndFeel (&marvessa);
    rig.view.setSize (760, 3 * 119 + 60);
    ShownComponent shown (rig.view, { 10, 10 }, "Chain view");

    rig.windows.getSelectionSet().selectOnly ((unsigned int) selected->getProcessorId());
    // The selection reaches the plug-in and the window manager through messages, so both are
    // waited for before the picture is taken.
    ASSERT_TRUE (pumpUntil ([&] { return selected->isSelected() && rig.windows.getSelectedProcessorId() == (unsigned int) selected->getProcessorId(); }));
    pumpFor (100);
    EXPECT_TRUE (rig.box (2, 0)->getPlugin()->isPlaceholder());
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.view, "GuiChainView-three-chains").existsAsFile());

    // The delay call-out of a chain.
    juce::Component* delayButton = nullptr;

    for (auto* child : rig.row (1).getHeadBox().getChildren())
        if (child->getName() == "delayButton")
            delayButton = child;

    ASSERT_NE (delayButton, nullptr);
    ASSERT_TRUE (clickPointerAt (delayButton->getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().size() == 1; }));
    auto* callOut = ShownComponent::openCallOuts()[0];
    // The first child of a call-out box is the content it was opened with.
    EXPECT_NE (dynamic_cast<DelayCompSelector*> (callOut->getChildComponent (0)), nullptr);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*callOut, "GuiChainView-delay-callout").existsAsFile());
    ShownComponent::dismissCallOuts();
    rig.view.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (GuiChainViewDrag, ADoubleClickOnABoxOpensItsWindowAndAnotherClosesIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ChainDragRig rig;
    const auto id = rig.box (0, 1)->getPlugin()->getProcessorId();
    const PointerClick doubleClick { 1, 2, {} };

    ASSERT_TRUE (clickPointerAt (rig.boxPoint (0, 1), doubleClick));
    ASSERT_TRUE (pumpUntil ([&] { return rig.windows.isWindowOpen (id); }, 3000));
    EXPECT_EQ (rig.windows.getSelectedProcessorId(), (unsigned int) id);

    // The window pair may open over the box: it is put out of the way for the second double click.
    auto* window = rig.windows.getWindow (id);
    ASSERT_NE (window, nullptr);

    // A real click goes to whatever window is on top at that point, so the view must be there
    // before the second double click. The wait after the move lets the display catch up.
    if (PointerEventWatch::windowAt (rig.boxPoint (0, 1)) != rig.view.getTopLevelComponent())
    {
        window->setTopLeftPosition (juce::Point<int> (rig.view.getScreenBounds().getRight() + 20, 20));
        ASSERT_TRUE (pumpUntil ([&] { return PointerEventWatch::windowAt (rig.boxPoint (0, 1)) == rig.view.getTopLevelComponent(); }, 3000));
    }

    ASSERT_TRUE (clickPointerAt (rig.boxPoint (0, 1), doubleClick));
    EXPECT_TRUE (pumpUntil ([&] { return ! rig.windows.isWindowOpen (id); }, 3000));

    // A single click opens nothing.
    ASSERT_TRUE (clickPointerAt (rig.boxPoint (0, 2)));
    // There is no event to wait for when nothing should happen, so a window gets a fixed time to
    // appear. A2 is used because its window has not been opened in this test.
    pumpFor (300);
    EXPECT_FALSE (rig.windows.isWindowOpen (rig.box (0, 2)->getPlugin()->getProcessorId()));
}
