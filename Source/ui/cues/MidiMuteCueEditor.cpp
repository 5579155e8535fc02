/*
 * Lists the project's processors and lets a click or a button change the mute entries that a cue
 * holds for them. The list stores processor ids and nothing else; names and mute states are looked
 * up each time a row is painted. Processors coming or going queue an asynchronous refresh, which
 * fetches the ids again before the list box asks for its row count. The cue and the processor
 * manager can be missing, and each use checks for that.
 */
#include "ui/cues/MidiMuteCueEditor.h"

#include "services/ListRowPainting.h"
#include "cues/MidiMuteCue.h"
#include "engine/ChainManager.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

namespace
{
    constexpr juce::uint32 midiMuteRowMuted = 0xffff097a;
    constexpr juce::uint32 midiMuteRowNotMuted = 0xff99eb3f;

    void setUpMidiMuteLegend (juce::Label& label, const juce::String& text, juce::Justification justification)
    {
        label.setName ("new label");
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
    }
}

MidiMuteCueEditor::MidiMuteCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addAndMakeVisible (listBox);

    btnClear.setName ("btnClear");
    btnClear.setButtonText (juce::translate ("Clear All"));
    btnClear.setTooltip (juce::translate ("Un-mute All"));
    btnClear.addListener (this);
    addAndMakeVisible (btnClear);

    btnAll.setName ("btnAll");
    btnAll.setButtonText (juce::translate ("Mute All"));
    btnAll.setTooltip (juce::translate ("Midi-Mute All Plugins"));
    btnAll.addListener (this);
    addAndMakeVisible (btnAll);

    setUpMidiMuteLegend (mutedLegend, juce::translate ("Muted:"), juce::Justification::centredLeft);
    mutedLegend.setBounds (3, -1, 72, 24);
    addAndMakeVisible (mutedLegend);

    setUpMidiMuteLegend (notMutedLegend, juce::translate ("Not Muted:"), juce::Justification::centredRight);
    notMutedLegend.setBounds (86, -1, 88, 24);
    addAndMakeVisible (notMutedLegend);

    if (auto* manager = dataModule.getProcessorManager())
    {
        processorEvents.emplace (*manager, static_cast<ProcessorAddRemoveListener&> (*this),
                                 &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);

        // The chain manager reports to the same two callbacks, so a change from either source
        // refreshes the same rows.
        if (auto* chains = manager->getChainManager())
            chainEvents.emplace (*chains, static_cast<ProcessorAddRemoveListener&> (*this),
                                 &ChainManager::addListener, &ChainManager::removeListener);
    }

    setSize (600, 400);
    refresh();
}

MidiMuteCueEditor::~MidiMuteCueEditor()
{
    // A queued refresh must not run on a page that is being taken apart; the list box, which uses
    // the page as its model, is detached for the same reason.
    cancelPendingUpdate();
    listBox.setModel (nullptr);
}

MidiMuteCue* MidiMuteCueEditor::getMuteCue() const
{
    return dynamic_cast<MidiMuteCue*> (getCue());
}

// The ids come first because updateContent calls getNumRows. The repaint is needed as well: a mute
// state can change while the number of rows stays the same.
void MidiMuteCueEditor::refresh()
{
    takeRows();
    listBox.updateContent();
    listBox.repaint();
}

void MidiMuteCueEditor::takeRows()
{
    // Emptied before the check, so a missing cue or manager leaves no earlier rows behind.
    rowIds.clearQuick();
    auto* manager = dataModule.getProcessorManager();

    if (getMuteCue() == nullptr || manager == nullptr)
        return;

    for (const auto& processor : manager->getProcessors())
        if (processor != nullptr)
            rowIds.add (processor->getProcessorId());
}

int MidiMuteCueEditor::getRowProcessorId (int row) const
{
    // juce::Array returns a default value for an index outside it, so a bad row gives 0, which the
    // callers take as no processor.
    return rowIds[row];
}

// Several additions in a row end in one refresh, which reads the manager after the calls that
// announced them.
void MidiMuteCueEditor::processorAdded (std::shared_ptr<VnProcessorBase>)
{
    triggerAsyncUpdate();
}

