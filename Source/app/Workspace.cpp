#include "app/Workspace.h"

#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

Workspace::Workspace (const juce::String& workspaceName)
    : workspaceId (newProcessorId()),
      name (workspaceName)
{
}

Workspace::~Workspace() = default;

void Workspace::update (const PluginWindowManager& windows)
{
    auto* current = windows.getViewSet (windows.getCurrentViewSetIndex());
    viewSetId = current != nullptr ? current->getId() : 0;
}

void Workspace::recall (PluginWindowManager& windows, bool withViewSet)
{
    if (withViewSet && viewSetId != 0)
        windows.recallViewSetById (viewSetId);
}
