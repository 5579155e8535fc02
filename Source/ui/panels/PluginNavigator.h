#pragma once

#include "app/widgets/IconButton.h"
#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"
#include "ui/panels/PluginNavigatorList.h"
#include "ui/panels/PropertiesPanelBase.h"

#include <optional>

class ChainManager;
class PluginWindowManager;
class ProcessorManager;

/** The "Navigator" side panel: every chain and plug-in of the project as a tree (with the
    user's folders), and buttons to add a plug-in, add a chain and rename the selected row.
    It follows the processor and chain managers and tells the plug-in window manager that it
    is the navigator, so the tree's openness is stored with the project. Message thread only. */
class PluginNavigator final : public PropertiesPanelBase,
                              public ProcessorAddRemoveListener,
                              private juce::ChangeListener,
                              private juce::Button::Listener
{
public:
    PluginNavigator (DataModule* dataModule, PluginWindowManager& windows, juce::ApplicationCommandManager& commandManager);
    ~PluginNavigator() override;

    PluginNavigatorList& getList() noexcept   { return list; }
    IconButton& getAddPluginButton() noexcept  { return addPluginButton; }
    IconButton& getAddChainButton() noexcept   { return addChainButton; }
    IconButton& getRenameButton() noexcept     { return renameButton; }

    void resized() override;

    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;
    void processorRemoved (VnProcessorBase* processor) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    PluginWindowManager& windowManager;
    PluginNavigatorList list;
    IconButton addPluginButton { "addPluginButton", "Add new plugin" };
    IconButton addChainButton { "addChainButton", "Add new chain" };
    IconButton renameButton { "renameButton", "Rename the selected plugin, chain or folder" };

    // Last, so that they go first:
    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener>> processorListEvents;
    std::optional<ScopedListener<ChainManager, ProcessorAddRemoveListener>> chainListEvents;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> windowEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNavigator)
};
