/*
 * Edits the filter of one global snapshot through two trees, functions and processors, and manages
 * named presets of such filters. setSnapshot passes the snapshot to both trees; the reference is
 * weak, so the actions that edit or copy the filter test it first. The Presets menu leads to
 * loading, saving, deleting or making a default, and the last three write the presets file again.
 * That file holds the list's default filter together with the presets, so both are read and
 * written in one go.
 */
#include "ui/panels/GlobalSnapshotFilterEditor.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotFilterPresets.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

namespace
{
    // Menu ids encode action and index: loads take 100 to 999 and deletes 1000 to 1899. The limit
    // of 900 presets keeps the two ranges apart; raising it means moving presetDeleteBase too.
    constexpr int presetLoadBase = 100;
    constexpr int presetDeleteBase = 1000;
    constexpr int maxMenuPresets = 900;

    void setUpFilterEditorLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                                 juce::Rectangle<int> bounds)
    {
        label.setName (name);
        label.setComponentID (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
        label.setBounds (bounds);
    }
}

GlobalSnapshotFilterEditor::GlobalSnapshotFilterEditor (juce::WeakReference<GlobalSnapshot> snapshotToEdit, DataModule* model)
    : dataModule (model),
      processorsTree ("pluginFilter", model != nullptr ? model->getProcessorManager() : nullptr)
{
    setUpFilterEditorLabel (titleLabel, "new label", "Global Snapshot Filter:", 18.0f, { 0, 0, 184, 24 });
    setUpFilterEditorLabel (recalledLabel, "new label", "Recalled", 15.0f, { 13, 18, 80, 24 });
    setUpFilterEditorLabel (notRecalledLabel, "new label", "Not Recalled", 15.0f, { 91, 18, 88, 24 });
    setUpFilterEditorLabel (functionsLabel, "globalFilter", "Functions", 17.0f, { 0, 38, 150, 18 });
    setUpFilterEditorLabel (processorsLabel, "pluginFilter", "Plugins", 17.0f, { 229, 38, 150, 18 });

    functionsTree.setName ("filterTree");
    functionsTree.setComponentID ("filterTree");
    processorsTree.setComponentID ("pluginFilter");

    presetsButton.setComponentID ("presetsButton");
    presetsButton.setButtonText ("Presets");

    if (auto cog = juce::Drawable::createFromImageData (BinaryData::SmallCogWheel_svg, BinaryData::SmallCogWheel_svgSize))
        presetsButton.setImages (cog.get(), nullptr, nullptr);

    allButton.setComponentID ("allButton");
    noneButton.setComponentID ("noneButton");

    for (auto* child : std::initializer_list<juce::Component*> { &functionsLabel, &processorsTree, &processorsLabel, &functionsTree,
                                                                 &titleLabel, &recalledLabel, &notRecalledLabel, &presetsButton,
                                                                 &allButton, &noneButton })
        addAndMakeVisible (child);

    // The presets are read before the snapshot is set; the list's default filter is handed to the
    // same read.
    loadPresets();
    setSnapshot (snapshotToEdit);

    presetsButton.addListener (this);
    allButton.addListener (this);
    noneButton.addListener (this);

    setSize (450, 500);
}

GlobalSnapshotFilterEditor::~GlobalSnapshotFilterEditor() = default;

GlobalSnapshotList* GlobalSnapshotFilterEditor::getList() const
{
    // Looked up at each use instead of being kept, and null without a model, so callers must test
    // it.
    return dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
}

juce::File GlobalSnapshotFilterEditor::getPresetsFile()
{
    // Loading and saving both ask here, which keeps them on the same file.
    return GlobalSnapshotFilterPresets::getDefaultFile();
}

void GlobalSnapshotFilterEditor::setSnapshot (juce::WeakReference<GlobalSnapshot> newSnapshot)
{
    snapshot = newSnapshot;
    // Disabling the editor disables its children too, so without a snapshot neither the trees nor
    // the buttons, Presets included, respond.
    setEnabled (snapshot != nullptr);
    processorsTree.setSnapshot (snapshot);
    processorsTree.repaint();
    functionsTree.setSnapshot (snapshot);
}

void GlobalSnapshotFilterEditor::repaintTrees()
{
    functionsTree.repaint();
    processorsTree.repaint();
}

void GlobalSnapshotFilterEditor::paint (juce::Graphics& g)
{
    // The colour key: green stands beside "Recalled" and pink beside "Not Recalled", the same pink
    // as in the processor rows. The squares are placed by hand to fit the label bounds set in the
    // constructor, so move them together.
    g.setColour (juce::Colour (0xeb99ff00));
    g.fillRoundedRectangle (5.0f, 26.0f, 10.0f, 10.0f, 2.0f);
    g.setColour (juce::Colour (0xffff097a));
    g.fillRoundedRectangle (83.0f, 26.0f, 10.0f, 10.0f, 2.0f);
}

void GlobalSnapshotFilterEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Both trees have a fixed width and grow in height only, ending 7 pixels above the bottom; the
    // buttons keep their distance from the right edge. At a width of 450, All starts at 292, None
    // at 344 and Presets at 397.
    functionsTree.setBounds (4, 56, 220, h - 63);
    processorsTree.setBounds (233, 56, 207, h - 63);
    presetsButton.setBounds (w - 53, 4, 49, 25);
    allButton.setBounds (w - 158, 4, 49, 24);
    noneButton.setBounds (w - 106, 4, 49, 24);
}

void GlobalSnapshotFilterEditor::buttonClicked (juce::Button* button)
{
    if (button == &presetsButton)
    {
        showPresetsMenu();
        return;
    }

    // The snapshot may have been deleted since setSnapshot, which leaves the weak reference null.
    if (snapshot == nullptr || dataModule == nullptr)
        return;

    if (button == &allButton)
        snapshot->getFilter().includeAll (*dataModule);
    else if (button == &noneButton)
        snapshot->getFilter().excludeAll (*dataModule);

    repaintTrees();
}

//==============================================================================
void GlobalSnapshotFilterEditor::showPresetsMenu()
{
    juce::PopupMenu menu, loadMenu, deleteMenu;
    menu.addItem (1, "Use as Default Filter");
    menu.addItem (2, "Save New Preset");

    // Presets beyond the limit stay in the array and in the file but are not offered in the menu.
    for (int i = 0; i < juce::jmin (presets.size(), maxMenuPresets); ++i)
    {
        loadMenu.addItem (presetLoadBase + i, presets[i]->getName());
        deleteMenu.addItem (presetDeleteBase + i, presets[i]->getName());
    }

    menu.addSubMenu ("Load Preset", loadMenu);
    menu.addSubMenu ("Delete Preset", deleteMenu);

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&presetsButton));

    // Taking the base off gives the index back: 105 loads preset 5 and 1005 deletes it. A
    // dismissed menu gives 0, which matches no branch.
    if (result == 1)
        useAsDefaultFilter();
    else if (result == 2)
        saveNewPreset();
    else if (result >= presetLoadBase && result < presetLoadBase + maxMenuPresets)
        loadPreset (result - presetLoadBase);
    else if (result >= presetDeleteBase && result < presetDeleteBase + maxMenuPresets)
        deletePreset (result - presetDeleteBase);
}

void GlobalSnapshotFilterEditor::loadPreset (int index)
{
    auto* preset = presets[index];

    if (snapshot == nullptr || preset == nullptr)
        return;

    snapshot->getFilter().copyFrom (*preset);

    // copyFrom writes without telling anyone: the rows of the panel follow through the list.
    if (auto* list = getList())
        if (auto* s = snapshot.get())
            list->notifySnapshotChanged (*s);

    repaintTrees();
}

void GlobalSnapshotFilterEditor::useAsDefaultFilter()
{
    auto* list = getList();

    if (snapshot == nullptr || list == nullptr)
        return;

    // The order matters, because savePresets takes the default filter from the list and would
    // otherwise write the old one.
    list->setDefaultFilter (&snapshot->getFilter());
    savePresets();
}

void GlobalSnapshotFilterEditor::saveNewPreset()
{
    if (snapshot == nullptr)
        return;

    // The filter is copied before the name is asked for, so the preset holds the values of that
    // moment and the snapshot is not needed afterwards.
    auto preset = std::make_unique<GlobalSnapshotFilter>();
    preset->copyFrom (snapshot->getFilter());

    juce::String name ("Preset");

    // On a refusal the function leaves without touching a member, and the unique_ptr frees the
    // copy.
    if (! ModalPrompts::runNameBox ({ this }, "Filter Preset", "Name of preset", name))
        return;

    preset->setName (name);
    // Ownership passes to the array here, after the name is set.
    presets.add (preset.release());
    savePresets();
}

void GlobalSnapshotFilterEditor::deletePreset (int index)
{
    if (juce::isPositiveAndBelow (index, presets.size()))
        presets.remove (index);

    // The file is written whole, so a deleted preset vanishes from it by no longer being in the
    // array.
    savePresets();
}

//==============================================================================
void GlobalSnapshotFilterEditor::savePresets()
{
    auto* list = getList();
    // Without a list there is no default filter to write, and null is passed in its place.
    const auto result = GlobalSnapshotFilterPresets::write (getPresetsFile(), list != nullptr ? &list->getDefaultFilter() : nullptr, presets);

    // A failed write is logged without a message to the user; the presets in memory keep the
    // change.
    if (result.failed())
        juce::Logger::writeToLog ("The global snapshot filter presets were not saved: " + result.getErrorMessage());
}

void GlobalSnapshotFilterEditor::loadPresets()
{
    auto* list = getList();
    GlobalSnapshotFilterPresets::read (getPresetsFile(), list != nullptr ? &list->getDefaultFilter() : nullptr, presets);
}
