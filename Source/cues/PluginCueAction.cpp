/*
 * Keeps the id of the processor a cue is aimed at, which is what gets saved, loaded and remapped,
 * and turns it into a weakly held target at each start for getTarget to hand out.
 */
#include "cues/PluginCueAction.h"

#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

PluginCueAction::PluginCueAction (int kindTypeId)
    : CueAction (kindTypeId)
{
}

PluginCueAction::~PluginCueAction() = default;

void PluginCueAction::setPluginId (int processorId, bool notify)
{
    pluginId = processorId;
    updateDefaultName();

    if (notify)
        sendChangeMessage();
}

VnProcessorBase* PluginCueAction::getTargetProcessor (DataModule* dataModule) const
{
    if (dataModule == nullptr || dataModule->getProcessorManager() == nullptr)
        return nullptr;

    return dataModule->getProcessorManager()->getProcessorById (pluginId).get();
}

VnProcessorBase* PluginCueAction::getTarget() const
{
    return targetAtStart.get();
}

void PluginCueAction::start (DataModule* dataModule)
{
    // Stored before the base start runs, so code reached from there already sees the new target
    // through getTarget.
    targetAtStart = getTargetProcessor (dataModule);
    CueAction::start (dataModule);
}

void PluginCueAction::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::pluginId, CueIds::storeId (pluginId), nullptr);
}

void PluginCueAction::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    // An unchanged id skips the rename; a changed one remakes the default name but sends no change
    // message.
    if (const auto newId = newIdOf (pluginId); newId != pluginId)
        setPluginId (newId, false);
}

void PluginCueAction::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    pluginId = CueIds::readId (tree, CueIds::pluginId);
}
