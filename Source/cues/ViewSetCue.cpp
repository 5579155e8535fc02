#include "cues/ViewSetCue.h"

#include "app/UiComponent.h"
#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

ViewSetCue::ViewSetCue()
    : CueAction (CueTypeIds::viewSet)
{
    updateDefaultName();
}

ViewSetCue::~ViewSetCue() = default;

std::unique_ptr<Cue> ViewSetCue::clone() const
{
    auto copy = std::make_unique<ViewSetCue>();
    copyTo (*copy);
    return copy;
}

void ViewSetCue::setViewSetId (ViewSet* viewSet)
{
    if (viewSet != nullptr)
    {
        viewSetId = viewSet->getId();
        setDefaultName ("Recall View Set: " + viewSet->getName());
    }
    else
    {
        viewSetId = 0;
    }

    sendChangeMessage();
}

void ViewSetCue::updateDefaultName()
{
    setDefaultName ("Recall View Set");
}

bool ViewSetCue::tickAction (CueListManager*, DataModule* dataModule)
{
    if (auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr)
        ui->getPluginWindowManager().recallViewSetById (viewSetId);

    return true;
}

void ViewSetCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::viewSetId, CueIds::storeId (viewSetId), nullptr);
}

void ViewSetCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    viewSetId = CueIds::readId (tree, CueIds::viewSetId);
}
