// The "Midi Mute" page on a project of real plug-ins and a chain: the three-state cycle of a row,
// "Clear All", "Mute All" and the entries of processors that went.
#include <gtest/gtest.h>

#include <functional>

#include "cues/MidiMuteCue.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/MidiMuteCueEditor.h"
#include "ui/cues/ProcessorCuePagesRig.h"

using velunor::test::TestPlugins;

namespace
{
    // The fixture sets up two plug-ins, a chain holding a third and an empty cue, and the tests
    // change the cue through the page and read it back. A row steps from no entry to muted, to not
    // muted and back to no entry, so tests look at both hasMuteState() and getMuteState(): the
    // latter is false for a missing entry too. Rows follow the project's processor order and move
    // when processors come or go, while entries are kept by processor id. What the page draws is
    // checked only after messages have been pumped.
    struct MidiMutePageFixture : velunor::test::ProcessorCuePagesRig
    {
        MidiMutePageFixture()
        {
            lead = add (TestPlugins::testGain(), "Lead");
            pad = add (TestPlugins::testGain(), "Pad");
            drums = addChain ("Drums", TestPlugins::testGain());
        }

        /** The row of a processor in the page's list (the project's processor order). */
        int rowOf (const VnProcessorBase& p) const
        {
            // Processors are compared by address, and the index in this list is the page's row
            // number. The list also holds the plug-in inside the chain, so rows are best looked up
            // here and not counted by hand.
            const auto& processors = manager().getProcessors();

            for (int i = 0; i < processors.size(); ++i)
                if (processors[i].get() == &p)
                    return i;

            return -1;
        }

        // These references come on top of the manager's own, so a test that removes a processor
        // also resets its pointer here.
        std::shared_ptr<PluginContainer> lead, pad;
        std::shared_ptr<ProcessorChain> drums;
        // The pages keep a pointer to this cue. Each test declares its page after the fixture, so
        // the page is destroyed first.
        MidiMuteCue cue;
    };
}

TEST (GuiMidiMuteCueEditor, ThreeClicksOnARowCycleBackAndTheRowShowsEachState)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    MidiMutePageFixture f;
    MidiMuteCueEditor page (&f.cue, *f.model);
    auto& list = page.getListBox();
    ASSERT_EQ (page.getNumRows(), f.manager().getNumProcessors());

    const auto row = f.rowOf (*f.pad);
    const auto id = f.pad->getProcessorId();
    // Taken before the first click, so the last step can compare with the row's own empty look
    // instead of a fixed colour.
    const auto unfilled = velunor::test::cuePageRowColour (list, row);

    struct Step
    {
        bool hasEntry, muted;
        juce::Colour fill;
    };

    // The second and third steps both read as not muted. Only hasEntry and the fill tell an
    // explicit "not muted" from a processor the cue leaves out.
    const Step steps[] = {
        { true,  true,  juce::Colour (0xffff097a) },
        { true,  false, juce::Colour (0xff99eb3f) },
        { false, false, unfilled },
    };

    for (const auto& s : steps)
    {
        page.listBoxItemClicked (row, velunor::test::cuePageClick (list));
        // The row is drawn from state that may be updated by posted messages, so they are
        // delivered before its colour is read.
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (f.cue.hasMuteState (id), s.hasEntry);
        EXPECT_EQ (f.cue.getMuteState (id), s.muted);
        EXPECT_EQ (velunor::test::cuePageRowColour (list, row), s.fill);
    }

    // The third click removes the entry and does not merely store false in it.
    EXPECT_EQ (f.cue.getMuteStates().size(), 0);
}

TEST (GuiMidiMuteCueEditor, MuteAllMarksEveryProcessorWithChainsAndClearAllEmptiesTheCue)
{
    MidiMutePageFixture f;
    MidiMuteCueEditor page (&f.cue, *f.model);
    // Two steps leave Lead with an explicit "not muted" entry, so "Mute All" has to overwrite an
    // entry as well as add new ones.
    page.cycleRow (f.rowOf (*f.lead));
    page.cycleRow (f.rowOf (*f.lead));
    ASSERT_TRUE (f.cue.hasMuteState (f.lead->getProcessorId()));
    ASSERT_FALSE (f.cue.getMuteState (f.lead->getProcessorId()));

    velunor::test::cuePageClickButton (page.getMuteAllButton());

    for (auto* p : std::initializer_list<VnProcessorBase*> { f.lead.get(), f.pad.get(), f.drums.get() })
        EXPECT_TRUE (f.cue.getMuteState (p->getProcessorId())) << p->getName();

    EXPECT_EQ (f.cue.getMuteStates().size(), f.manager().getNumProcessors()) << "the plug-in inside the chain too";

    // A processor added later has no entry; "Clear All" leaves none.
    auto later = f.add (TestPlugins::testGain(), "Later");
    // Brings the row count up to date with the added processor. It must not give that processor an
    // entry.
    page.refresh();
    EXPECT_EQ (page.getNumRows(), f.manager().getNumProcessors());
    EXPECT_FALSE (f.cue.hasMuteState (later->getProcessorId()));

    velunor::test::cuePageClickButton (page.getClearButton());
    EXPECT_EQ (f.cue.getMuteStates().size(), 0);
}

