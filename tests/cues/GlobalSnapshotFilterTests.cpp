// The global snapshot filter: categories, undoable edits, telling the owning snapshot's list,
// and its saved form.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotFilter.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/GlobalSnapshotTestRig.h"

using namespace velunor::test;
namespace Keys = GlobalSnapshotFilterKeys;

namespace
{
    // Counts the change notices a snapshot list sends its listeners. The other callbacks are left
    // empty, so a removal, clear or recall can't disturb the count.
    struct FilterChangeCounter final : public GlobalSnapshotListener
    {
        void snapshotRemoved (GlobalSnapshot*) override {}
        void snapshotChanged() override   { ++changes; }
        void snapshotsCleared() override {}
        void snapshotRecalled (GlobalSnapshot*, int) override {}

        int changes = 0;
    };
}

TEST (GlobalSnapshotFilter, ANewFilterIncludesNothing)
{
    const GlobalSnapshotFilter filter;

    for (auto& kind : Keys::all())
        EXPECT_FALSE (filter.isPropertyIncluded (kind)) << kind.toString();

    // An id that was never set reads as excluded; the query needs no earlier entry for it.
    EXPECT_FALSE (filter.isProcessorIncluded (100123));
    // Pins the number of kinds, so adding one to the list means changing this number too. It also
    // keeps the loop above from passing on an empty list.
    EXPECT_EQ (Keys::all().size(), 19);
}

TEST (GlobalSnapshotFilter, CategoriesSetTheirKindsAndReportNoneSomeOrAll)
{
    GlobalSnapshotFilter filter;

    filter.setCategoryIncluded (Keys::routingCategory, true);
    // The state is 2 when every kind of the category is on, 1 when only some are and 0 when none
    // is. Routing reads 2 here with both patches on, then 1 once the audio patch alone is switched
    // off.
    EXPECT_EQ (filter.getCategoryState (Keys::routingCategory), 2);
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::audioPatch));
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::midiPatch));

    filter.setPropertyIncluded (Keys::audioPatch, false);
    EXPECT_EQ (filter.getCategoryState (Keys::routingCategory), 1);

    filter.setCategoryIncluded (Keys::signalChainsCategory, true);
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::chainSettings) && filter.isPropertyIncluded (Keys::chainOrder)
                 && filter.isPropertyIncluded (Keys::chainName));
    // Neither the routing nor the signal chain switch may spill over into another category, so
    // MIDI still reads 0.
    EXPECT_EQ (filter.getCategoryState (Keys::midiCategory), 0);

    filter.setCategoryIncluded (Keys::controllerMapsCategory, true);
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::controllerMap));
    // For this category 0 does not mean excluded: its kind was just found switched on, yet the
    // state stays 0. Code that needs the real value has to ask for the kind.
    EXPECT_EQ (filter.getCategoryState (Keys::controllerMapsCategory), 0) << "the editor shows no state for it";

    // An unknown category is ignored. The kind checked next belongs to none of the categories
    // switched on above, so it would show a fallback that turned everything on.
    filter.setCategoryIncluded (juce::Identifier ("Unknown"), true);
    EXPECT_FALSE (filter.isPropertyIncluded (Keys::pluginSettings));
}

TEST (GlobalSnapshotFilter, UndoRevertsEditsOneTransactionAtATime)
{
    juce::UndoManager undo;
    GlobalSnapshotFilter filter;
    filter.setUndoManager (&undo);

    // JUCE gathers edits into the current transaction until a new one begins. Without these calls
    // the three edits would share one transaction, and the first undo would revert them all.
    undo.beginNewTransaction();
    filter.setPropertyIncluded (Keys::tempoSync, true);
    undo.beginNewTransaction();
    filter.setProcessorIncluded (4711, true);
    undo.beginNewTransaction();
    filter.setCategoryIncluded (Keys::midiCategory, true);

    // Undo runs backwards through the edits: category, then processor, then tempo sync. After each
    // step the edit before it must still stand.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (filter.getCategoryState (Keys::midiCategory), 0) << "the whole category in one step";
    EXPECT_TRUE (filter.isProcessorIncluded (4711));

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (filter.isProcessorIncluded (4711));
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::tempoSync));

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (filter.isPropertyIncluded (Keys::tempoSync));

    // With all three undone, a redo brings back the oldest transaction first, which is tempo sync.
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::tempoSync));
}

TEST (GlobalSnapshotFilter, TheFiltersOfTheModelsSnapshotsUndoThroughTheModelsUndoManager)
{
    GlobalSnapshotRig rig;
    auto* snapshot = rig.snapshots().createSnapshot ("A");
    ASSERT_NE (snapshot, nullptr);
    // Creating the snapshot leaves nothing to undo, so the two undos below meet exactly the two
    // filter edits.
    ASSERT_FALSE (rig.undo.canUndo());

    rig.undo.beginNewTransaction();
    snapshot->getFilter().setPropertyIncluded (Keys::tempoSync, true);
    rig.undo.beginNewTransaction();
    rig.snapshots().getDefaultFilter().setProcessorIncluded (4711, true);

    ASSERT_TRUE (rig.undo.undo());
    EXPECT_FALSE (rig.snapshots().getDefaultFilter().isProcessorIncluded (4711)) << "the list's default filter too";
    ASSERT_TRUE (rig.undo.undo());
    EXPECT_FALSE (snapshot->getFilter().isPropertyIncluded (Keys::tempoSync));
}

