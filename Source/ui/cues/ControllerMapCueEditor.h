#pragma once

#include "ui/cues/CueEditorContentBase.h"

class ControllerManager;
class ControllerMapCue;

/** The "Controller Map" page of a controller map cue: the controller maps of the model, one row
    each; clicking a row makes its map the one the cue activates. The row of the cue's map is
    selected (a new cue's map id 0 stands for the active map); a map that is gone leaves no row
    selected. Keyboard moves of the selection do not change the cue. Message thread only. */
class ControllerMapCueEditor final : public CueEditorContentBase,
                                     public juce::ListBoxModel
{
public:
    ControllerMapCueEditor (Cue* cueToEdit, DataModule& root);
    ~ControllerMapCueEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Sets the map of the row into the cue, as a click on the row does. */
    void chooseRow (int row);

    juce::ListBox& getList() noexcept   { return list; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ControllerMapCue* getMapCue() const;
    ControllerManager* getControllers() const;

    juce::ListBox list { "MapList", this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapCueEditor)
};
