/*
 * Builds the rows from the manager's tree of targets and carries out what the rows and their
 * buttons ask for on the active map. Change messages only note the time and start a timer; the
 * timer leads to rebuild(), which replaces the rows only when the targets differ. Which parameters
 * are assigned is not stored here but asked of the map each time, so a repaint is enough to show a
 * new control or map. The map, the control and the control's controller are looked up anew in each
 * operation, since any of them may be null. The two nested classes are what the call-out boxes
 * need to outlive the things they show.
 */
#include "ui/controllers/ControllerMapTree.h"

#include "control/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/ControllerMapPresetList.h"
#include "control/VnController.h"
#include "ui/controllers/ControlTransformationEditor.h"
#include "ui/controllers/ControllerMapParentItem.h"
#include "ui/controllers/ControllerMapPresetListBox.h"
#include "ui/controllers/ControllerMapTreeItem.h"

//==============================================================================
/** The preset rows of a controller, reached through the controller at every use: a controller
    removed while the list shows has no rows and takes no double click. */
class ControllerMapTree::PresetRows final : public juce::ListBoxModel
{
public:
    explicit PresetRows (VnController& presetOwner) : owner (&presetOwner) {}

    int getNumRows() override
    {
        // A controller that has gone gives zero rows, so the list simply shows empty.
        auto* presets = getPresets();
        return presets != nullptr ? presets->getNumRows() : 0;
    }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (auto* presets = getPresets())
            presets->paintListBoxItem (row, g, width, height, selected);
    }

    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override
    {
        if (auto* presets = getPresets())
            presets->listBoxItemDoubleClicked (row, event);
    }

private:
    ControllerMapPresetList* getPresets() const
    {
        // The weak reference turns null when the controller is deleted; the list is a part of the
        // controller, so its address is not kept.
        auto* controller = owner.get();
        return controller != nullptr ? &controller->getMapPresetList() : nullptr;
    }

    juce::WeakReference<VnController> owner;
};

//==============================================================================
/** The transform of one assignment of the active map, in a call-out box: it closes the box when
    the assignment goes (the transform with it) or another map becomes active. */
class ControllerMapTree::TransformCallOut final : public juce::Component,
                                                  private juce::ChangeListener
{
public:
    TransformCallOut (ControllerManager& manager, ControllerMap& shownMap, VnControl& assignedControl, ControllerTransformOptions& transform)
        : map (&shownMap),
          managerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener),
          mapEvents (shownMap, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener),
          controlEvents (assignedControl, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
    {
        editor.setTransform (&transform);
        addAndMakeVisible (editor);
        // The box takes its size from the editor, which fills it in resized().
        setSize (editor.getWidth(), editor.getHeight());
    }

    ControlTransformationEditor& getEditor() noexcept   { return editor; }

    /** Whether what the box shows is still there. */
    bool isCurrent() const
    {
        auto* manager = managerEvents.getBroadcaster();
        // The null checks come first, as the manager is used in the last test. Another active map
        // counts as gone even while the shown one still exists.
        return editor.getTransform() != nullptr && manager != nullptr && map.get() != nullptr && manager->getActiveMap() == map.get();
    }

    void resized() override   { editor.setBounds (getLocalBounds()); }

private:
    // Changes of the manager, the map and the control all arrive here; one that leaves the shown
    // transform in place ends at the first test.
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (isCurrent())
            return;

        // Cleared before the box is dismissed: dismiss() only posts a message, so the editor stays
        // on screen a little longer and must not hold on to the transform meanwhile.
        editor.setTransform (nullptr);

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    ControlTransformationEditor editor;
    juce::WeakReference<ControllerMap> map;
    ScopedListener<ControllerManager, juce::ChangeListener, juce::WeakReference<ControllerManager>> managerEvents;
    ScopedListener<ControllerMap, juce::ChangeListener, juce::WeakReference<ControllerMap>> mapEvents;
    ScopedListener<VnControl, juce::ChangeListener, juce::WeakReference<VnControl>> controlEvents;   // last: goes first
};

//==============================================================================
ControllerMapTree::ControllerMapTree (ControllerManager& manager)
    : juce::TreeView ("mapTree"),
      controllerManager (manager),
      rootItem (std::make_unique<ControllerMapTreeItem> (*this, juce::ValueTree ("ControlParameterList"))),
      managerEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("mapTree");
    // The root only holds the top rows together; being hidden, it must stay open or nothing would
    // show.
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);
    // The tree view does not take ownership of its root; rootItem keeps it.
    setRootItem (rootItem.get());
    rootItem->setOpen (true);
    // Called directly, so the rows are there without waiting for the delay.
    rebuild();
}

