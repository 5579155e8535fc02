/*
 * Keeps one item per plug-in window and moves its bounds between the live window, the plug-in
 * container and a stored tree. Calls on the set find or create an item by processor id, and the
 * item opens, places, records or closes its own window. While a window is open its item listens to
 * it, so user moves update the bounds that are saved later. When sets are switched,
 * takeOverWindows should run before the new set shows its windows, so that open windows are reused
 * instead of being made again.
 */
#include "ui/plugins/ViewSet.h"

#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/StoredViewSet.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <vector>

namespace ViewSetIds = StoredViewSet;

namespace
{
    // Id 0 stands for no processor. The result is empty whenever the owner, the model or its
    // processor manager is missing, so callers need a single null check.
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
    // Set before showWindow, which closes the window of an item still marked hidden.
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

    // Placing the window calls back into componentMovedOrResized; without this guard the stored
    // size would be replaced by the editor's present size.
    const juce::ScopedValueSetter<bool> notRecorded (trackingSuspended, true);

    if (window == nullptr && ! createWindow())
        return;

    // Four zeros mean that no bounds were ever known. An item at (0, 0) with size 800 x 600 keeps
    // its place in the corner.
    if (x == 0 && y == 0 && width == 0 && height == 0)
    {
        findStoredBounds();

        if (x == 0 && y == 0 && width == 0 && height == 0)
        {
            // Needs the window made above, since the centred position is worked out from its
            // actual size.
            const auto centred = getCentredPosition();
            x = centred.x;
            y = centred.y;
        }
    }

    // Only moved: the editor decides its own size. A window shown is kept above the main
    // window again (after "Send all to back").
    window->setTopLeftPosition (juce::Point<int> (x, y));
    window->setKeptAboveMainWindow (true);
    window->setVisible (true);
}

bool ViewSet::ViewSetItem::createWindow()
{
    if (window != nullptr)
        return true;

    auto container = findViewSetContainer (owner, processorId);

    if (container == nullptr)
        return false;

    if (container->isHiDpiAware())
    {
        window = std::make_unique<PluginHeaderWindow> (*container, *owner);
    }
    else
    {
        // Must stay in scope during construction, because Windows gives a new window the DPI
        // awareness its thread has at that moment.
        const juce::ScopedDPIAwarenessDisabler unaware;
        window = std::make_unique<PluginHeaderWindow> (*container, *owner);
    }

    // Listening starts after construction, so the window's initial placement does not overwrite
    // the item's bounds.
    window->addComponentListener (this);
    return true;
}

void ViewSet::ViewSetItem::closeWindow()
{
    if (window == nullptr)
        return;

    window->removeComponentListener (this);
    window.reset();
}

void ViewSet::ViewSetItem::centreWindow()
{
    // Cleared first, as showWindow would otherwise close the window instead of opening it.
    hidden = false;
    showWindow();

    if (window != nullptr)
        window->setTopLeftPosition (getCentredPosition());   // recorded like any move
}

void ViewSet::ViewSetItem::takeOverWindow (ViewSetItem& other)
{
    // Taking over from itself must do nothing: closeWindow below would delete the very window to
    // be kept.
    if (other.window == nullptr || &other == this)
        return;

    // The listener moves along with the window; otherwise the old item would go on recording moves
    // of a window it no longer owns.
    other.window->removeComponentListener (&other);
    closeWindow();
    window = std::move (other.window);
    window->addComponentListener (this);
}

void ViewSet::ViewSetItem::componentMovedOrResized (juce::Component&, bool, bool)
{
    recordWindow();
}

void ViewSet::ViewSetItem::recordWindow()
{
    if (trackingSuspended || window == nullptr)
        return;

    x = window->getX();
    y = window->getY();
    const auto editorSize = window->getEditorWindowSize();
    width = editorSize.x;
    height = editorSize.y;
}

void ViewSet::ViewSetItem::windowMovedOrResized (juce::Point<int> topLeft, juce::Point<int> editorSize)
{
    if (window == nullptr)
        return;

    x = topLeft.x;
    y = topLeft.y;
    width = editorSize.x;
    height = editorSize.y;
}

// With the main window's centre at (960, 540), a header 400 wide and an editor 300 high, the
// result is (760, 390).
juce::Point<int> ViewSet::ViewSetItem::getCentredPosition() const
{
    const auto centre = owner != nullptr ? owner->getMainWindowCentre() : juce::Point<int>();
    const auto headerWidth = window != nullptr ? window->getWidth() : 100;
    const auto editorHeight = window != nullptr ? window->getEditorWindowSize().y : 100;
    return { centre.x - headerWidth / 2, centre.y - editorHeight / 2 };
}

// Only the top-left corner is tested. In an area of 1920 x 1080 from (0, 0), x = 1919 stays but x
// = 1920 gives (100, 100).
juce::Point<int> ViewSet::ViewSetItem::keepOnDisplays (juce::Point<int> position, juce::Rectangle<int> displayArea)
{
    if (displayArea.isEmpty() || displayArea.contains (position))
        return position;

    return { 100, 100 };
}

