#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerMapPreset;
class VnController;

/** The map presets of one controller, in order of adding, and the list-box model of the preset
    list in the mapping view: presets made for the kind of the controllable selected in the
    mapping tree are painted in the normal text colour, the others in grey; a double click lays
    the preset onto that controllable in the active map.

    Stored in the controller's "MapPresets" child as "Presets" with one "MapPreset" per preset.
    Message thread only.
*/
class ControllerMapPresetList final : public juce::ListBoxModel
{
public:
    /** The grey of presets made for another kind of controllable. */
    static constexpr juce::uint32 otherKindTextColour = 0xff555555;

    explicit ControllerMapPresetList (VnController& owner);
    ~ControllerMapPresetList() override;

    /** Appends a new empty preset and returns it. */
    ControllerMapPreset* createPreset();

    /** The index of the first preset with exactly that name, or -1; the kind plays no part. */
    int indexOfPreset (const juce::String& name) const;

    ControllerMapPreset* getPreset (int index) const noexcept;
    int getNumPresets() const noexcept;

    /** The controllable selected in the mapping tree; its kind decides which presets stand out.
        A controllable that cannot be found gives an empty kind. */
    void setCurrentControllable (const juce::String& controllableId);
    const juce::String& getCurrentType() const noexcept             { return currentType; }

    /** The text colour of a row: transparent (the painter's normal text colour) for a preset of
        the current kind, otherKindTextColour for the others. */
    juce::Colour getRowTextColour (int row) const;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    /** With an active map, lays the row's preset onto the current controllable. */
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;

    //==============================================================================
    /** Writes a "Presets" child with one "MapPreset" per preset into the "MapPresets" tree. */
    void writeState (juce::ValueTree& mapPresetsTree) const;

    /** Replaces every preset with those of the tree's "Presets" child (none when it is missing). */
    void readState (const juce::ValueTree& mapPresetsTree);

    /** Points every stored assignment of every preset at the controller with that id
        ("ParentControllerId"); the presets' own controller and type ids stay. */
    void setControllerId (int controllerId);

private:
    juce::OwnedArray<ControllerMapPreset> presets;
    VnController& owner;
    juce::String currentControllableId;
    juce::String currentType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapPresetList)
};
