/*
 * Stores a controller map's id and, in one action step, looks the map up in the data module's
 * controller manager and makes it active.
 */
#include "cues/ControllerMapCue.h"

#include "control/ControllerManager.h"
#include "model/DataModule.h"

ControllerMapCue::ControllerMapCue()
    : CueAction (CueTypeIds::controllerMap)
{
    updateDefaultName();
}

ControllerMapCue::~ControllerMapCue() = default;

std::unique_ptr<Cue> ControllerMapCue::clone() const
{
    auto copy = std::make_unique<ControllerMapCue>();
    copyTo (*copy);
    return copy;
}

void ControllerMapCue::setMapId (int newMapId)
{
    mapId = newMapId;
    sendChangeMessage();
}

void ControllerMapCue::updateDefaultName()
{
    setDefaultName ("Change Controller Map");
}

bool ControllerMapCue::tickAction (CueListManager*, DataModule* dataModule)
{
    // The id is looked up as unsigned, so -1 asks for 4294967295. With no data module or manager
    // nothing changes, yet the step counts as done and the post-wait follows.
    if (auto* controllers = dataModule != nullptr ? dataModule->getControllerManager() : nullptr)
        controllers->setActiveMap (controllers->getMapById ((juce::uint32) mapId));

    return true;
}

void ControllerMapCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::mapId, CueIds::storeId (mapId), nullptr);
}

void ControllerMapCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    mapId = CueIds::readId (tree, CueIds::mapId);
}
