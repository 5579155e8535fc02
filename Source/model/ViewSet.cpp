/*
 * Keeps one arrangement of plug-in windows as plain data and moves it to and from a ValueTree.
 * Creating and restoring items both go through findItem(), so an id that already has an item gets
 * that one back instead of a second. New items depend on the answers in Plugins, which the set
 * points to but does not own; without it no item can be created. Ids in a stored tree have to be
 * remapped before the tree is restored, because restoring drops the entries whose id names no
 * plug-in.
 */
#include "model/ViewSet.h"

#include "model/DataModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
    namespace Ids
    {
        // These names are the stored format: after renaming one, trees saved earlier lose that
        // value on load.
        const juce::Identifier name       ("storedViewSetName");
        const juce::Identifier id         ("storedViewSetId");
        const juce::Identifier items      ("storedViewSetItems");
        const juce::Identifier item       ("storedViewSetItem");
        const juce::Identifier pluginId   ("storedViewSetItemPluginId");
        const juce::Identifier posX       ("storedViewSetItemPosX");
        const juce::Identifier posY       ("storedViewSetItemPosY");
        const juce::Identifier width      ("storedViewSetItemWidth");
        const juce::Identifier height     ("storedViewSetItemHeight");
        const juce::Identifier hidden     ("storedViewSetItemWindowHidden");
    }
}

//==============================================================================
ViewSet::ViewSetItem::ViewSetItem (unsigned int id, juce::Rectangle<int> bounds)
    : processorId (id),
      x (bounds.getX()), y (bounds.getY()), width (bounds.getWidth()), height (bounds.getHeight())
{
}

void ViewSet::ViewSetItem::setPosition (juce::Point<int> topLeft) noexcept
{
    x = topLeft.x;
    y = topLeft.y;
}

void ViewSet::ViewSetItem::setBounds (juce::Point<int> topLeft, juce::Point<int> editorSize) noexcept
{
    setPosition (topLeft);
    width = editorSize.x;
    height = editorSize.y;
}

juce::Point<int> ViewSet::ViewSetItem::keepOnDisplays (juce::Point<int> position, juce::Rectangle<int> displayArea)
{
    // In an area of 1920 x 1080 from (0, 0), (1919, 500) stays while (1920, 500) becomes (100,
    // 100).
    if (displayArea.isEmpty() || displayArea.contains (position))
        return position;

    return { 100, 100 };
}

void ViewSet::ViewSetItem::saveToValueTree (juce::ValueTree& tree) const
{
    // Widened from unsigned, so the id that reads as -5 in an int is stored as 4294967291. Code
    // that reads it back goes through int64 and unsigned again.
    tree.setProperty (Ids::pluginId, (juce::int64) processorId, nullptr);
    tree.setProperty (Ids::posX, x, nullptr);
    tree.setProperty (Ids::posY, y, nullptr);
    tree.setProperty (Ids::width, width, nullptr);
    tree.setProperty (Ids::height, height, nullptr);
    tree.setProperty (Ids::hidden, hidden, nullptr);
}

void ViewSet::ViewSetItem::restoreFromValueTree (const juce::ValueTree& tree)
{
    // The plug-in id is not read here: the caller picked this item by it, and changing it could
    // leave two items with one id.
    x = tree.getProperty (Ids::posX, x);
    y = tree.getProperty (Ids::posY, y);
    width = tree.getProperty (Ids::width, width);
    height = tree.getProperty (Ids::height, height);
    hidden = tree.getProperty (Ids::hidden, hidden);

    // Without any display there is nothing to keep the window on.
    setPosition (keepOnDisplays ({ x, y }, juce::Desktop::getInstance().getDisplays().getTotalBounds (true)));
}

//==============================================================================
ViewSet::ViewSet (const juce::String& viewSetName, const Plugins* pluginsOfTheProject)
    : viewSetId (newProcessorId()),
      name (viewSetName),
      plugins (pluginsOfTheProject)
{
}

ViewSet::~ViewSet() = default;

bool ViewSet::isExistingPlugin (unsigned int processorId) const
{
    // Id 0 names no plug-in. Calling an empty std::function throws, so it is tested first.
    return processorId != 0 && plugins != nullptr && plugins->findPlugin != nullptr
        && plugins->findPlugin (processorId).has_value();
}

