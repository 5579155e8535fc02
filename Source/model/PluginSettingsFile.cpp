/*
 * Exports and imports a plug-in's settings through a temporary PluginSnapshot: write stores the
 * plug-in into one and saves its tree as XML, read checks the tree in a file and recalls it. The
 * two methods with a file prompt hand the chosen file to these.
 */
#include "model/PluginSettingsFile.h"

#include "services/ModalPrompts.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"
#include "model/PluginTreeIds.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

void PluginSettingsFile::exportSettings (PluginContainer& plugin)
{
    const auto file = ModalPrompts::chooseFileToSave ({ &plugin }, juce::translate ("Export plugin settings"),
                                                      juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                      "*.xml");

    if (file != juce::File())
        write (plugin, file);
}

bool PluginSettingsFile::write (PluginContainer& plugin, const juce::File& file)
{
    PluginSnapshot snapshot;
    snapshot.store (&plugin, false, false);

    if (auto xml = snapshot.toValueTree().createXml())
        return StoredFileWriter::writeXml (file, *xml).wasOk();

    return false;
}

void PluginSettingsFile::importSettings (PluginContainer& plugin)
{
    const auto file = ModalPrompts::chooseFileToOpen ({ &plugin }, juce::translate ("Import plugin settings"),
                                                      juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                      "*.xml");

    if (file != juce::File())
        read (plugin, file);
}

bool PluginSettingsFile::read (PluginContainer& plugin, const juce::File& file)
{
    juce::String error;
    const auto tree = StoredFileReader::readXmlTree (file, error);

    // Only a settings file: any other XML would recall an empty snapshot, setting every
    // parameter to 0 and clearing the state.
    if (! tree.hasType (PluginTree::pluginSnapshot))
        return false;

    PluginSnapshot snapshot;
    // The stored snapshot id is not taken over, as this snapshot only lives until the recall is
    // done.
    snapshot.fromValueTree (tree, false);
    // Recall leaves an isolated plug-in unchanged, so the true below means that the file held a
    // snapshot, not that parameters were set.
    snapshot.recall (&plugin, true, nullptr);
    return true;
}
