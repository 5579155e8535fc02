#include "ui/panels/PluginNavigator.h"

#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

PluginNavigator::PluginNavigator (DataModule* dataModule, PluginWindowManager& windows)
    : SidePanelList ("navigator-list", [dataModule]
      {
          juce::StringArray names;
          if (dataModule != nullptr)
              for (auto& plugin : dataModule->getProcessorManager()->getPlugins())
                  names.add (plugin->getName());
          return names;
      })
{
    juce::Component::SafePointer<PluginNavigator> self (this);
    setRowAction ([dataModule, &windows] (int row)
    {
        if (dataModule == nullptr)
            return;

        const auto& plugins = dataModule->getProcessorManager()->getPlugins();
        if (juce::isPositiveAndBelow (row, plugins.size()))
            windows.selectProcessor ((unsigned int) plugins.getReference (row)->getProcessorId());
    });
}
