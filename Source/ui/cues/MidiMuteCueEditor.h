#pragma once

#include "ui/cues/CueEditorContentBase.h"

class MidiMuteCue;

/** The "Midi Mute" page of a MIDI mute cue: every processor of the project as a row, which a click
    moves through no entry, muted (red) and not muted (green); "Clear All" removes every entry,
    "Mute All" gives every processor, chains included, a muted entry. Entries of processors that
    no longer exist are kept in the cue and not shown. Message thread only. */
class MidiMuteCueEditor final : public CueEditorContentBase,
                                public juce::ListBoxModel,
                                private juce::Button::Listener
{
public:
    MidiMuteCueEditor (Cue* cueToEdit, DataModule& root);
    ~MidiMuteCueEditor() override;

    void refresh() override;

    /** Moves the row's processor one step along no entry, muted, not muted, no entry. */
    void cycleRow (int row);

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

    juce::ListBox listBox { "listBox", this };
    juce::TextButton btnClear, btnAll;
    juce::Label mutedLegend, notMutedLegend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMuteCueEditor)
};
