/*
 * Moves a chain's settings between the live chain, a value tree and the recall of a global
 * snapshot. captureFrom fills settings and processorOrder from a chain, the two tree methods write
 * and read both, and applyTo or applyFromGlobalSnapshot put them back on a chain. The overrides
 * run the base class's part first and add the chain's part after it; applying and capturing end
 * early when the processor is not a ProcessorChain. Positions in processorOrder matter, because
 * the recall uses an entry's index as the plug-in's target place.
 */
#include "engine/ChainSettingsContainer.h"

#include "cues/GlobalSnapshotFilter.h"
#include "engine/AudioCore.h"
#include "engine/ChainTreeIds.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "storage/StoredChannelLayout.h"

namespace ChainFilterKeys = GlobalSnapshotFilterKeys;

ChainSettingsContainer::ChainSettingsContainer() = default;
ChainSettingsContainer::~ChainSettingsContainer() = default;

//==============================================================================
void ChainSettingsContainer::writeToValueTree (juce::ValueTree tree) const
{
    processorSettingsContainer::writeToValueTree (tree);

    const auto& layout = settings.busesLayout;
    // A bus the layout lacks counts as 0 channels, so a chain with only a main input is written
    // with a side-chain count of 0. Index 0 is the main bus, index 1 the side chain (inputs) or
    // aux (outputs).
    const auto busSize = [] (const juce::Array<juce::AudioChannelSet>& buses, int index)
    {
        return index < buses.size() ? buses.getReference (index).size() : 0;
    };

    tree.setProperty (ChainSettingsTree::adcGroup, settings.adcGroup, nullptr);
    tree.setProperty (ChainSettingsTree::colour, settings.chainColour.toString(), nullptr);
    tree.setProperty (ChainSettingsTree::delayMode, settings.delayMode, nullptr);
    // A var holds floating-point numbers as double, so the float is widened here and narrowed
    // again on reading.
    tree.setProperty (ChainSettingsTree::manualDelayMs, (double) settings.manualDelayMs, nullptr);
    tree.setProperty (ChainSettingsTree::inputCount, busSize (layout.inputBuses, 0), nullptr);
    tree.setProperty (ChainSettingsTree::outputCount, busSize (layout.outputBuses, 0), nullptr);

    // Written only when there is a main input bus. Without the property the reader gets an empty
    // text and builds the buses from the channel counts.
    if (! layout.inputBuses.isEmpty())
        tree.setProperty (ChainSettingsTree::inputConfig, layout.inputBuses.getReference (0).getSpeakerArrangementAsString(), nullptr);

    if (! layout.outputBuses.isEmpty())
        tree.setProperty (ChainSettingsTree::outputConfig, layout.outputBuses.getReference (0).getSpeakerArrangementAsString(), nullptr);

    tree.setProperty (ChainSettingsTree::sideChainCount, busSize (layout.inputBuses, 1), nullptr);
    tree.setProperty (ChainSettingsTree::auxCount, busSize (layout.outputBuses, 1), nullptr);
    tree.setProperty (ChainSettingsTree::muteAffectsInput, settings.muteAffectsInput, nullptr);

    juce::ValueTree order (ChainSettingsTree::processorOrder);

    for (auto& entry : processorOrder)
    {
        juce::ValueTree plug (ChainSettingsTree::plug);
        // Going through uint32 keeps the stored number from being negative: an id of -1 is written
        // as 4294967295, and the cast to int32 in readFromValueTree turns that back into -1.
        plug.setProperty (ChainSettingsTree::id, (juce::int64) (juce::uint32) entry.processorId, nullptr);
        plug.setProperty (ChainSettingsTree::type, entry.type, nullptr);
        order.appendChild (plug, nullptr);
    }

    tree.appendChild (order, nullptr);
}

void ChainSettingsContainer::readFromValueTree (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    processorSettingsContainer::readFromValueTree (tree);

    settings.adcGroup = (int) tree.getProperty (ChainSettingsTree::adcGroup, 0);
    settings.chainColour = juce::Colour::fromString (tree.getProperty (ChainSettingsTree::colour).toString());
    settings.delayMode = (int) tree.getProperty (ChainSettingsTree::delayMode, 0);
    settings.manualDelayMs = (float) (double) tree.getProperty (ChainSettingsTree::manualDelayMs, 0.0);
    settings.muteAffectsInput = (bool) tree.getProperty (ChainSettingsTree::muteAffectsInput, false);

    // Counts and configurations beyond what the audio core supports are ignored here too (the
    // check of stored chains reports them before a chain is read).
    const auto readCount = [&tree] (const juce::Identifier& key, int defaultCount)
    {
        // A value that is rejected gives defaultCount, even if the check had already written to
        // count.
        int count = defaultCount;
        return StoredChannelLayout::readChannelCount (tree.getProperty (key), AudioCore::maxChannels, count) ? count : defaultCount;
    };

    const auto readConfig = [&tree] (const juce::Identifier& key)
    {
        const auto text = tree.getProperty (key, juce::String()).toString();
        return StoredChannelLayout::isUsableArrangement (text, AudioCore::maxChannels) ? text : juce::String();
    };

    juce::AudioProcessor::BusesLayout layout;
    const int legacyCount = readCount (ChainSettingsTree::legacyCount, -1);

    // The default of -1 means "no usable old count" and fails this test. An old tree with a count
    // of 2 gets one stereo input and one stereo output bus, and the newer properties are not
    // looked at.
    if (legacyCount > 0)
    {
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (legacyCount));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (legacyCount));
    }
    else
    {
        // Each count falls back to 1 when its value is rejected, side chain and aux included, so
        // those two buses are left out only for a count that was read as 0.
        const int inputCount = readCount (ChainSettingsTree::inputCount, 1);
        const int outputCount = readCount (ChainSettingsTree::outputCount, 1);
        const int auxCount = readCount (ChainSettingsTree::auxCount, 1);
        const int sideChainCount = readCount (ChainSettingsTree::sideChainCount, 1);
        const auto inputConfig = readConfig (ChainSettingsTree::inputConfig);
        const auto outputConfig = readConfig (ChainSettingsTree::outputConfig);

        // A usable input arrangement is preferred to the count because it names the speakers. A
        // count can only give JUCE's canonical set for that number: 6 channels become 5.1,
        // whatever six-channel set was stored.
        if (inputConfig.isNotEmpty())
        {
            layout.inputBuses.add (juce::AudioChannelSet::fromAbbreviatedString (inputConfig));
            layout.outputBuses.add (juce::AudioChannelSet::fromAbbreviatedString (outputConfig));
        }
        else
        {
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputCount));
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputCount));
        }

        // Has to follow the main bus: writeToValueTree takes the main bus from index 0 and the
        // side chain from index 1, and the aux output is placed the same way.
        if (sideChainCount > 0)
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sideChainCount));

        if (auxCount > 0)
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (auxCount));
    }

    settings.busesLayout = layout;

    const auto order = tree.getChildWithName (ChainSettingsTree::processorOrder);

    if (order.isValid())
    {
        // Cleared only once the child is known to exist; without this a second read would append
        // its entries to those of the first.
        processorOrder.clear();

        for (const auto& plug : order)
            processorOrder.add ({ (juce::int32) (juce::int64) plug.getProperty (ChainSettingsTree::id),
                                  plug.getProperty (ChainSettingsTree::type).toString() });
    }
}

