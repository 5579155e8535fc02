/*
 * Shows one row per parameter of the plug-in that a snapshot cue recalls, coloured by whether the
 * cue's filter holds that parameter back. refresh finds the plug-in and the snapshot by the cue's
 * ids and keeps both for the list callbacks, which show rows only when both exist. The filter
 * itself lives in the cue and is read at each paint, with the row number as parameter index.
 * Clicks and the two buttons change it there.
 */
#include "ui/cues/PluginSnapshotFilterEditor.h"

#include "services/ListRowPainting.h"
#include "cues/PluginSnapshotCue.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/SnapshotListBase.h"

namespace
{
    constexpr juce::uint32 snapshotFilterNotRecalled = 0xffff097a;
    constexpr juce::uint32 snapshotFilterRecalled = 0xff99eb3f;

    void setUpSnapshotFilterLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
    {
        label.setName ("filterLabel");
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setBounds (bounds);
    }
}

PluginSnapshotFilterEditor::PluginSnapshotFilterEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addAndMakeVisible (filterList);

    setUpSnapshotFilterLabel (titleLabel, juce::translate ("Snapshot Filter"), { 0, 0, 112, 24 });
    addAndMakeVisible (titleLabel);

    btnClear.setName ("btnClear");
    btnClear.setButtonText (juce::translate ("Clear"));
    btnClear.setTooltip (juce::translate ("Clear the filter"));
    btnClear.addListener (this);
    addAndMakeVisible (btnClear);

    btnAll.setName ("btnAll");
    btnAll.setButtonText (juce::translate ("Filter All"));
    btnAll.setTooltip (juce::translate ("Filter All Parameters"));
    btnAll.addListener (this);
    addAndMakeVisible (btnAll);

    setUpSnapshotFilterLabel (dontRecallLegend, juce::translate ("Don't Recall"), { 128, 0, 112, 24 });
    addAndMakeVisible (dontRecallLegend);
    setUpSnapshotFilterLabel (recallLegend, juce::translate ("Recall"), { 240, 0, 112, 24 });
    addAndMakeVisible (recallLegend);

    setSize (600, 400);
    refresh();
}

PluginSnapshotFilterEditor::~PluginSnapshotFilterEditor()
{
    // The list is detached before the members are destroyed, so it cannot ask a partly destroyed
    // page for rows.
    filterList.setModel (nullptr);
}

PluginSnapshotCue* PluginSnapshotFilterEditor::getSnapshotCue() const
{
    return dynamic_cast<PluginSnapshotCue*> (getCue());
}

void PluginSnapshotFilterEditor::refresh()
{
    // Both are cleared first, so a cue, plug-in or snapshot that cannot be found leaves an empty
    // list instead of the previous rows.
    plugin = nullptr;
    snapshot = nullptr;

    if (auto* snapshotCue = getSnapshotCue())
    {
        if (auto* manager = dataModule.getProcessorManager())
        {
            if (const auto found = manager->getPluginById (snapshotCue->getPluginId()))
            {
                // The shared pointer ends with this block and the page does not keep the plug-in
                // alive, so the list callbacks fetch the object again and test it for null.
                plugin = found.get();

                if (auto* list = found->getSnapshotList())
                    snapshot = list->getSnapshotById (snapshotCue->getSnapshotId());
            }
        }
    }

    // updateContent takes over a new row count; the repaint is needed as well, because names and
    // colours can change while the count stays the same.
    filterList.updateContent();
    filterList.repaint();
}

int PluginSnapshotFilterEditor::getNumRows()
{
    auto* shownPlugin = plugin.get();
    // A plug-in with 12 parameters gives 12 rows, but 0 while no snapshot is found.
    return shownPlugin != nullptr && snapshot != nullptr ? shownPlugin->getPluginParameters().size() : 0;
}

void PluginSnapshotFilterEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* shownPlugin = plugin.get();
    auto* snapshotCue = getSnapshotCue();

    if (shownPlugin == nullptr || snapshotCue == nullptr)
        return;

    const auto& parameters = shownPlugin->getPluginParameters();
    auto* parameter = parameters[row];
    // A missing parameter is painted as a row without a name, so the rows after it keep their
    // parameter index. Names are asked for with at most 30 characters.
    const auto name = parameter != nullptr ? parameter->getName (30) : juce::String();
    const auto rowColour = juce::Colour (snapshotCue->isParameterFiltered (row) ? snapshotFilterNotRecalled : snapshotFilterRecalled);

    paintListRow (name, row, g, width, height, selected, rowColour, juce::Colours::black, 3);
}

void PluginSnapshotFilterEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    flipRow (row);
}

void PluginSnapshotFilterEditor::flipRow (int row)
{
    auto* snapshotCue = getSnapshotCue();

    if (snapshotCue == nullptr || row < 0)
        return;

    // The new state is the reverse of what the cue holds now, so a second click undoes the first.
    // Only this row needs painting again.
    snapshotCue->setParameterFiltered (row, ! snapshotCue->isParameterFiltered (row));
    filterList.repaintRow (row);
}

// Both buttons act on the cue's filter alone. "Filter All" sets index 0 up to the snapshot's
// number of values minus 1, and leaves the work to the cue when the page has found no snapshot.
void PluginSnapshotFilterEditor::buttonClicked (juce::Button* button)
{
    auto* snapshotCue = getSnapshotCue();

    if (snapshotCue == nullptr)
        return;

    if (button == &btnClear)
    {
        snapshotCue->clearParameterFilter();
    }
    else if (button == &btnAll)
    {
        // The cue knows its snapshot only once it was chosen or fired; the page found it by id.
        if (auto* shown = snapshot.get())
            for (int i = 0; i < shown->getNumValues(); ++i)
                snapshotCue->setParameterFiltered (i, true);
        else
            snapshotCue->filterAllParameters();
    }
}

void PluginSnapshotFilterEditor::paint (juce::Graphics& g)
{
    // The two legend squares stand just left of their captions: the first spans 114 to 126 before
    // the caption at 128, the second 228 to 240 before the one at 240. They have colour values of
    // their own, so a change to the row colours does not reach them.
    g.setColour (juce::Colour (0xffff005c));
    g.fillRect (114, 6, 12, 12);
    g.setColour (juce::Colour (0xff86ed56));
    g.fillRect (228, 6, 12, 12);
}

void PluginSnapshotFilterEditor::resized()
{
    const auto w = getWidth();
    // The list starts below the 24-pixel top strip and leaves one pixel free at the bottom: at a
    // height of 400 it runs from 24 to 399. The buttons keep their distance from the right edge.
    filterList.setBounds (0, 24, w, getHeight() - 25);
    btnClear.setBounds (w - 182, 0, 86, 24);
    btnAll.setBounds (w - 89, 0, 86, 24);
}
