/*
 * Fills, copies and stores the snapshots of one plug-in container. A snapshot that comes in from
 * another list, a file or a stored tree is built completely as a separate object first and only
 * then released into the list, followed by a change message. Copies and files are compared with
 * the container's plug-in identifier: a mismatch refuses a copy, while for a file the user
 * decides. Ids are settled before the snapshot joins: a copy keeps the one it was constructed
 * with, the other two ways pass through giveFreeSnapshotId.
 */
#include "model/PluginSnapshotList.h"

#include "services/ModalPrompts.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"

namespace PluginSnapshotListTree
{
    static const juce::Identifier type ("PluginSnapshotList");
    static const juce::Identifier snapshotType ("PluginSnapshot");
}

PluginSnapshotList::PluginSnapshotList (VnProcessorBase& ownerProcessor)
    : SnapshotListBase (ownerProcessor)
{
}

PluginSnapshotList::~PluginSnapshotList() = default;

std::unique_ptr<SnapshotBase> PluginSnapshotList::createSnapshot()
{
    return std::make_unique<PluginSnapshot>();
}

void PluginSnapshotList::updateValidity (VnProcessorBase* processor)
{
    for (auto* snapshot : snapshots)
        snapshot->updateValidity (processor);
}

//==============================================================================
void PluginSnapshotList::addCopyOfSnapshot (SnapshotBase* source)
{
    // Both casts have to succeed: a null source or a snapshot of another kind gives null here, and
    // an owner that is no plug-in container has no identifier to compare with.
    auto* pluginSource = dynamic_cast<PluginSnapshot*> (source);
    auto* container = dynamic_cast<PluginContainer*> (&owner);

    if (pluginSource == nullptr || container == nullptr)
        return;

    if (! isSamePluginIdentifier (pluginSource->getPluginTypeId(), container->getPluginIdentifier()))
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::NoIcon, "Wrong Snapshot Type",
                                        "This Plugin Snapshot was made with a different plugin type and can not be copied to "
                                            + container->getName());
        return;
    }

    // This compares pointers, not contents: an equal snapshot that lives in another list is still
    // copied.
    if (snapshots.contains (source))
        return;

    auto copy = std::make_unique<PluginSnapshot>();
    // With true the copy keeps its own id; taking over the source's would leave two snapshots
    // answering to the same id.
    copy->copyFrom (*pluginSource, true);
    snapshots.add (copy.release());
    sendChangeMessage();
}

void PluginSnapshotList::saveSnapshotToFile (int index)
{
    // An index outside the list yields null, which the cast passes on, so a bad index ends here
    // before any dialog opens.
    auto* snapshot = dynamic_cast<PluginSnapshot*> (snapshots[index]);

    if (snapshot == nullptr)
        return;

    const auto file = ModalPrompts::chooseFileToSave ({ static_cast<SnapshotBase*> (snapshot) }, "Save Snapshot To File", {}, "*.snp2");

    if (file == juce::File())
        return;

    if (! snapshot->saveToFile (file))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Save Snapshot To File",
                                        "The snapshot could not be written to " + file.getFullPathName() + ".");
}

void PluginSnapshotList::loadSnapshotFile (const juce::File& file)
{
    PluginSnapshot loaded;

    // A file that cannot be read adds nothing (an empty snapshot would reset the plug-in).
    if (! loaded.loadFromFile (file))
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Load Snapshot From File",
                                        "The file " + file.getFullPathName().quoted() + " could not be read as a plugin snapshot.");
        return;
    }

    auto* container = dynamic_cast<PluginContainer*> (&owner);

    if (container == nullptr)
        return;

    if (! isSamePluginIdentifier (loaded.getPluginTypeId(), container->getPluginIdentifier())
         && ! ModalPrompts::showOkCancel ({ static_cast<SnapshotListBase*> (this) }, "Wrong snapshot type",
                                          "The snapshot was created with a different kind of plugin and may not loaded ok to "
                                              + container->getName() + ". Do you want to load anyway?"))
        return;

    auto snapshot = std::make_unique<PluginSnapshot>();
    // The id stored in the file is taken over, and it may already be in use, for instance when the
    // file was saved from this very list. It is therefore checked before the snapshot is added.
    snapshot->copyFrom (loaded, false);
    giveFreeSnapshotId (*snapshot);
    snapshots.add (snapshot.release());
    sendChangeMessage();
}

//==============================================================================
juce::ValueTree PluginSnapshotList::toValueTree() const
{
    juce::ValueTree tree (PluginSnapshotListTree::type);

    for (auto* snapshot : snapshots)
        tree.appendChild (snapshot->toValueTree(), nullptr);

    return tree;
}

void PluginSnapshotList::fromValueTree (juce::ValueTree tree, bool readSnapshotIds)
{
    // An invalid tree leaves the list as it is and sends no message. A valid tree without snapshot
    // children does empty the list.
    if (! tree.isValid())
        return;

    // The active snapshot goes with the snapshots.
    clearSnapshots();

    for (const auto& child : tree)
    {
        if (! child.hasType (PluginSnapshotListTree::snapshotType))
            continue;

        auto snapshot = std::make_unique<PluginSnapshot>();
        snapshot->fromValueTree (child, readSnapshotIds);

        giveFreeSnapshotId (*snapshot);

        snapshots.add (snapshot.release());
    }

    sendChangeMessage();
}