bool ViewSet::ViewSetItem::findStoredBounds()
{
    if (owner == nullptr)
        return false;

    juce::Point<int> position, size;

    // Read into locals, so a failed search leaves the item's bounds untouched.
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
    // Widened to 64 bits because a var has no unsigned type: id 3000000000 is stored as that
    // number, not as a negative one.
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

    // Without any display there is nothing to keep the window on.
    const auto kept = keepOnDisplays ({ x, y }, juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    x = kept.x;
    y = kept.y;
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
    // Searched from the end, so the last match wins.
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->getProcessorId() == processorId)
            return items.getUnchecked (i);

    return nullptr;
}

ViewSet::ViewSetItem* ViewSet::getOrCreateItem (unsigned int processorId)
{
    if (auto* item = findItem (processorId))
        return item;

    if (owner == nullptr || ! owner->canHaveWindow (processorId))
        return nullptr;

    return items.add (new ViewSetItem (processorId, owner));
}

bool ViewSet::isWindowOpen (unsigned int processorId) const
{
    auto* item = findItem (processorId);
    return item != nullptr && item->isWindowOpen();
}

PluginHeaderWindow* ViewSet::getWindow (unsigned int processorId) const
{
    auto* item = findItem (processorId);
    return item != nullptr ? item->getWindow() : nullptr;
}

// Also clears the item's hidden flag, unlike showAllWindows, which leaves hidden items closed.
void ViewSet::showWindow (unsigned int processorId)
{
    if (auto* item = getOrCreateItem (processorId))
        item->setVisible (true);
}

// Hiding a plug-in that has no item does nothing; no item is made just to be hidden.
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

// The hidden flags stay as they are, so showAllWindows later opens the same selection of windows
// again.
void ViewSet::closeAllWindows()
{
    for (auto* item : items)
        item->closeWindow();
}

void ViewSet::sendAllToBack()
{
    // A desktop window goes behind another desktop window only (JUCE has no "to the back" for
    // them): behind the main window, which the manager then brings to the front.
    auto* mainWindow = owner != nullptr ? owner->getMainWindow() : nullptr;
    // JUCE can order two windows this way only when both are on the desktop; otherwise the windows
    // are merely released from the main window.
    const auto mainOnDesktop = mainWindow != nullptr && mainWindow->isOnDesktop();

    for (auto* item : items)
    {
        if (auto* window = item->getWindow())
        {
            // An owned window stays above its owner: the pair is let go first.
            window->setKeptAboveMainWindow (false);

            if (! mainOnDesktop || ! window->isOnDesktop())
                continue;

            // The editor window goes first: the header, sent last, lands directly behind the main
            // window and so in front of its editor.
            if (auto* editorWindow = window->getUIWindow(); editorWindow != nullptr && editorWindow->isOnDesktop())
                editorWindow->toBehind (mainWindow);

            window->toBehind (mainWindow);
        }
    }
}

void ViewSet::bringAllToFront()
{
    // The header window brings its editor window along; both are kept above the main window
    // again.
    for (auto* item : items)
    {
        if (auto* window = item->getWindow())
        {
            window->setKeptAboveMainWindow (true);

            if (window->isOnDesktop())
                window->toFront (false);
        }
    }
}

void ViewSet::removeProcessor (const VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    const auto id = (unsigned int) processor->getProcessorId();

    if (selectedProcessorId == id)
        selectedProcessorId = 0;

    // Runs backwards because a removal shifts the later items down. Removing an item deletes it,
    // and its destructor closes the window.
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->getProcessorId() == id)
            items.remove (i);
}

// Windows of plug-ins missing from this set stay with the previous one. A hidden item takes its
// window too, and the next showAllWindows closes it.
void ViewSet::takeOverWindows (ViewSet& previous)
{
    for (auto* item : items)
        if (auto* old = previous.findItem (item->getProcessorId()))
            item->takeOverWindow (*old);
}

bool ViewSet::findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const
{
    auto* item = findItem (processorId);

    // A position of (0, 0) counts as none even when the item has a size, and both outputs are then
    // left unwritten.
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
    // Old children go first, so saving twice into one tree does not leave two item lists, of which
    // restoring would read the first.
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

    // Without readId the set keeps the id it already has; with it, a tree lacking the property
    // gives id 0.
    if (readId)
        viewSetId = (int) tree.getProperty (ViewSetIds::id, 0);

    const auto stored = tree.getChildWithName (ViewSetIds::items);

    for (const auto& entry : stored)
    {
        // Read back through 64 bits, matching how the item stored it, so ids above the int range
        // survive.
        const auto processorId = (unsigned int) (juce::int64) entry.getProperty (ViewSetIds::pluginId, 0);

        // Only plug-ins of the project come back (a removed one drops out); entries are matched
        // by processor id, never by position: one item (and one window) per plug-in.
        if (! isExistingPlugin (processorId))
            continue;

        // Null when the manager allows the plug-in no window; its entry is then passed over.
        if (auto* item = getOrCreateItem (processorId))
            item->restoreFromValueTree (entry);
    }

    if (showAfter)
        showAllWindows();
}

void ViewSet::remapStoredProcessorIds (juce::ValueTree tree, const std::function<int (int)>& newIdOf)
{
    // A ValueTree copy refers to the same data, so the caller's tree is changed although it is
    // passed by value.
    StoredViewSet::remapProcessorIds (tree, newIdOf);
}