TEST (GuiMidiMuteCueEditor, TheEntryOfARemovedProcessorStaysInTheCueWithoutARow)
{
    MidiMutePageFixture f;
    MidiMuteCueEditor page (&f.cue, *f.model);
    // Copied now, because the pointer is reset below while the id is still needed to look up the
    // entry.
    const auto padId = f.pad->getProcessorId();
    page.cycleRow (f.rowOf (*f.pad));
    ASSERT_TRUE (f.cue.getMuteState (padId));

    f.manager().removePlugin (f.pad);
    f.pad.reset();
    velunor::test::cuePageClickButton (page.getMuteAllButton());   // a change of the cue: the page reads it again

    // Counted after the removal, so Pad is not in it. With three processors left, the cue would
    // hold four entries: one for each of them and the one kept for Pad.
    const auto numProcessors = f.manager().getNumProcessors();
    EXPECT_EQ (page.getNumRows(), numProcessors);
    EXPECT_TRUE (f.cue.hasMuteState (padId)) << "kept for a processor that may come back with its id";
    EXPECT_EQ (f.cue.getMuteStates().size(), numProcessors + 1);

    // Rows are the processors there are; a click past the end does nothing.
    page.cycleRow (numProcessors);
    EXPECT_EQ (f.cue.getMuteStates().size(), numProcessors + 1);

    // Clearing works on the cue and not on the rows, so it also takes the entry that no row shows.
    velunor::test::cuePageClickButton (page.getClearButton());
    EXPECT_FALSE (f.cue.hasMuteState (padId));
}

TEST (GuiMidiMuteCueEditor, AClickActsOnTheProcessorItsRowShowsWhenProcessorsComeAndGo)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    MidiMutePageFixture f;
    // Added after the fixture's processors, so that removing Lead or the chain shifts the row
    // under test.
    auto later = f.add (TestPlugins::testGain(), "Later");
    MidiMuteCueEditor page (&f.cue, *f.model);
    page.setSize (400, 300);
    // The page needs a real window, since this test reads pixels from the screen and clicks with
    // the pointer.
    velunor::test::ShownComponent shown (page, { 20, 20 }, "Midi Mute");
    auto& list = page.getListBox();

    // The row the screen shows in red (a muted entry), found as the user finds it.
    const auto redRowOnScreen = [&list]
    {
        for (int row = 0; row < 8; ++row)   // the rows the list's height shows
        {
            const auto area = list.localAreaToGlobal (list.getRowPosition (row, true));
            // One pixel, 20 in from the right edge and at half height, stands for the fill of the
            // whole row. The position is converted to screen coordinates first, as the grab works
            // on the screen.
            const auto pixel = velunor::test::ScreenPixels::grab ({ area.getRight() - 20, area.getCentreY(), 1, 1 }).getPixelAt (0, 0);

            if (pixel.getARGB() == 0xffff097a)
                return row;
        }

        // No red row was found. The callers poll, so this can simply mean that the page has not
        // been painted yet.
        return -1;
    };

    struct Step { const char* what; std::function<void()> change; };
    // The changes add up: each one runs on the project that the one before has left, with the same
    // page still open.
    const Step steps[] = {
        { "a plug-in above it removed",  [&] { f.manager().removePlugin (f.lead); f.lead.reset(); } },
        { "a plug-in added",             [&] { f.add (TestPlugins::testGain(), "Newer"); } },
        { "a chain above it removed",    [&] { f.manager().getChainManager()->removeChain (f.drums.get(), false); f.drums.reset(); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        // "Later" muted, shown red; then the project changes under the open page.
        f.cue.clearMuteStates();
        f.cue.setMuteState (later->getProcessorId(), true, true);
        // Waits for the red row before changing the project, so that each step starts from a page
        // that has been painted.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return redRowOnScreen() >= 0; }));
        step.change();

        // The screen shows the red row where the page has "Later" now.
        int row = -1;
        // A red row alone could be the picture from before the change. Only when the page also
        // names "Later" for that row do screen and page agree, and the row can be clicked.
        EXPECT_TRUE (velunor::test::pumpUntil ([&]
                                                {
                                                    row = redRowOnScreen();
                                                    return row >= 0 && page.getRowProcessorId (row) == later->getProcessorId();
                                                }))
            << "red row " << row << " of processor " << page.getRowProcessorId (row);
        // Without a row there is no position to click, so the test stops here.
        ASSERT_GE (row, 0);

        // A click there moves "Later" on to not muted, and gives no other processor an entry.
        const auto area = list.localAreaToGlobal (list.getRowPosition (row, true));
        ASSERT_TRUE (velunor::test::clickPointerAt (area.getCentre()));
        // Both conditions are needed, because getMuteState() is also false when the entry is gone.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return f.cue.hasMuteState (later->getProcessorId()) && ! f.cue.getMuteState (later->getProcessorId()); }));
        EXPECT_EQ (f.cue.getMuteStates().size(), 1);
        EXPECT_EQ (page.getNumRows(), f.manager().getNumProcessors());
    }
}

TEST (GuiMidiMuteCueEditor, ThePageAsTheUserSeesIt)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    MidiMutePageFixture f;
    MidiMuteCueEditor page (&f.cue, *f.model);
    // One step leaves Lead muted, two leave Drums explicitly not muted, and Pad is not touched, so
    // the picture has all three states.
    page.cycleRow (f.rowOf (*f.lead));
    page.cycleRow (f.rowOf (*f.drums));
    page.cycleRow (f.rowOf (*f.drums));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    velunor::test::ShownComponent shown (page);
    // Only the existence of the file is checked. The colours named in the message are for whoever
    // looks at the picture.
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiMidiMuteCueEditor-states").existsAsFile())
        << "Lead muted (red), Pad without entry, Drums not muted (green)";
}
