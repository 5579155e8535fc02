/*
 * Owns a controller's map presets and shows them as list rows, the row number being the index into
 * the presets array. Selecting a controllable caches its id and kind: painting compares each
 * preset's kind with the cached kind, while a double click passes the cached id to the active map.
 * Nothing here tells a list box that the rows changed, so code that adds or reloads presets while
 * one is showing them has to refresh it.
 */
#include "ControllerMapPresetList.h"

#include "ControllerIds.h"
#include "ControllerMap.h"
#include "ControllerMapPreset.h"
#include "VnControllable.h"
#include "VnController.h"
#include "services/ListRowPainting.h"


ControllerMapPresetList::ControllerMapPresetList (VnController& controller)
    : owner (controller)
{
}

// Defined here, where ControllerMapPreset is a complete type: the OwnedArray deletes its presets,
// and the header only forward-declares the class.
ControllerMapPresetList::~ControllerMapPresetList() = default;

ControllerMapPreset* ControllerMapPresetList::createPreset()
{
    return presets.add (new ControllerMapPreset());
}

int ControllerMapPresetList::indexOfPreset (const juce::String& name) const
{
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getUnchecked (i)->getName() == name)
            return i;

    return -1;
}

ControllerMapPreset* ControllerMapPresetList::getPreset (int index) const noexcept
{
    // OwnedArray's operator[] gives null for an index out of range, so the -1 of indexOfPreset may
    // be passed in.
    return presets[index];
}

int ControllerMapPresetList::getNumPresets() const noexcept
{
    return presets.size();
}

void ControllerMapPresetList::setCurrentControllable (const juce::String& controllableId)
{
    currentControllableId = controllableId;

    auto* controllable = owner.findControllable (controllableId);
    // Looked up once per selection; the row colours follow this cached kind until the next call.
    currentType = controllable != nullptr ? controllable->getControllableType() : juce::String();
}

juce::Colour ControllerMapPresetList::getRowTextColour (int row) const
{
    auto* preset = getPreset (row);

    if (preset != nullptr && preset->getTypeId() == currentType)
        return juce::Colours::transparentBlack;

    return juce::Colour (otherKindTextColour);
}

//==============================================================================
int ControllerMapPresetList::getNumRows()
{
    return presets.size();
}

void ControllerMapPresetList::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* preset = getPreset (rowNumber);

    if (preset == nullptr)
        return;

    paintListRow (preset->getName(), rowNumber, g, width, height, rowIsSelected,
                  juce::Colours::transparentBlack, getRowTextColour (rowNumber), 3);
}

void ControllerMapPresetList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (auto* map = owner.getActiveMap())
        map->applyMapPreset (getPreset (row), currentControllableId);
}

//==============================================================================
void ControllerMapPresetList::writeState (juce::ValueTree& mapPresetsTree) const
{
    juce::ValueTree list (ControllerIds::presets);

    for (auto* preset : presets)
    {
        juce::ValueTree entry (ControllerIds::mapPreset);
        preset->writeState (entry);
        list.appendChild (entry, nullptr);
    }

    // Appended without replacing: a second call on the same tree adds another list, and readState
    // reads only the first.
    mapPresetsTree.appendChild (list, nullptr);
}

void ControllerMapPresetList::readState (const juce::ValueTree& mapPresetsTree)
{
    // Deletes the current presets, so pointers obtained earlier from createPreset or getPreset
    // dangle after this call.
    presets.clear();

    for (const auto& entry : mapPresetsTree.getChildWithName (ControllerIds::presets))
        createPreset()->readState (entry);
}

void ControllerMapPresetList::setControllerId (int controllerId)
{
    for (auto* preset : presets)
        preset->setParentControllerId (controllerId);
}
