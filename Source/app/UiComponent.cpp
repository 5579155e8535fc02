#include "app/UiComponent.h"

#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

UiComponent::UiComponent (DataModule* root)
    : dataModule (root),
      pluginWindowManager (std::make_unique<PluginWindowManager> (root))
{
    if (dataModule != nullptr)
        dataModule->attachUi (this);
}

UiComponent::~UiComponent() = default;

void UiComponent::chainMoved (ProcessorChain*, int)
{
    // The chain view arrives with the chain views.
}
