/*
 * Lists the model's global snapshots and lets a click choose the one a cue recalls. The list box
 * asks this object for its rows, which are read from the snapshot list on each call instead of
 * being copied. refresh() looks up the cue's stored id and keeps the result as a weak reference,
 * which painting uses to find the row to highlight. A click goes through chooseRow(), which writes
 * the cue and then refreshes.
 */
#include "ui/cues/GlobalsnapshotCueEditor.h"

#include "services/ListRowPainting.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

namespace
{
    constexpr juce::uint32 recalledSnapshotRowColour = 0xff99eb3f;
}

GlobalsnapshotCueEditor::GlobalsnapshotCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    list.setName ("listBox");
    list.setModel (this);
    addAndMakeVisible (list);

    addCaption (caption, TRANS ("Select Snapshot To Recall:"), { 0, 0, 230, 17 });

    setSize (600, 400);
    refresh();
}

GlobalsnapshotCueEditor::~GlobalsnapshotCueEditor()
{
    // The list is a member and outlives this destructor's body, so it is detached from the model
    // that is going away.
    list.setModel (nullptr);
}

GlobalSnapshotList* GlobalsnapshotCueEditor::getSnapshots() const
{
    return dataModule.getGlobalSnapshotList();
}

void GlobalsnapshotCueEditor::refresh()
{
    auto* snapshotCue = dynamic_cast<GlobalSnapshotCue*> (cue.get());
    auto* snapshots = getSnapshots();

    recalled = snapshotCue != nullptr && snapshots != nullptr ? snapshots->getSnapshotById (snapshotCue->getGlobalSnapshotId()) : nullptr;
    // The row count must be brought up to date before selectRow(), which ignores a row beyond the
    // count the list box knows. It also runs without a matching cue, so the rows stay current.
    list.updateContent();

    if (snapshotCue == nullptr || snapshots == nullptr)
        return;

    const auto row = snapshots->indexOfSnapshotId (snapshotCue->getGlobalSnapshotId());

    if (row >= 0)
        list.selectRow (row);
    else
        list.deselectAllRows();

    // The highlight depends on the recalled snapshot, which the list box knows nothing about, so a
    // change of it needs a repaint of its own.
    list.repaint();
}

int GlobalsnapshotCueEditor::getNumRows()
{
    auto* snapshots = getSnapshots();
    return snapshots != nullptr ? snapshots->getNumSnapshots() : 0;
}

void GlobalsnapshotCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* snapshots = getSnapshots();
    auto* snapshot = snapshots != nullptr ? snapshots->getSnapshot (row) : nullptr;

    // The list box can ask for a row that has no snapshot, for example below the last one or just
    // after a deletion.
    if (snapshot == nullptr)
        return;

    const auto isRecalled = snapshot == recalled.get();
    paintListRow (snapshot->getName(), row, g, width, height, selected,
                  isRecalled ? juce::Colour (recalledSnapshotRowColour) : juce::Colours::transparentBlack,
                  isRecalled ? juce::Colours::black : juce::Colours::transparentBlack, 3);
}

void GlobalsnapshotCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    chooseRow (row);
}

void GlobalsnapshotCueEditor::chooseRow (int row)
{
    auto* snapshots = getSnapshots();
    auto* snapshot = snapshots != nullptr ? snapshots->getSnapshot (row) : nullptr;
    auto* globalCue = dynamic_cast<GlobalSnapshotCue*> (cue.get());

    if (globalCue == nullptr || snapshot == nullptr)
        return;

    globalCue->setGlobalSnapshot (snapshot, true);
    refresh();
}

void GlobalsnapshotCueEditor::paint (juce::Graphics&)
{
}

void GlobalsnapshotCueEditor::resized()
{
    list.setBounds (2, 17, getWidth() - 4, getHeight() - 17);
}
