#include "ui/plugins/PluginWindowManager.h"

PluginWindowManager::PluginWindowManager (DataModule* root)
    : dataModule (root)
{
}

PluginWindowManager::~PluginWindowManager() = default;

void PluginWindowManager::selectProcessor (unsigned int processorId)
{
    if (processorId == 0)
        selection.deselectAll();
    else
        selection.selectOnly (processorId);
}

void PluginWindowManager::showWindow (int processorId, bool select)
{
    openWindows.insert (processorId);

    if (select)
        selectProcessor ((unsigned int) processorId);

    sendChangeMessage();
}

void PluginWindowManager::hideWindow (int processorId)
{
    openWindows.erase (processorId);
    sendChangeMessage();
}

bool PluginWindowManager::isWindowOpen (int processorId) const
{
    return openWindows.count (processorId) > 0;
}

void PluginWindowManager::centreWindow (int processorId)
{
    // There are no windows yet to centre: opening it is all there is.
    showWindow (processorId, false);
}

void PluginWindowManager::updateThumbnail (int)
{
    ++numThumbnailRequests;
}

ViewSet* PluginWindowManager::addViewSet (const juce::String& name)
{
    return viewSets.add (new ViewSet (name));
}

void PluginWindowManager::recallViewSet (int index)
{
    if (viewSets.isEmpty())
        return;

    currentViewSet = juce::jlimit (0, viewSets.size() - 1, index);
    sendChangeMessage();
}

void PluginWindowManager::recallViewSetById (int viewSetId)
{
    for (int i = 0; i < viewSets.size(); ++i)
    {
        if (viewSets.getUnchecked (i)->getId() == viewSetId)
        {
            recallViewSet (i);
            return;
        }
    }
}

juce::ValueTree PluginWindowManager::getViewSetsStructure() const
{
    juce::ValueTree structure ("ViewSetsStructure");

    for (int i = 0; i < viewSets.size(); ++i)
    {
        juce::ValueTree entry ("ViewSet");
        entry.setProperty ("name", viewSets.getUnchecked (i)->getName(), nullptr);
        entry.setProperty ("index", i, nullptr);
        structure.appendChild (entry, nullptr);
    }

    return structure;
}
