/*
 * Builds the side panel around the tree: it fills the list with the project's chains and plug-ins,
 * sorts it, and then keeps it in step by handing added and removed processors on to the list. The
 * add buttons call the managers and do not touch the tree; rows come in through processorAdded().
 * Without a data module the list starts empty, nothing is subscribed to the managers, and the add
 * buttons do nothing.
 */
#include "ui/panels/PluginNavigator.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

PluginNavigator::PluginNavigator (DataModule* root, PluginWindowManager& windows, juce::ApplicationCommandManager& commandManager)
    : PropertiesPanelBase (root, commandManager), windowManager (windows), list (windows, root),
      windowEvents (windows, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    list.setName ("list");
    list.setComponentID ("list");
    addAndMakeVisible (list);

    const std::pair<IconButton*, const char*> buttons[] { { &addPluginButton, "AddPlugIcon_svg" },
                                                          { &addChainButton, "AddChainIcon_svg" },
                                                          { &renameButton, "RenameIcon_svg" } };
    for (auto [button, image] : buttons)
    {
        const auto drawable = createEmbeddedDrawable (image, button->getTextColour());
        button->setImages (drawable.get(), nullptr, nullptr);
        button->setComponentID (button->getName());
        button->addListener (this);
        addAndMakeVisible (button);
    }

    if (dataModule != nullptr)
    {
        auto* processors = dataModule->getProcessorManager();
        auto* chains = processors->getChainManager();

        // What the project holds already: the chains in list order, then every plug-in.
        for (int i = 0; i < chains->getNumChains(); ++i)
            list.addProcessorItem (chains->getChainPtr (i));

        // The chain rows must exist by now: addProcessorItem() puts a plug-in under its chain only
        // if it finds the chain's row, and otherwise at the root.
        for (int i = 0; i < processors->getNumPlugins(); ++i)
            list.addProcessorItem (processors->getPlugin (i));

        for (int i = 0; i < list.getRootFolder().getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<PluginNavigatorList::PluginNavigatorItem*> (list.getRootFolder().getSubItem (i)))
                item->sortByPluginOrder();

        list.sortByChainOrder();

        // Both managers report to the same processorAdded(). A processor announced twice still
        // gets one row, because the list looks for its id first.
        processorListEvents.emplace (*processors, *this, &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);
        chainListEvents.emplace (*chains, *this, &ChainManager::addListener, &ChainManager::removeListener);
    }

    windowManager.setPluginNavigator (this);
    setSize (260, 200);
}

PluginNavigator::~PluginNavigator()
{
    // Another navigator may have registered itself in the meantime, and its registration must
    // survive this one's end.
    if (windowManager.getPluginNavigator() == this)
        windowManager.setPluginNavigator (nullptr);
}

void PluginNavigator::resized()
{
    // At a height of 200 the list covers y 3 to 169 and the buttons 173 to 198, which leaves a gap
    // of 4 between them.
    list.setBounds (3, 3, getWidth() - 6, getHeight() - 34);

    const auto y = getHeight() - 27;
    addPluginButton.setBounds (3, y, 45, 25);
    addChainButton.setBounds (50, y, 45, 25);
    renameButton.setBounds (97, y, 45, 25);
}

void PluginNavigator::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    list.addProcessorItem (std::move (processor));
}

void PluginNavigator::processorRemoved (VnProcessorBase* processor)
{
    if (processor != nullptr)
        list.removeProcessorItem (processor->getProcessorId());
}

void PluginNavigator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    list.repaint();
}

void PluginNavigator::buttonClicked (juce::Button* button)
{
    // Renaming works on the list alone, so it comes before the test for a data module.
    if (button == &renameButton)
    {
        list.renameSelected();
        return;
    }

    if (dataModule == nullptr)
        return;

    if (button == &addPluginButton)
        dataModule->getProcessorManager()->showAddPluginMenu (addPluginButton.getScreenBounds());
    else if (button == &addChainButton)
        dataModule->getProcessorManager()->getChainManager()->userAddNewChain();
}
