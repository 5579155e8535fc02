/*
 * Turns selection messages into one fixed sequence of leaving, looking up, joining and showing a
 * processor. Both changeListenerCallback and followCurrentSelection end in setSelectedProcessor,
 * which does the whole switch. The attached flag pairs each attachToProcessor with one
 * detachFromProcessor, and the weak references hold what is currently shown.
 */
#include "ui/plugins/PluginEditorBase.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

PluginEditorBase::PluginEditorBase (PluginWindowManager* windows, DataModule* root)
    : windowManager (windows), dataModule (root)
{
    // Without a window manager no selection is followed, and followCurrentSelection then selects
    // id 0, which means none.
    if (windowManager != nullptr)
        selectionEvents.emplace (windowManager->getSelectionSet(), static_cast<juce::ChangeListener&> (*this),
                                 &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

PluginEditorBase::~PluginEditorBase()
{
    selectionEvents.reset();
    processorEvents.reset();
    plugin = nullptr;
    processor = nullptr;
}

VnProcessorBase* PluginEditorBase::getShownProcessor() const noexcept   { return processor.get(); }
PluginContainer* PluginEditorBase::getShownPlugin() const noexcept      { return plugin.get(); }

juce::ChangeBroadcaster* PluginEditorBase::getSelectionBroadcaster() const noexcept
{
    return windowManager != nullptr ? &windowManager->getSelectionSet() : nullptr;
}

void PluginEditorBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A non-null match also proves that windowManager is set, which the next call relies on.
    if (source == nullptr || source != getSelectionBroadcaster())
        return;

    setSelectedProcessor (windowManager->getSelectedProcessorId());
}

void PluginEditorBase::followCurrentSelection()
{
    setSelectedProcessor (windowManager != nullptr ? windowManager->getSelectedProcessorId() : 0u);
}

void PluginEditorBase::setSelectedProcessor (unsigned int processorId)
{
    // Leave the old processor completely first.
    if (attached)
    {
        // This tests the flag and not the processor, since the weak reference may already read
        // null while the panel still has joins to undo.
        processorEvents.reset();
        attached = false;
        detachFromProcessor();
    }

    processor = nullptr;
    plugin = nullptr;

    auto* manager = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    if (processorId != 0 && manager != nullptr)
    {
        const auto id = (int) processorId;

        // Plug-ins are looked up first, then other processors, then chains by node id. Only the
        // first case sets plugin, so for the others it stays null.
        if (auto found = manager->getPluginById (id))
        {
            plugin = found.get();
            processor = found.get();
        }
        else if (auto any = manager->getProcessorById (id))
        {
            processor = any.get();
        }
        else if (auto* chains = manager->getChainManager())
        {
            if (auto chain = chains->getChainForNodeId (id))
                processor = chain.get();
        }
    }

    // Runs on every switch, also when nothing was found and processor is null.
    processorAssigned();

    if (auto* followed = processor.get())
    {
        processorEvents.emplace (*followed, static_cast<vnProcessorListener&> (*this),
                                 &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
        // Set before the virtual call, so a selection change made from within attachToProcessor
        // would still detach.
        attached = true;
        attachToProcessor();
    }

    updateForSelection();
}

void PluginEditorBase::updateForSelection()
{
    // For a chain, plugin is null: the panel shows its empty state while showsAnyProcessor is
    // false, and the chain when it is true.
    if (plugin == nullptr && ! showsAnyProcessor)
        showNoProcessor();
    else if (processor != nullptr)
        showProcessor();
    else
        showNoProcessor();
}

void PluginEditorBase::processorStructureChanged (VnProcessorBase*, int changeCode)
{
    if (changeCode == vnProcessorListener::pluginInstanceReplaced && processor != nullptr)
        showProcessor();
}
