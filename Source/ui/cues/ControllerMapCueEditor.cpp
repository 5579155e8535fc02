/*
 * Lists the controller maps and stores the id of the clicked row's map in the cue. The page is the
 * list's own model and asks the controller manager for rows as they are needed; refresh() takes
 * over the row count and finds the row of the cue's map again.
 */
#include "ui/cues/ControllerMapCueEditor.h"

#include "services/ListRowPainting.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "cues/ControllerMapCue.h"
#include "model/DataModule.h"

ControllerMapCueEditor::ControllerMapCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    list.setName ("mapList");
    addAndMakeVisible (list);

    setSize (600, 400);
    refresh();
}

ControllerMapCueEditor::~ControllerMapCueEditor()
{
    // The page is its own list's model, so the list lets go of it before any part of the page is
    // destroyed.
    list.setModel (nullptr);
}

ControllerMapCue* ControllerMapCueEditor::getMapCue() const
{
    return dynamic_cast<ControllerMapCue*> (cue.get());
}

ControllerManager* ControllerMapCueEditor::getControllers() const
{
    return dataModule.getControllerManager();
}

void ControllerMapCueEditor::refresh()
{
    // The row count comes before the selection: a row added since the last update could not be
    // selected yet.
    list.updateContent();

    auto* mapCue = getMapCue();
    auto* controllers = getControllers();

    if (mapCue == nullptr || controllers == nullptr)
        return;

    const auto row = controllers->indexOfMap (controllers->getMapById ((juce::uint32) mapCue->getMapId()));

    if (row >= 0)
        list.selectRow (row);
    else
        list.deselectAllRows();
}

int ControllerMapCueEditor::getNumRows()
{
    auto* controllers = getControllers();
    return controllers != nullptr ? controllers->getNumMaps() : 0;
}

void ControllerMapCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* controllers = getControllers();
    // A row without a map is painted with an empty text.
    auto* map = controllers != nullptr ? controllers->getMap (row) : nullptr;

    paintListRow (map != nullptr ? map->getName() : juce::String(), row, g, width, height, selected,
                  juce::Colours::transparentBlack, juce::Colours::transparentBlack, 3);
}

void ControllerMapCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    chooseRow (row);
}

void ControllerMapCueEditor::chooseRow (int row)
{
    auto* controllers = getControllers();
    auto* map = controllers != nullptr ? controllers->getMap (row) : nullptr;

    // The map's id is stored, not its row, so a map inserted above does not change the choice.
    if (auto* mapCue = getMapCue(); mapCue != nullptr && map != nullptr)
        mapCue->setMapId ((int) map->getId());
}

void ControllerMapCueEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (18.0f, juce::Font::plain));
    g.drawText (TRANS ("Select Controller Map:"), 2, 4, 200, 20, juce::Justification::centredLeft, true);
}

void ControllerMapCueEditor::resized()
{
    // At 600 x 400 the list is 300 wide and 370 high, below the title.
    list.setBounds (2, 28, getWidth() / 2, getHeight() - 30);
}
