#include "ui/plugins/ViewSet.h"

#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

namespace ViewSetIds
{
    static const juce::Identifier name       ("storedViewSetName");
    static const juce::Identifier id         ("storedViewSetId");
    static const juce::Identifier items      ("storedViewSetItems");
    static const juce::Identifier item       ("storedViewSetItem");
    static const juce::Identifier pluginId   ("storedViewSetItemPluginId");
    static const juce::Identifier posX       ("storedViewSetItemPosX");
    static const juce::Identifier posY       ("storedViewSetItemPosY");
    static const juce::Identifier width      ("storedViewSetItemWidth");
    static const juce::Identifier height     ("storedViewSetItemHeight");
    static const juce::Identifier hidden     ("storedViewSetItemWindowHidden");
}

namespace
{
    std::shared_ptr<PluginContainer> findViewSetContainer (PluginWindowManager* owner, unsigned int processorId)
    {
        if (owner == nullptr || processorId == 0)
            return {};

        auto* model = owner->getDataModule();

        if (model == nullptr || model->getProcessorManager() == nullptr)
            return {};

        return model->getProcessorManager()->getPluginById ((int) processorId);
    }
}

//==============================================================================
ViewSet::ViewSetItem::ViewSetItem (unsigned int id, PluginWindowManager* windowManager)
    : processorId (id), owner (windowManager)
{
    if (auto container = findViewSetContainer (owner, processorId))
    {
        const auto origin = container->getWindowBoundsOrigin();
        const auto size = container->getWindowBoundsSize();
        x = origin.x;
        y = origin.y;
        width = size.x;
        height = size.y;
    }
}

ViewSet::ViewSetItem::~ViewSetItem()
{
    closeWindow();
}

void ViewSet::ViewSetItem::setVisible (bool visible)
{
    hidden = ! visible;

    if (visible)
        showWindow();
    else
        closeWindow();
}

void ViewSet::ViewSetItem::showWindow()
{
    if (processorId == 0)
        return;

    if (hidden)
    {
        closeWindow();
        return;
    }

    // The plug-in may have gone since the item was made.
    if (! windowOpen && findViewSetContainer (owner, processorId) == nullptr)
        return;

    if (x == 0 && y == 0 && width == 0 && height == 0)
    {
        findStoredBounds();

        if (x == 0 && y == 0 && width == 0 && height == 0)
        {
            const auto centred = getCentredPosition();
            x = centred.x;
            y = centred.y;
        }
    }

    windowOpen = true;
}

void ViewSet::ViewSetItem::closeWindow()
{
    windowOpen = false;
}

void ViewSet::ViewSetItem::centreWindow()
{
    hidden = false;
    showWindow();

    if (windowOpen)
    {
        const auto centred = getCentredPosition();
        x = centred.x;
        y = centred.y;
    }
}

void ViewSet::ViewSetItem::takeOverWindow (ViewSetItem& other)
{
    if (! other.windowOpen)
        return;

    other.windowOpen = false;
    windowOpen = true;
}

void ViewSet::ViewSetItem::windowMovedOrResized (juce::Point<int> topLeft, juce::Point<int> editorSize)
{
    if (! windowOpen)
        return;

    x = topLeft.x;
    y = topLeft.y;
    width = editorSize.x;
    height = editorSize.y;
}

juce::Point<int> ViewSet::ViewSetItem::getCentredPosition() const
{
    const auto centre = owner != nullptr ? owner->getMainWindowCentre() : juce::Point<int>();
    const auto editorSize = width > 0 && height > 0 ? juce::Point<int> (width, height) : juce::Point<int> (100, 100);
    return { centre.x - editorSize.x / 2, centre.y - editorSize.y / 2 };
}

bool ViewSet::ViewSetItem::findStoredBounds()
{
    if (owner == nullptr)
        return false;

    juce::Point<int> position, size;

    if (! owner->findStoredBounds (processorId, position, size))
        return false;

    x = position.x;
    y = position.y;
    width = size.x;
    height = size.y;
    return true;
}

