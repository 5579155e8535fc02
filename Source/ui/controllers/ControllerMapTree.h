#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/VnControl.h"
#include "model/ScopedListener.h"

#include <memory>

class ControllerManager;
class ControllerMapTreeItem;
class ControllerTransformOptions;

/** The targets a control can drive (the program commands, then every chain with its plug-ins
    and the plug-ins outside chains, each with their parameters), coloured by the active map:
    which parameters the tree's control drives and which another control drives. The items call
    the operations below; all of them work on the manager's active map and do nothing without
    one, and those that need the control do nothing without it.

    The tree rebuilds itself 150 ms after the last of a burst of manager change messages, and at
    once when asked (the map editor asks when its control changes); openness and scroll position
    survive a rebuild.

    The call-outs it opens hold what they show weakly: the presets are reached through their
    controller at every use, and the transform editor closes when its assignment goes or the
    active map changes. Message thread only.
*/
class ControllerMapTree final : public juce::TreeView,
                                private juce::ChangeListener,
                                private juce::Timer
{
public:
    /** The delay from the last manager change message to the rebuild. */
    static constexpr int rebuildDelayMs = 150;

    explicit ControllerMapTree (ControllerManager& controllerManager);
    ~ControllerMapTree() override;

    /** The control whose assignments are shown (null: none); repaints, no rebuild. */
    void setControl (VnControl* control);
    VnControl* getControl() const noexcept   { return control.get(); }

    /** Builds every item anew from the manager's target tree, keeping openness and scroll position. */
    void rebuild();

    /** How often rebuild ran, and whether a rebuild waits for its delay. */
    int getNumRebuilds() const noexcept   { return numRebuilds; }
    bool isRebuildPending() const noexcept   { return isTimerRunning(); }

    ControllerManager& getControllerManager() const noexcept   { return controllerManager; }

    /** The item of that controllable and parameter (-1: the controllable's own row), or null. */
    ControllerMapTreeItem* findItem (const juce::String& controllableId, int parameterId) const;

    //==============================================================================
    bool isAssignedToControl (const juce::String& controllableId, int parameterId) const;
    bool isAssignedToAnyControl (const juce::String& controllableId, int parameterId) const;

    /** The transform of the control's assignment to the parameter, or null. */
    ControllerTransformOptions* findTransform (const juce::String& controllableId, int parameterId) const;

    /** Removes the control's assignment to the parameter when there is one; otherwise assigns it,
        after removing the control's other assignments when exclusive and the controllable is
        not in select mode. */
    void toggleAssignment (const juce::String& controllableId, int parameterId, bool exclusive);

    void removeControlAssignments();

    bool getSelectMode (const juce::String& controllableId) const;
    void toggleSelectMode (const juce::String& controllableId);

    /** Asks for a name and stores the control's controller's assignments to the controllable as
        a map preset of that controller. */
    void saveMapPreset (const juce::String& controllableId);

    /** Shows the presets of the control's controller for the controllable in a call-out box
        beside the button. */
    void showMapPresets (const juce::String& controllableId, juce::Component& button);

    void applyToAllOfType (const juce::String& controllableId);

    /** Shows the transform of the control's assignment to the parameter in a call-out box over
        the screen area; nothing when there is no such assignment. */
    void showTransformEditor (const juce::String& controllableId, int parameterId, juce::Rectangle<int> screenArea);

private:
    class PresetRows;
    class TransformCallOut;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    std::unique_ptr<ControllerMapTreeItem> createItemForNode (const juce::ValueTree& node);

    ControllerManager& controllerManager;
    juce::WeakReference<VnControl> control;
    std::unique_ptr<ControllerMapTreeItem> rootItem;
    int numRebuilds = 0;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapTree)
};
