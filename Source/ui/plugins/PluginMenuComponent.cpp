#include "ui/plugins/PluginMenuComponent.h"

#include "app/services/ModalPrompts.h"
#include "model/PluginTypeManager.h"

PluginMenuComponent& PluginMenuComponent::getInstance (PluginTypeManager* catalogue)
{
    static PluginMenuComponent instance;
    instance.catalogue = catalogue;
    return instance;
}

void PluginMenuComponent::showMenu (juce::Rectangle<int> screenArea, std::function<void (juce::PluginDescription)> onChosen)
{
    if (catalogue == nullptr)
        return;

    juce::Array<juce::PluginDescription> types;

    for (const auto& type : catalogue->getKnownPluginList().getTypes())
        if (! catalogue->isHidden (type))
            types.add (type);

    std::sort (types.begin(), types.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
               { return a.descriptiveName.compareNatural (b.descriptiveName) < 0; });

    juce::PopupMenu menu;

    for (int i = 0; i < types.size(); ++i)
        menu.addItem (i + 1, types.getReference (i).descriptiveName + " (" + types.getReference (i).pluginFormatName + ")");

    const auto chosen = ModalPrompts::showPopupMenu (menu, juce::PopupMenu::Options().withTargetScreenArea (screenArea));

    if (juce::isPositiveAndNotGreaterThan (chosen, types.size()) && chosen > 0 && onChosen)
        onChosen (types.getReference (chosen - 1));
}

void PluginMenuComponent::closeIfShowing()
{
    juce::PopupMenu::dismissAllActiveMenus();
}

void PluginMenuComponent::teardown()
{
    closeIfShowing();
    catalogue = nullptr;
}
