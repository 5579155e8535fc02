#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "cues/GlobalSnapshotFilter.h"
#include "ui/panels/GSFilterProcessorsTree.h"
#include "ui/panels/GsFilterTree.h"

class DataModule;
class GlobalSnapshot;
class GlobalSnapshotList;

/** The editor of one global snapshot's filter: the function switches on the left, the
    processors on the right, All (nothing is recalled) and None (everything is), and the
    filter presets kept in "filterPresets.xml" with the list's default filter
    (GlobalSnapshotFilterPresets).

    Every change goes straight into the snapshot's filter. Bound to no snapshot (or to one that
    was deleted) the editor is disabled and its actions do nothing. Message thread only.
*/
class GlobalSnapshotFilterEditor final : public juce::Component,
                                         private juce::Button::Listener
{
public:
    GlobalSnapshotFilterEditor (juce::WeakReference<GlobalSnapshot> snapshot, DataModule* dataModule);
    ~GlobalSnapshotFilterEditor() override;

    void setSnapshot (juce::WeakReference<GlobalSnapshot> snapshot);
    GlobalSnapshot* getSnapshot() const noexcept   { return snapshot.get(); }

    /** Reads the presets file: its first filter becomes the list's default, the rest the
        presets. A missing or unreadable file changes nothing. */
    void loadPresets();

    /** Writes the list's default filter and the presets over the presets file. */
    void savePresets();

    /** Asks for a name and keeps a copy of the snapshot's filter as a preset. */
    void saveNewPreset();

    /** The snapshot's filter becomes the list's default filter. */
    void useAsDefaultFilter();

    /** Drops the preset at the index (when valid) and writes the file. */
    void deletePreset (int index);

    /** The snapshot's filter takes the switches of the preset at the index (its name stays). */
    void loadPreset (int index);

    /** Shows the presets menu at the presets button and runs the chosen entry. */
    void showPresetsMenu();

    int getNumPresets() const noexcept                          { return presets.size(); }
    const GlobalSnapshotFilter* getPreset (int index) const     { return presets[index]; }

    /** The presets file (GlobalSnapshotFilterPresets::getDefaultFile). */
    static juce::File getPresetsFile();

    GsFilterTree& getFunctionsTree() noexcept               { return functionsTree; }
    GSFilterProcessorsTree& getProcessorsTree() noexcept    { return processorsTree; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    GlobalSnapshotList* getList() const;
    void repaintTrees();

    juce::WeakReference<GlobalSnapshot> snapshot;
    DataModule* dataModule = nullptr;
    juce::OwnedArray<GlobalSnapshotFilter> presets;
    juce::Label functionsLabel;
    GSFilterProcessorsTree processorsTree;
    juce::Label processorsLabel;
    GsFilterTree functionsTree;
    juce::Label titleLabel, recalledLabel, notRecalledLabel;
    IconButton presetsButton { "presetsButton", "Filter Presets" };
    juce::TextButton allButton { "All" }, noneButton { "None" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotFilterEditor)
};