ControllerMapTree::~ControllerMapTree()
{
    stopTimer();
    // The view must let go of the root before the member that owns it is destroyed.
    setRootItem (nullptr);
}

//==============================================================================
void ControllerMapTree::setControl (VnControl* newControl)
{
    // Held weakly: a deleted control reads as null, and the operations that need it then do
    // nothing.
    control = newControl;
    repaint();
}

void ControllerMapTree::requestRebuild()
{
    // Each request moves this time on but leaves a running timer alone. With requests at 0 and 100
    // ms, the callback at 150 finds only 50 ms gone, waits another 100 and rebuilds at 250.
    lastRequestMs = juce::Time::getMillisecondCounter();

    if (! isTimerRunning())
        startTimer (rebuildDelayMs);
}

void ControllerMapTree::rebuild()
{
    // A direct call also settles a waiting request, so no second rebuild follows for it.
    stopTimer();
    // Counts passes that keep the rows as well.
    ++numRebuilds;
    auto targets = controllerManager.createControllableTree();

    // The same targets: the rows stay as they are (open, scrolled, and still the ones under the
    // pointer); only what they show of the map is read again.
    if (targets.isEquivalentTo (shownTargets))
    {
        refreshRowButtons();
        repaint();
        return;
    }

    shownTargets = targets;
    // Must be read before the rows are cleared. True includes the scroll position; the rows are
    // matched again by their getUniqueName().
    const auto openness = getOpennessState (true);

    rootItem->clearSubItems();

    for (const auto& child : targets)
        rootItem->addSubItem (createItemForNode (child).release());

    if (openness != nullptr)
        restoreOpennessState (*openness, false);

    rootItem->setOpen (true);
    repaint();
}

void ControllerMapTree::refreshRowButtons()
{
    // The button strips sit as children of the row components inside the viewport's content. Only
    // rows that have a component at the moment are reached; one made later reads the mode in its
    // constructor.
    if (auto* content = getViewport() != nullptr ? getViewport()->getViewedComponent() : nullptr)
        for (auto* row : content->getChildren())
            for (auto* child : row->getChildren())
                if (auto* buttons = dynamic_cast<ControllerMapParentItem*> (child))
                    buttons->refresh();
}

std::unique_ptr<ControllerMapTreeItem> ControllerMapTree::createItemForNode (const juce::ValueTree& node)
{
    // Recursive: an item gets its whole branch, in the order of the node's children, before it is
    // added to its parent.
    auto item = std::make_unique<ControllerMapTreeItem> (*this, node);

    for (const auto& child : node)
        item->addSubItem (createItemForNode (child).release());

    return item;
}

ControllerMapTreeItem* ControllerMapTree::findItem (const juce::String& controllableId, int parameterId) const
{
    // A std::function, as the lambda has to call itself. The search goes depth first and tests a
    // row before its children, so the first match from the top wins; the root itself is not
    // tested.
    std::function<ControllerMapTreeItem* (juce::TreeViewItem&)> search = [&] (juce::TreeViewItem& parent) -> ControllerMapTreeItem*
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            auto* item = dynamic_cast<ControllerMapTreeItem*> (parent.getSubItem (i));

            if (item == nullptr)
                continue;

            if (item->getControllableId() == controllableId && item->getParameterId() == parameterId)
                return item;

            if (auto* found = search (*item))
                return found;
        }

        return nullptr;
    };

    return search (*rootItem);
}

void ControllerMapTree::changeListenerCallback (juce::ChangeBroadcaster*)
{
    requestRebuild();
}

void ControllerMapTree::timerCallback()
{
    // JUCE's timer thread counts a started or restarted countdown from when it last read the
    // clock, which may be long before the request when the message loop was busy: the callback
    // can come well before the delay. The delay is measured here from the last request instead.
    const auto sinceLastRequest = (int) (juce::Time::getMillisecondCounter() - lastRequestMs);

    if (sinceLastRequest < rebuildDelayMs)
    {
        // Starts again with just the time left: 50 ms after the last request, that is 100 ms more.
        startTimer (rebuildDelayMs - sinceLastRequest);
        return;
    }

    rebuild();
}

//==============================================================================
bool ControllerMapTree::isAssignedToControl (const juce::String& controllableId, int parameterId) const
{
    auto* map = controllerManager.getActiveMap();
    auto* shown = control.get();
    // The item asks this for each row it paints, so both pointers are tested before the map is
    // asked.
    return map != nullptr && shown != nullptr && map->hasAssignment (shown, controllableId, parameterId);
}

