#include "engine/ChainFile.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "engine/ChainSettingsContainer.h"
#include "engine/ChainSnapshotsList.h"
#include "engine/ChainTreeIds.h"
#include "engine/ProcessorChain.h"
#include "engine/ChainFileParser.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "storage/RegularFileReader.h"
#include "storage/StoredFileWriter.h"

//==============================================================================
void ChainFile::writeToValueTree (juce::ValueTree& tree)
{
    ChainSettingsContainer settings;
    settings.captureFrom (&chain);
    juce::ValueTree settingsTree (ChainTree::chainSettings);
    settings.writeToValueTree (settingsTree);
    tree.appendChild (settingsTree, nullptr);

    tree.setProperty (ChainTree::chainViewOrder, chain.getChainOrder(), nullptr);

    juce::ValueTree plugins (ChainTree::chainPlugins);

    for (auto& container : chain.getPlugins())
    {
        juce::ValueTree pluginTree (ChainTree::plugin);
        container->writeToValueTree (pluginTree);
        plugins.appendChild (pluginTree, nullptr);
    }

    tree.appendChild (plugins, nullptr);
    tree.appendChild (chain.getChainSnapshotsList().toValueTree(), nullptr);
}

void ChainFile::restoreFromValueTree (const juce::ValueTree& tree, bool keep, ProjectLoadLogger* log)
{
    if (! tree.isValid())
        return;

    if (keep)
        chain.setChainOrder (tree.getProperty (ChainTree::chainViewOrder, chain.getChainOrder()));

    const auto settingsTree = tree.getChildWithName (ChainTree::chainSettings);

    if (settingsTree.isValid())
    {
        ChainSettingsContainer settings;
        settings.readFromValueTree (settingsTree);

        // The settings carry the stored id: the chain keeps the one it is known by (the chain
        // manager gives it the stored id when that one is free).
        const auto id = chain.getProcessorId();
        settings.applyTo (&chain, keep);
        chain.setProcessorId (id);

        // The delay mode and the time-align group are stored with the chain and come back with
        // it: the group first, so that entering mode 1 aligns the right group.
        chain.setAdcGroup (settings.getSettings().adcGroup);
        chain.setDelayMode (juce::jlimit ((int) ProcessorChain::noDelay, (int) ProcessorChain::manualDelay,
                                          settings.getSettings().delayMode));
    }

    // Plug-ins come through the processor manager's load path: it instantiates only types the
    // catalogue resolves and makes placeholders for the rest.
    juce::HashMap<int, int> newIdsByStoredId;
    const auto plugins = tree.getChildWithName (ChainTree::chainPlugins);
    auto* processors = chain.getDataModule() != nullptr ? chain.getDataModule()->getProcessorManager() : nullptr;

    if (processors != nullptr)
    {
        int position = 0;

        for (const auto& child : plugins)
        {
            if (auto container = processors->loadPlugin (child, false, keep, &chain, log))
            {
                const auto storedId = (int) (juce::int64) child.getProperty (ChainTree::pluginUid, 0);

                if (storedId != container->getProcessorId())
                    newIdsByStoredId.set (storedId, container->getProcessorId());

                chain.insertPlugin (container, position++);
            }
        }
    }

    // A tree without a snapshot list leaves the chain with none: the chain's own snapshots
    // would name plug-ins that are gone.
    auto& snapshots = chain.getChainSnapshotsList();
    const auto snapshotList = tree.getChildWithName (ChainTree::chainSnapshotList);
    snapshots.fromValueTree (snapshotList.isValid() ? snapshotList : juce::ValueTree (ChainTree::chainSnapshotList), keep);

    // Plug-ins that did not get their stored ids (duplicates, chain files, ids taken) take the
    // chain snapshots with them.
    if (newIdsByStoredId.size() > 0)
        snapshots.remapProcessorIds (newIdsByStoredId);

    chain.notifyProcessorChanged();
    chain.notifyStructureChanged (3);
}

juce::int64 ChainFile::getStoredChainId (const juce::ValueTree& tree)
{
    return processorSettingsContainer::readStoredId (tree.getChildWithName (ChainTree::chainSettings));
}

//==============================================================================
bool ChainFile::writeToFile (const juce::File& file, juce::String& error)
{
    juce::ValueTree tree (ChainTree::velunorChain);
    writeToValueTree (tree);

    const auto xml = tree.createXml();

    if (xml == nullptr)
    {
        error = juce::translate ("The chain could not be converted to XML.");
        return false;
    }

    // Through a temporary file beside the target (a link's target), which then replaces it: a
    // write that fails halfway leaves the old file as it was, and a folder in the way stays.
    const auto written = StoredFileWriter::writeXml (file, *xml);

    if (written.failed())
    {
        error = written.getErrorMessage();
        return false;
    }

    return true;
}

bool ChainFile::loadFromFile (const juce::File& file, juce::String& error)
{
    if (! file.exists())
    {
        error = juce::translate ("The chain file does not exist:") + " " + file.getFullPathName();
        return false;
    }

    // Read through the guarded way in, checked (chain parts, channels) before the model sees it.
    juce::MemoryBlock data;
    const auto read = RegularFileReader::read (file, maxFileBytes, data);
    juce::String reason = read.message;
    juce::StringArray changes;
    std::unique_ptr<juce::XmlElement> xml;

    if (read.wasOk())
    {
        PlainXmlParser::Limits limits;
        limits.maxBytes = maxFileBytes;
        xml = ChainFileParser::parse (data.getData(), data.getSize(), AudioCore::maxChannels, reason, changes, limits);
    }

    if (xml == nullptr)
    {
        error = juce::translate ("The file is not a readable chain file:") + " " + file.getFullPathName().quoted()
              + " (" + reason + ")";
        return false;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    chain.removeAllPlugins();
    restoreFromValueTree (tree, false, nullptr);

    if (! changes.isEmpty())
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Load Chain From File"),
                                        juce::translate ("The chain was loaded with these changes:") + "\n"
                                            + changes.joinIntoString ("\n"));
    return true;
}

void ChainFile::saveToChosenFile()
{
    const auto file = ModalPrompts::chooseFileToSave ({ static_cast<VnProcessorBase*> (&chain) }, juce::translate ("Save Chain To File"),
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.chain");
    if (file == juce::File())
        return;

    juce::String error;

    if (! writeToFile (file, error))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Save Chain To File"), error);
}

void ChainFile::loadFromChosenFile()
{
    const auto file = ModalPrompts::chooseFileToOpen ({ static_cast<VnProcessorBase*> (&chain) }, juce::translate ("Load Chain From File"),
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.chain");
    if (file == juce::File())
        return;

    juce::String error;

    if (! loadFromFile (file, error))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Load Chain From File"), error);
}
