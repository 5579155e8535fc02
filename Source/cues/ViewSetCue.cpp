#include "cues/ViewSetCue.h"

#include "app/UiComponent.h"
#include "ui/plugins/PluginWindowManager.h"

ViewSetCue::ViewSetCue()
    : LayoutRecallCue (CueTypeIds::viewSet, CueIds::viewSetId, "Recall View Set")
{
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
        setRecalled (viewSet->getId(), "Recall View Set: " + viewSet->getName());
    else
        setRecalled (0, {});
}

void ViewSetCue::recall (UiComponent& ui, int id)
{
    ui.getPluginWindowManager().recallViewSetById (id);
}
