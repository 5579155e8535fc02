/*
 * Builds the processor chooser for pages of cues that act on one processor: it empties the box,
 * walks the model's processors once and then selects the cue's processor by id.
 */
#include "ui/cues/PluginCueEditorContentBase.h"

#include "cues/PluginCueAction.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

void PluginCueEditorContentBase::fillProcessorChooser (juce::ComboBox& chooser, Cue* cueToShow,
                                                       bool withChainPlugins) const
{
    chooser.clear (juce::dontSendNotification);

    auto* menu = chooser.getRootMenu();

    if (auto* manager = dataModule.getProcessorManager())
    {
        const auto processors = manager->getProcessors();   // a copy: the walk must not see it change

        for (auto& processor : processors)
        {
            if (processor == nullptr)
                continue;

            if (processor->getProcessorType() == VnProcessorBase::chain)
            {
                juce::PopupMenu plugins;

                if (withChainPlugins)
                    if (auto* chain = dynamic_cast<ProcessorChain*> (processor.get()))
                        for (auto& plugin : chain->getPlugins())
                            if (plugin != nullptr)
                                plugins.addItem (plugin->getProcessorId(), plugin->getName(), true, false);

                // The entry carries the chain's own id, so the chain itself can be chosen as well
                // as the plug-ins in its sub-menu.
                menu->addSubMenu (processor->getName(), plugins, true, nullptr, false, processor->getProcessorId());
            }
            else if (processor->getProcessorType() == VnProcessorBase::hostedPlugin && ! processor->isPartOfChain())
            {
                // Plug-ins inside a chain are left out at this level; otherwise one id could
                // appear twice.
                menu->addItem (processor->getProcessorId(), processor->getName(), true, false);
            }
        }
    }

    // The items must be in place first: the box finds the text to show through the id, also inside
    // sub-menus.
    if (auto* action = dynamic_cast<PluginCueAction*> (cueToShow))
        chooser.setSelectedId (action->getPluginId(), juce::dontSendNotification);
}