//==============================================================================
void ChainSettingsContainer::applyTo (VnProcessorBase* processor, bool withIdentity)
{
    processorSettingsContainer::applyTo (processor, withIdentity);

    auto* chain = dynamic_cast<ProcessorChain*> (processor);

    if (chain == nullptr)
        return;

    chain->setColour (settings.chainColour);
    chain->changeBusLayout (settings.busesLayout);
    chain->setManualDelayMs (settings.manualDelayMs);
    chain->setChainFlag (settings.muteAffectsInput);
}

void ChainSettingsContainer::captureFrom (VnProcessorBase* processor)
{
    processorSettingsContainer::captureFrom (processor);

    auto* chain = dynamic_cast<ProcessorChain*> (processor);

    if (chain == nullptr)
        return;

    // Back to the defaults first, so that a field getSettings does not fill cannot keep a value
    // from an earlier capture.
    settings = {};
    chain->getSettings (settings);

    processorOrder.clear();

    // Entries follow the chain's processing order, skipping empty pointers, so an entry's index
    // can serve as the position to restore.
    for (auto& container : chain->getPlugins())
        if (container != nullptr)
            processorOrder.add ({ (juce::int32) container->getProcessorId(), container->getPluginIdentifier() });
}

void ChainSettingsContainer::applyFromGlobalSnapshot (VnProcessorBase* processor, const GlobalSnapshotFilter& filter,
                                                      const juce::PropertySet* appSettings)
{
    auto* chain = dynamic_cast<ProcessorChain*> (processor);

    if (chain == nullptr)
        return;

    // A key included in the filter is held back, so a group is applied when the answer is false.
    // Colour and bus layout are not set here, unlike in applyTo.
    if (! filter.isPropertyIncluded (ChainFilterKeys::chainSettings))
    {
        chain->setManualDelayMs (settings.manualDelayMs);
        chain->setAdcGroup (settings.adcGroup);
        chain->setDelayMode (settings.delayMode);
        chain->setChainFlag (settings.muteAffectsInput);
    }

    if (! filter.isPropertyIncluded (ChainFilterKeys::chainName))
        chain->setName (name, true);

    // Going upwards means that each move fills the next place behind those already settled. With
    // A, B, C stored and C, A, B in the chain, moving A to 0 gives A, C, B, and moving B to 1
    // gives A, B, C. Plug-ins are found by id, so one without an entry is never moved itself, only
    // shifted by the others.
    if (! filter.isPropertyIncluded (ChainFilterKeys::chainOrder))
    {
        // A stored plug-in that has left the chain still takes up its position.
        for (int i = 0; i < processorOrder.size(); ++i)
            if (auto container = chain->getPluginById (processorOrder.getReference (i).processorId))
                chain->movePlugin (i, container.get(), false);
    }

    const bool bypassUnstored = appSettings != nullptr && appSettings->getBoolValue ("gsDoBypassWhenNoData", false);

    if (bypassUnstored)
    {
        const auto plugins = chain->getPlugins();   // a copy: listeners run inside the setters

        for (auto& container : plugins)
        {
            // Looks at the stored order even when the filter held "chainOrder" back: a plug-in
            // counts as unstored because its id has no entry, not because of its position.
            if (container != nullptr && ! findProcessorOrderEntry (container->getProcessorId()))
            {
                container->setBypassed (true, true);
                container->setProcessingEnabled (false, true);
            }
        }
    }

    applyFiltered (chain, filter, false);
}

// Every id is overwritten with the result, so newIdOf must return the old id for a processor that
// keeps it. The order and the type strings stay as they are.
void ChainSettingsContainer::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    for (auto& entry : processorOrder)
        entry.processorId = (juce::int32) newIdOf ((int) entry.processorId);
}

// With an empty order this is false for every id, and the bypass step of applyFromGlobalSnapshot
// then reaches every plug-in of the chain.
bool ChainSettingsContainer::findProcessorOrderEntry (int processorIdToFind) const
{
    for (auto& entry : processorOrder)
        if (entry.processorId == processorIdToFind)
            return true;

    return false;
}