void MidiMuteCueEditor::processorRemoved (VnProcessorBase* processor)
{
    // Its row goes now (the manager still lists it during this call); the others are taken
    // anew once the removal is through.
    if (processor != nullptr && rowIds.contains (processor->getProcessorId()))
    {
        // The rows below move up at once: ids 4, 7, 9 without 7 leave 9 in row 1.
        rowIds.removeAllInstancesOf (processor->getProcessorId());
        listBox.updateContent();
        listBox.repaint();
    }

    triggerAsyncUpdate();
}

void MidiMuteCueEditor::handleAsyncUpdate()
{
    refresh();
}

int MidiMuteCueEditor::getNumRows()
{
    return getMuteCue() != nullptr ? rowIds.size() : 0;
}

void MidiMuteCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    auto* muteCue = getMuteCue();
    auto* manager = dataModule.getProcessorManager();
    const auto id = getRowProcessorId (row);

    if (muteCue == nullptr || manager == nullptr || id == 0)
        return;

    const auto processor = manager->getProcessorById (id);

    if (processor == nullptr)
        return;

    // Without an entry both colours go to paintListRow transparent; an entry sets the row colour
    // by its state, and black text.
    auto rowColour = juce::Colours::transparentBlack;
    auto textColour = juce::Colours::transparentBlack;

    if (muteCue->hasMuteState (id))
    {
        rowColour = juce::Colour (muteCue->getMuteState (id) ? midiMuteRowMuted : midiMuteRowNotMuted);
        textColour = juce::Colours::black;
    }

    paintListRow (processor->getName(), row, g, width, height, false, rowColour, textColour, 3);
}

void MidiMuteCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    cycleRow (row);
}

void MidiMuteCueEditor::cycleRow (int row)
{
    auto* muteCue = getMuteCue();
    auto* manager = dataModule.getProcessorManager();
    const auto id = getRowProcessorId (row);

    // Only the processor the row shows, and only while it exists.
    if (muteCue == nullptr || manager == nullptr || id == 0 || manager->getProcessorById (id) == nullptr)
        return;

    // hasMuteState is asked first, to keep a missing entry apart from one that says not muted.
    // Three clicks on a row without an entry give muted, not muted and no entry again.
    if (! muteCue->hasMuteState (id))
        muteCue->setMuteState (id, true, true);
    else if (muteCue->getMuteState (id))
        muteCue->setMuteState (id, false, true);
    else
        muteCue->removeMuteState (id, true);

    listBox.repaintRow (row);
}

void MidiMuteCueEditor::buttonClicked (juce::Button* button)
{
    auto* muteCue = getMuteCue();

    if (muteCue == nullptr)
        return;

    if (button == &btnClear)
    {
        muteCue->clearMuteStates();
    }
    else if (button == &btnAll)
    {
        if (auto* manager = dataModule.getProcessorManager())
        {
            const auto processors = manager->getProcessors();   // a copy: setting a state must not see it change

            // This walks the manager's current processors, not the rows, so one added since the
            // last refresh is included.
            for (auto& processor : processors)
                if (processor != nullptr)
                    muteCue->setMuteState (processor->getProcessorId(), true, true);
        }
    }
}

void MidiMuteCueEditor::paint (juce::Graphics& g)
{
    // The swatches sit at fixed places beside the legends, whose bounds the constructor sets; the
    // two have to move together.
    g.setColour (juce::Colour (0xffff005c));
    g.fillRect (55, 6, 12, 12);
    g.setColour (juce::Colour (0xff86ed56));
    g.fillRect (172, 6, 12, 12);
}

void MidiMuteCueEditor::resized()
{
    // The top 30 pixels hold the legends and buttons. The buttons follow the right edge: at width
    // 600 they start at 418 and 511.
    const auto w = getWidth();
    listBox.setBounds (0, 30, w, getHeight() - 30);
    btnClear.setBounds (w - 182, 0, 86, 24);
    btnAll.setBounds (w - 89, 0, 86, 24);
}
