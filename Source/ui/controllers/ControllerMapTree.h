#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/VnControl.h"
#include "services/ScopedListener.h"

#include <memory>

class ControllerManager;
class ControllerMapTreeItem;
class ControllerTransformOptions;

/** The targets a control can drive (the program commands, then every chain with its plug-ins
    and the plug-ins outside chains, each with their parameters), coloured by the active map:
    which parameters the tree's control drives and which another control drives. The items call
    the operations below; all of them work on the manager's active map and do nothing without
    one, and those that need the control do nothing without it.

    Every rebuild goes through one delay: the tree rebuilds itself 150 ms after the last of a
    burst of requests (manager change messages, and the map editor's when its control changes or
    mapping mode is set), so a burst gives one rebuild. A rebuild keeps the openness of every
    row and the scroll position; when the targets are the ones shown, it keeps the rows
    themselves (a row under the pointer is never replaced by a click's own echo) and only reads
    the map again.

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

    /** Asks for a rebuild: it follows rebuildDelayMs after the last request, never sooner. */
    void requestRebuild();

    /** Reads the manager's targets now: the rows are made anew when they differ from the ones
        shown (openness and scroll position kept), otherwise kept and repainted. */
    void rebuild();

    /** How often a rebuild ran, and whether one waits for its delay. */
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
    void refreshRowButtons();

    ControllerManager& controllerManager;
    juce::WeakReference<VnControl> control;
    std::unique_ptr<ControllerMapTreeItem> rootItem;
    juce::ValueTree shownTargets;
    juce::uint32 lastRequestMs = 0;
    int numRebuilds = 0;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapTree)
};
