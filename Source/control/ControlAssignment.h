#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "ControlListener.h"
#include "ControllerTransformOptions.h"

class VnControl;
class VnControllable;

/** Binds one control to one parameter of one controllable.

    While attached it listens to its control and carries each value to the parameter (relative
    encoder codes turned into absolute values on the way), and it is in the controllable's list,
    from which it gets the parameter's changes as feedback for the control, filtered by select
    mode and the echo rule. It supplies the text the control shows for its parameter, and writes
    and reads itself as an "Assignment" node of a map or a map preset.

    Its transform is a child of the control's transform. The control and the controllable are
    held weakly: a deleted control makes every control-side step do nothing (and the node it
    writes empty); a deleted controllable makes it inert until its map rebinds or deletes it.
    Controller maps own the assignments and attach only those of the active map.

    Message thread only.
*/
class ControlAssignment final : public ControlListener
{
public:
    /** Stores the control, controllable and parameter id; the transform's parent is the
        control's transform. The assignment starts detached. */
    ControlAssignment (juce::WeakReference<VnControl> control, VnControllable* controllable, int parameterId);

    /** Detaches. */
    ~ControlAssignment() override;

    /** Refreshes the cached controllable id, listens to the control, registers with the
        controllable, sends the parameter's current value to the control and tells the control's
        controller that the control is assigned. Nothing while the control or the controllable
        is gone. */
    void attach();

    /** Stops listening to the control and leaves the controllable's list. */
    void detach();

    bool isAttached() const noexcept   { return attached; }

    /** Points the assignment at another controllable with the same id (the one it had is gone);
        an attached assignment registers with it. */
    void rebind (VnControllable* newControllable);

    //==============================================================================
    /** Same control object, same controllable id and parameter id. */
    bool matches (const VnControl* control, const juce::String& controllableId, int parameterId) const;
    bool matchesParameter (const juce::String& controllableId, int parameterId) const;
    bool isForControllable (const juce::String& controllableId) const;

    /** Same control object; also true when both the given and the own control are gone. */
    bool isForControl (const VnControl* control) const;

    VnControl* getControl() const;
    VnControllable* getControllable() const;
    const juce::String& getControllableId() const noexcept     { return controllableId; }
    int getParameterId() const noexcept                        { return parameterId; }
    ControllerTransformOptions& getTransform() noexcept        { return transform; }
    const ControllerTransformOptions& getTransform() const noexcept   { return transform; }

    //==============================================================================
    /** Feedback of a changed parameter: ignored for another parameter id, while select mode holds
        it back, when the control is gone, and when the control caused the change and does not
        echo; otherwise the value goes through the transform to the control, and the text to its
        controller. */
    void sendFeedback (int parameterId, float value, VnControl* source, const juce::String& text);

    /** Sends the parameter's current value and text as feedback, with the given source. */
    void sendCurrentValue (VnControl* source);

    /** sendCurrentValue without a source: the control's device was reset. */
    void resendFeedback() override   { sendCurrentValue (nullptr); }

    /** Clears the control's display text, unless select mode holds the assignment back. */
    void clearControlText();

    //==============================================================================
    /** The value path: relative encoder codes of the control's own mode become an absolute value
        from the parameter's current one; the controllable applies the value through this
        assignment's transform. */
    void controlValueChanged (float value, VnControl* control) override;

    /** Empty while select mode holds the assignment back, else the parameter's name. */
    juce::String getDisplayText() override;

    //==============================================================================
    /** Writes "ParentControllerId", "ControllerId", "ControllableId", "ParameterId", "selectMode"
        and a "Transform" child; nothing when the control is gone. */
    void writeState (juce::ValueTree& node) const;

    /** Reads "ControllableId" and "ParameterId" (current values as defaults), then the transform. */
    void readState (const juce::ValueTree& node);

    /** Reads the node's "Transform" child into the transform. */
    void readTransform (const juce::ValueTree& node);

private:
    bool isHeldBackBySelectMode() const;

    juce::WeakReference<VnControl> control;
    juce::WeakReference<VnControllable> controllable;
    juce::String controllableId;
    ControllerTransformOptions transform;
    int parameterId;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlAssignment)
};

/** The relative encoder arithmetic: turns the control's transformed input (a 7-bit code as
    value × 127) into a new absolute value from the current one, by the control's relative input
    mode (1 to 3; mode 0 returns the input, a mode above 3 the current value). Each code step moves
    by a scaled 0.04; results are clamped to 0..1 in the direction they move. */
float computeRelativeEncoderValue (float input, float current, const VnControl* control);

/** The same for an explicit mode. */
float computeRelativeEncoderValue (float input, float current, int mode);
