#include "engine/ChainFile.h"

#include "app/ModalPrompts.h"
#include "engine/ChainSettingsContainer.h"
#include "engine/ChainSnapshotsList.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

namespace ChainTree
{
    static const juce::Identifier chainViewOrder ("ChainViewOrder");
    static const juce::Identifier chainSettings ("ChainSettings");
    static const juce::Identifier chainPlugins ("ChainPlugins");
    static const juce::Identifier plugin ("Plugin");
    static const juce::Identifier chainSnapshotList ("ChainSnapshotList");
    static const juce::Identifier velunorChain ("VelunorChain");
    static const juce::Identifier pluginUid ("pluginUid");
}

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
        settings.applyTo (&chain, keep);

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

    auto& snapshots = chain.getChainSnapshotsList();
    snapshots.fromValueTree (tree.getChildWithName (ChainTree::chainSnapshotList), keep);

    // Plug-ins that did not get their stored ids (duplicates, chain files, ids taken) take the
    // chain snapshots with them.
    if (newIdsByStoredId.size() > 0)
        snapshots.remapProcessorIds (newIdsByStoredId);

    chain.notifyProcessorChanged();
    chain.notifyStructureChanged (3);
}

int ChainFile::getStoredChainId (const juce::ValueTree& tree)
{
    const auto settingsTree = tree.getChildWithName (ChainTree::chainSettings);

    if (! settingsTree.isValid())
        return 0;

    ChainSettingsContainer settings;
    settings.readFromValueTree (settingsTree);
    return settings.getProcessorId();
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

    // The text goes to a temporary file beside the target, which then replaces it: a write that
    // fails halfway leaves the old file as it was.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
        {
            error = juce::translate ("The file could not be written:") + " " + file.getFullPathName();
            return false;
        }

        xml->writeTo (out);
        out.flush();

        if (out.getStatus().failed())
        {
            error = juce::translate ("The file could not be written:") + " " + file.getFullPathName()
                  + " (" + out.getStatus().getErrorMessage() + ")";
            return false;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = juce::translate ("The file could not be replaced:") + " " + file.getFullPathName();
        return false;
    }

    return true;
}

bool ChainFile::loadFromFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = juce::translate ("The chain file does not exist:") + " " + file.getFullPathName();
        return false;
    }

    juce::XmlDocument document (file);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
    {
        error = juce::translate ("The file is not a readable chain file:") + " " + file.getFullPathName();

        if (document.getLastParseError().isNotEmpty())
            error << " (" << document.getLastParseError() << ")";

        return false;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    // Any root type is read, but a document with none of the chain's parts is some other file:
    // loading it would only empty the chain.
    const bool hasChainParts = tree.getChildWithName (ChainTree::chainSettings).isValid()
                            || tree.getChildWithName (ChainTree::chainPlugins).isValid()
                            || tree.getChildWithName (ChainTree::chainSnapshotList).isValid();

    if (! tree.isValid() || ! hasChainParts)
    {
        error = juce::translate ("The file is not a readable chain file:") + " " + file.getFullPathName();
        return false;
    }

    chain.removeAllPlugins();
    restoreFromValueTree (tree, false, nullptr);
    return true;
}

void ChainFile::saveToChosenFile()
{
    const auto file = ModalPrompts::chooseFileToSave (juce::translate ("Save Chain To File"),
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
    const auto file = ModalPrompts::chooseFileToOpen (juce::translate ("Load Chain From File"),
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.chain");
    if (file == juce::File())
        return;

    juce::String error;

    if (! loadFromFile (file, error))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Load Chain From File"), error);
}