void ViewSet::ViewSetItem::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (ViewSetIds::pluginId, (juce::int64) processorId, nullptr);
    tree.setProperty (ViewSetIds::posX, x, nullptr);
    tree.setProperty (ViewSetIds::posY, y, nullptr);
    tree.setProperty (ViewSetIds::width, width, nullptr);
    tree.setProperty (ViewSetIds::height, height, nullptr);
    tree.setProperty (ViewSetIds::hidden, hidden, nullptr);
}

void ViewSet::ViewSetItem::restoreFromValueTree (const juce::ValueTree& tree)
{
    x = tree.getProperty (ViewSetIds::posX, x);
    y = tree.getProperty (ViewSetIds::posY, y);
    width = tree.getProperty (ViewSetIds::width, width);
    height = tree.getProperty (ViewSetIds::height, height);
    hidden = tree.getProperty (ViewSetIds::hidden, hidden);

    // Left and top edges inside, right and bottom edges outside. Without any display there is
    // nothing to keep the window on.
    const auto displays = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);

    if (! displays.isEmpty() && ! displays.contains (x, y))
        x = y = 100;
}

//==============================================================================
ViewSet::ViewSet (const juce::String& viewSetName, PluginWindowManager* windowManager)
    : viewSetId (newProcessorId()),
      name (viewSetName),
      owner (windowManager)
{
}

ViewSet::~ViewSet() = default;

bool ViewSet::isExistingPlugin (unsigned int processorId) const
{
    return findViewSetContainer (owner, processorId) != nullptr;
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

    if (! isExistingPlugin (processorId))
        return nullptr;

    return items.add (new ViewSetItem (processorId, owner));
}

bool ViewSet::isWindowOpen (unsigned int processorId) const
{
    auto* item = findItem (processorId);
    return item != nullptr && item->isWindowOpen();
}

void ViewSet::showWindow (unsigned int processorId)
{
    if (auto* item = getOrCreateItem (processorId))
        item->setVisible (true);
}

void ViewSet::setWindowVisible (unsigned int processorId, bool visible)
{
    if (auto* item = findItem (processorId))
        item->setVisible (visible);
    else if (visible)
        showWindow (processorId);
}

void ViewSet::centreWindow (unsigned int processorId)
{
    if (auto* item = findItem (processorId))
        item->centreWindow();
}

void ViewSet::showAllWindows()
{
    for (auto* item : items)
        item->showWindow();
}

void ViewSet::closeAllWindows()
{
    for (auto* item : items)
        item->closeWindow();
}

void ViewSet::removeProcessor (const VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    const auto id = (unsigned int) processor->getProcessorId();

    if (selectedProcessorId == id)
        selectedProcessorId = 0;

    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->getProcessorId() == id)
            items.remove (i);
}

void ViewSet::takeOverWindows (ViewSet& previous)
{
    for (auto* item : items)
        if (auto* old = previous.findItem (item->getProcessorId()))
            item->takeOverWindow (*old);
}

bool ViewSet::findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const
{
    auto* item = findItem (processorId);

    if (item == nullptr || item->getPosition().isOrigin())
        return false;

    position = item->getPosition();
    size = item->getSize();
    return true;
}

void ViewSet::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (ViewSetIds::name, name, nullptr);
    tree.setProperty (ViewSetIds::id, (juce::int64) viewSetId, nullptr);
    tree.removeAllChildren (nullptr);

    juce::ValueTree stored (ViewSetIds::items);

    for (auto* item : items)
    {
        juce::ValueTree entry (ViewSetIds::item);
        item->saveToValueTree (entry);
        stored.appendChild (entry, nullptr);
    }

    tree.appendChild (stored, nullptr);
}

void ViewSet::restoreFromValueTree (const juce::ValueTree& tree, bool showAfter, bool readId)
{
    name = tree.getProperty (ViewSetIds::name).toString();

    if (readId)
        viewSetId = (int) tree.getProperty (ViewSetIds::id, 0);

    const auto stored = tree.getChildWithName (ViewSetIds::items);

    for (const auto& entry : stored)
    {
        const auto processorId = (unsigned int) (juce::int64) entry.getProperty (ViewSetIds::pluginId, 0);

        // Matched by processor id, never by position: one item (and one window) per plug-in.
        if (auto* item = getOrCreateItem (processorId))
            item->restoreFromValueTree (entry);
    }

    if (showAfter)
        showAllWindows();
}
