#pragma once

#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"
#include "ui/cues/CueEditorContentBase.h"

#include <optional>

class ChainManager;
class MidiMuteCue;
class ProcessorManager;

/** The "Midi Mute" page of a MIDI mute cue: every processor of the project as a row, which a click
    moves through no entry, muted (red) and not muted (green); "Clear All" removes every entry,
    "Mute All" gives every processor, chains included, a muted entry. Entries of processors that
    no longer exist are kept in the cue and not shown.

    A row is the processor id it was made for: the rows are taken anew from the processor
    manager when processors or chains come and go (and on every change of the cue), so a click
    always acts on the processor its row shows. Message thread only. */
class MidiMuteCueEditor final : public CueEditorContentBase,
                                public juce::ListBoxModel,
                                private juce::Button::Listener,
                                private ProcessorAddRemoveListener,
                                private juce::AsyncUpdater
{
public:
    MidiMuteCueEditor (Cue* cueToEdit, DataModule& root);
    ~MidiMuteCueEditor() override;

    void refresh() override;

    /** Moves the row's processor one step along no entry, muted, not muted, no entry. */
    void cycleRow (int row);

    /** The processor id of a row; 0 past the end. */
    int getRowProcessorId (int row) const;

    juce::ListBox& getListBox() noexcept         { return listBox; }
    juce::TextButton& getClearButton() noexcept  { return btnClear; }
    juce::TextButton& getMuteAllButton() noexcept { return btnAll; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MidiMuteCue* getMuteCue() const;
    void buttonClicked (juce::Button*) override;

    /** The rows again from the processor manager's processors, in its order. */
    void takeRows();

    void processorAdded (std::shared_ptr<VnProcessorBase>) override;
    void processorRemoved (VnProcessorBase*) override;
    void handleAsyncUpdate() override;

    juce::ListBox listBox { "listBox", this };
    juce::TextButton btnClear, btnAll;
    juce::Label mutedLegend, notMutedLegend;
    juce::Array<int> rowIds;   // the processor id of each row

    using AddRemoveEvents = ScopedListener<ProcessorManager, ProcessorAddRemoveListener>;
    using ChainEvents = ScopedListener<ChainManager, ProcessorAddRemoveListener>;
    std::optional<AddRemoveEvents> processorEvents;   // last: go first
    std::optional<ChainEvents> chainEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMuteCueEditor)
};