bool ControllerMapTree::isAssignedToAnyControl (const juce::String& controllableId, int parameterId) const
{
    auto* map = controllerManager.getActiveMap();
    return map != nullptr && map->isParameterAssigned (controllableId, parameterId);
}

ControllerTransformOptions* ControllerMapTree::findTransform (const juce::String& controllableId, int parameterId) const
{
    auto* map = controllerManager.getActiveMap();
    auto* shown = control.get();

    if (map == nullptr || shown == nullptr)
        return nullptr;

    auto* assignment = map->findAssignment (shown, controllableId, parameterId);
    // The transform goes with its assignment, so callers use the pointer at once or watch for the
    // assignment's end, as TransformCallOut does.
    return assignment != nullptr ? &assignment->getTransform() : nullptr;
}

void ControllerMapTree::toggleAssignment (const juce::String& controllableId, int parameterId, bool exclusive)
{
    auto* shown = control.get();
    auto* map = controllerManager.getActiveMap();

    // Heading and controllable rows carry a negative parameter id and cannot be assigned.
    if (shown == nullptr || parameterId < 0 || map == nullptr)
        return;

    if (map->hasAssignment (shown, controllableId, parameterId))
    {
        // An existing assignment is just taken away, whatever exclusive says; the control's other
        // assignments stay.
        map->removeAssignment (shown, controllableId, parameterId);
        return;
    }

    // Must run before the new assignment is added, or that would be removed too. If the control
    // drives parameter 1 and a plain click picks parameter 3, only 3 remains; with the
    // controllable in select mode, both do.
    if (exclusive && ! map->getSelectMode (controllableId))
        removeControlAssignments();

    map->addAssignment (shown, controllableId, parameterId);
}

void ControllerMapTree::removeControlAssignments()
{
    auto* shown = control.get();

    if (auto* map = controllerManager.getActiveMap(); map != nullptr && shown != nullptr)
        map->removeAssignmentsForControl (shown);
}

bool ControllerMapTree::getSelectMode (const juce::String& controllableId) const
{
    auto* map = controllerManager.getActiveMap();
    return map != nullptr && map->getSelectMode (controllableId);
}

void ControllerMapTree::toggleSelectMode (const juce::String& controllableId)
{
    // The new mode is the opposite of the map's, not of what a button happens to show.
    if (auto* map = controllerManager.getActiveMap())
        map->setSelectMode (controllableId, ! map->getSelectMode (controllableId), true);

    repaint();
}

void ControllerMapTree::saveMapPreset (const juce::String& controllableId)
{
    auto* shown = control.get();
    // Presets belong to the controller that the shown control is part of; without a control there
    // is none to store to.
    auto* owner = shown != nullptr ? shown->getController() : nullptr;

    if (owner != nullptr && controllerManager.getActiveMap() != nullptr)
        owner->addMapPreset (controllableId, controllerManager.getActiveMap());
}

void ControllerMapTree::showMapPresets (const juce::String& controllableId, juce::Component& button)
{
    auto* shown = control.get();
    auto* owner = shown != nullptr ? shown->getController() : nullptr;

    if (owner == nullptr || controllerManager.getActiveMap() == nullptr)
        return;

    // The list is told its controllable before the box is built, so that its first rows already
    // refer to it.
    owner->getMapPresetList().setCurrentControllable (controllableId);

    // The box owns the panel and the panel owns the PresetRows, so the model lives as long as the
    // list that uses it.
    auto content = std::make_unique<ControllerMapPresetListBox> (std::make_unique<PresetRows> (*owner), controllableId);
    // With no parent component the box is a desktop window, hence the screen coordinates.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), button.getScreenBounds(), nullptr);
    box.toFront (true);
}

void ControllerMapTree::applyToAllOfType (const juce::String& controllableId)
{
    // The map does the copying; the repaint then colours the rows of the other processors.
    if (auto* map = controllerManager.getActiveMap())
        map->copyAssignmentsToSameType (controllableId);

    repaint();
}

void ControllerMapTree::showTransformEditor (const juce::String& controllableId, int parameterId, juce::Rectangle<int> screenArea)
{
    auto* shown = control.get();
    auto* map = controllerManager.getActiveMap();
    auto* transform = findTransform (controllableId, parameterId);

    // A transform is found only with a map and a control; all three are tested because they are
    // passed on as references.
    if (shown == nullptr || map == nullptr || transform == nullptr)
        return;

    auto content = std::make_unique<TransformCallOut> (controllerManager, *map, *shown, *transform);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), screenArea, nullptr);
    box.toFront (true);
}
