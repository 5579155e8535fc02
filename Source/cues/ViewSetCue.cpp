/*
 * Recalls a view set by handing its stored id to the main content, while the base class gets the
 * property name and default name for this kind of cue.
 */
#include "cues/ViewSetCue.h"

#include "model/MainContent.h"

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

void ViewSetCue::setViewSetId (int viewSetId, const juce::String& viewSetName)
{
    // Id 0 stands for no view set and goes along with an empty name.
    if (viewSetId != 0)
        setRecalled (viewSetId, "Recall View Set: " + viewSetName);
    else
        setRecalled (0, {});
}

void ViewSetCue::recall (MainContent& ui, int id)
{
    ui.recallViewSetById (id);
}
