// The model root's two getters that hand out the views themselves (DataModule.h). They are
// compiled into the views library, so that the model library never reaches a view: the model's
// own code asks DataModule::getMainContent.
#include "model/DataModule.h"

#include "app/UiComponent.h"
#include "ui/plugins/PluginWindowManager.h"

UiComponent* DataModule::getUiComponent() const noexcept
{
    return dynamic_cast<UiComponent*> (getMainContent());
}

PluginWindowManager* DataModule::getPluginWindowManager() const noexcept
{
    if (auto* ui = getUiComponent())
        return &ui->getPluginWindowManager();

    return nullptr;
}