ViewSet::ViewSetItem* ViewSet::findItem (unsigned int processorId) const
{
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->getProcessorId() == processorId)
            return items.getUnchecked (i);

    return nullptr;
}

ViewSet::ViewSetItem* ViewSet::getOrCreateItem (unsigned int processorId)
{
    if (auto* item = findItem (processorId))
        return item;

    if (plugins == nullptr || plugins->mayHaveWindow == nullptr || ! plugins->mayHaveWindow (processorId))
        return nullptr;

    std::optional<juce::Rectangle<int>> kept;

    // Id 0 skips the lookup; such an item starts with empty bounds, for which hasBounds() is
    // false.
    if (processorId != 0 && plugins->findPlugin != nullptr)
        kept = plugins->findPlugin (processorId);

    return items.add (new ViewSetItem (processorId, kept.value_or (juce::Rectangle<int>())));
}

void ViewSet::removeProcessor (unsigned int processorId)
{
    if (selectedProcessorId == processorId)
        selectedProcessorId = 0;

    // Backwards, since a removal shifts the items after it. The array owns its items, so a pointer
    // got earlier from getItem() or findItem() dangles once its item is removed.
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->getProcessorId() == processorId)
            items.remove (i);
}

bool ViewSet::findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const
{
    auto* item = findItem (processorId);

    // (0, 0) is what an item without bounds holds, so it counts as not stored; position and size
    // are then left untouched.
    if (item == nullptr || item->getPosition().isOrigin())
        return false;

    position = item->getPosition();
    size = item->getSize();
    return true;
}

void ViewSet::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (Ids::name, name, nullptr);
    tree.setProperty (Ids::id, (juce::int64) viewSetId, nullptr);
    // Without this a second save into the same tree would add another block of items, and
    // restoring reads only the first one.
    tree.removeAllChildren (nullptr);

    juce::ValueTree stored (Ids::items);

    for (auto* item : items)
    {
        juce::ValueTree entry (Ids::item);
        item->saveToValueTree (entry);
        stored.appendChild (entry, nullptr);
    }

    tree.appendChild (stored, nullptr);
}

void ViewSet::restoreFromValueTree (const juce::ValueTree& tree, bool readId)
{
    name = tree.getProperty (Ids::name).toString();

    // A tree without an id gives 0, replacing the id drawn in the constructor.
    if (readId)
        viewSetId = (int) tree.getProperty (Ids::id, 0);

    const auto stored = tree.getChildWithName (Ids::items);

    // Existing items that the tree does not mention are kept unchanged.
    for (const auto& entry : stored)
    {
        const auto processorId = (unsigned int) (juce::int64) entry.getProperty (Ids::pluginId, 0);

        // Only plug-ins of the project come back (a removed one drops out); entries are matched
        // by processor id, never by position: one item (and one window) per plug-in.
        if (! isExistingPlugin (processorId))
            continue;

        if (auto* item = getOrCreateItem (processorId))
            item->restoreFromValueTree (entry);
    }
}

void ViewSet::remapStoredProcessorIds (juce::ValueTree tree, const std::function<int (int)>& newIdOf)
{
    // Walked without recursion: the tree comes from a file and may be nested arbitrarily deep.
    std::vector<juce::ValueTree> pending { tree };

    // A ValueTree is a shared handle, so the changes reach the caller's tree. Each entry is
    // visited once, so ids may trade places: with 5 to 7 and 7 to 5, neither is mapped twice.
    while (! pending.empty())
    {
        const auto next = pending.back();
        pending.pop_back();

        for (auto child : next)
        {
            if (child.hasType (Ids::item) && next.hasType (Ids::items) && child.hasProperty (Ids::pluginId))
            {
                // A stored 4294967291 reaches newIdOf as -5; the answer is widened again in the
                // same way.
                const auto storedId = (int) (unsigned int) (juce::int64) child.getProperty (Ids::pluginId);
                const auto newId = newIdOf (storedId);

                if (newId != storedId)
                    child.setProperty (Ids::pluginId, (juce::int64) (unsigned int) newId, nullptr);
            }
            else if (child.getNumChildren() > 0)
            {
                pending.push_back (child);
            }
        }
    }
}