TEST (GlobalSnapshotFilter, IncludeAllWritesEveryKindAndProcessorAndTellsTheListOncePerProcessorAndAtTheEnd)
{
    GlobalSnapshotRig rig;
    FilterChangeCounter counter;
    auto* snapshot = rig.snapshots().createSnapshot ("A");
    ASSERT_NE (snapshot, nullptr);
    // Added after the snapshot is created, so that notices from creating it are not counted.
    rig.snapshots().addListener (&counter);

    snapshot->getFilter().includeAll (*rig.model);

    for (auto& kind : Keys::all())
        EXPECT_TRUE (snapshot->getFilter().isPropertyIncluded (kind)) << kind.toString();

    for (auto& plugin : rig.plugins())
        EXPECT_TRUE (snapshot->getFilter().isProcessorIncluded (plugin->getProcessorId()));

    EXPECT_TRUE (snapshot->getFilter().isProcessorIncluded (rig.drums->getProcessorId()));
    // The sum is 7. The 19 kinds add no notices of their own, only the processors and the final
    // one do.
    EXPECT_EQ (counter.changes, 4 + 2 + 1) << "4 plug-ins, 2 chains, the end";

    snapshot->getFilter().excludeAll (*rig.model);
    EXPECT_FALSE (snapshot->getFilter().isPropertyIncluded (Keys::tempoSync));
    EXPECT_FALSE (snapshot->getFilter().isProcessorIncluded (rig.keys->getProcessorId()));

    // The list is given a pointer to a local that is destroyed before the rig, so it must be taken
    // out before the test ends.
    rig.snapshots().removeListener (&counter);
}

TEST (GlobalSnapshotFilter, SavedFormKeepsNameAndSwitchesAndCopiesKeepTheirOwnName)
{
    GlobalSnapshotFilter filter;
    filter.setName ("Live");
    filter.setPropertyIncluded (Keys::viewSet, true);
    filter.setProcessorIncluded (100123, true);

    juce::ValueTree saved ("GlobalSnapshotFilter");
    filter.saveToValueTree (saved);
    EXPECT_EQ (saved["name"].toString(), "Live");
    // The position is part of the saved form: the first child holds the filter, and that child's
    // second child is the processor list, with one property per id.
    EXPECT_EQ (saved.getChild (0).getChild (1)["100123"], juce::var (true)) << "the id as decimal text";

    GlobalSnapshotFilter loaded;
    loaded.loadFromValueTree (saved);
    EXPECT_EQ (loaded.getName(), "Live");
    EXPECT_TRUE (loaded.isPropertyIncluded (Keys::viewSet));
    EXPECT_TRUE (loaded.isProcessorIncluded (100123));

    GlobalSnapshotFilter copy;
    copy.setName ("Own");
    // Copies the switches but leaves the name the target already had.
    copy.copyFrom (filter);
    EXPECT_EQ (copy.getName(), "Own");
    EXPECT_TRUE (copy.isPropertyIncluded (Keys::viewSet));
    // A juce::ValueTree is a reference to shared data. Had the copy taken the tree itself and not
    // a duplicate, this edit would also switch the kind off in the source.
    copy.setPropertyIncluded (Keys::viewSet, false);
    EXPECT_TRUE (filter.isPropertyIncluded (Keys::viewSet)) << "a deep copy";

    saved.removeProperty ("name", nullptr);
    loaded.loadFromValueTree (saved);
    // A missing name gives the default and does not leave "Live" from the previous load in place.
    EXPECT_EQ (loaded.getName(), "Filter");

    // A first child of another type is still taken; it holds no "GlobalFilter", so nothing reads
    // as included.
    juce::ValueTree odd ("GlobalSnapshotFilter");
    odd.appendChild (juce::ValueTree ("Something"), nullptr);
    // This filter still had both switches on from the earlier loads, so the checks also show that
    // a load replaces the old content and doesn't merge into it.
    loaded.loadFromValueTree (odd);
    EXPECT_FALSE (loaded.isPropertyIncluded (Keys::viewSet));
    EXPECT_FALSE (loaded.isProcessorIncluded (100123));
}

TEST (GlobalSnapshotFilter, AFilterReadFromADamagedTreeStillTakesEdits)
{
    struct Case { const char* what; juce::ValueTree firstChild; };
    const Case cases[] {
        { "a first child of another type", juce::ValueTree ("Something") },
        { "a filter without its lists", juce::ValueTree ("SnapshotFilter") },
        { "a filter with only the processor list", juce::ValueTree ("SnapshotFilter", {}, { juce::ValueTree ("PluginFilter", { { "7", true } }) }) },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree damaged ("GlobalSnapshotFilter");
        // A tree node can have only one parent, so a copy goes in and the one in the table stays
        // unattached.
        damaged.appendChild (c.firstChild.createCopy(), nullptr);

        GlobalSnapshotFilter loaded;
        loaded.loadFromValueTree (damaged);
        EXPECT_FALSE (loaded.isPropertyIncluded (Keys::audioPatch)) << c.what;

        // Both setters have to cope with a missing list: the second case has neither, the third
        // has only the one for processors.
        loaded.setPropertyIncluded (Keys::audioPatch, true);
        loaded.setProcessorIncluded (100123, true);
        EXPECT_TRUE (loaded.isPropertyIncluded (Keys::audioPatch)) << c.what;
        EXPECT_TRUE (loaded.isProcessorIncluded (100123)) << c.what;

        // And the edits are saved.
        juce::ValueTree saved ("GlobalSnapshotFilter");
        loaded.saveToValueTree (saved);
        // Reading into a fresh filter shows that the edits reached the saved tree and not just the
        // memory of the edited filter.
        GlobalSnapshotFilter reloaded;
        reloaded.loadFromValueTree (saved);
        EXPECT_TRUE (reloaded.isPropertyIncluded (Keys::audioPatch)) << c.what;
        EXPECT_TRUE (reloaded.isProcessorIncluded (100123)) << c.what;
    }
}
