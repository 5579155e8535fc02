#include "ui/plugins/PluginEditorBase.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

PluginEditorBase::PluginEditorBase (PluginWindowManager* windows, DataModule* root, const juce::String& rowsComponentId)
    : windowManager (windows), dataModule (root), rows (rowsComponentId)
{
    addAndMakeVisible (rows);

    if (windowManager != nullptr)
        selectionEvents.emplace (windowManager->getSelectionSet(), static_cast<juce::ChangeListener&> (*this),
                                 &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

PluginEditorBase::~PluginEditorBase() = default;

void PluginEditorBase::watch (juce::ChangeBroadcaster* broadcaster)
{
    if (broadcaster == nullptr)
        return;

    for (auto* events : watched)
        if (events->getBroadcaster() == broadcaster)
            return;

    watched.add (new ChangeEvents (*broadcaster, *this, &juce::ChangeBroadcaster::addChangeListener,
                                   &juce::ChangeBroadcaster::removeChangeListener));
}

void PluginEditorBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateFromSelection();
}

void PluginEditorBase::updateFromSelection()
{
    plugin = nullptr;
    processor = nullptr;

    const auto id = windowManager != nullptr ? (int) windowManager->getSelectedProcessorId() : 0;
    auto* manager = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    if (id != 0 && manager != nullptr)
    {
        if (auto found = manager->getPluginById (id))
        {
            plugin = found.get();
            processor = found.get();
        }
        else if (auto chain = manager->getChainManager()->getChainForNodeId (id))
        {
            processor = chain.get();
        }
    }

    if (processor != nullptr)
        showProcessor();
    else
        rows.setLines ({});

    repaint();
}

juce::String PluginEditorBase::getTitleText() const
{
    if (plugin != nullptr)
        return plugin->getDisplayName();

    if (processor != nullptr)
        return processor->getName();

    return "No Plugin Selected";
}

void PluginEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawText (getTitleText(), getLocalBounds().removeFromTop (titleHeight).reduced (6, 0),
                juce::Justification::centredLeft, true);
}

void PluginEditorBase::resized()
{
    rows.setBounds (getContentArea());
}
