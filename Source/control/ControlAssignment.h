#pragma once

#include <juce_core/juce_core.h>

#include "ControllerTransformOptions.h"

class VnControl;
class VnControllable;

/** Binds a control to one parameter of one controllable and carries feedback from the parameter
    back to the control. For now it holds the controllable, the parameter id and its transform,
    attaches itself to the controllable (at construction) and records the feedback it receives;
    the control side comes later.

    The controllable outlives its assignments. Message thread only.
*/
class ControlAssignment final
{
public:
    /** Stores the target, copies its controllable id and attaches. */
    ControlAssignment (VnControllable* controllable, int parameterId);

    /** Detaches from the controllable. */
    ~ControlAssignment();

    /** Copies the controllable id and adds this assignment to the controllable's list. */
    void attach();

    /** Takes this assignment out of the controllable's list. */
    void detach();

    VnControllable* getControllable() const noexcept          { return controllable; }
    const juce::String& getControllableId() const noexcept    { return controllableId; }
    int getParameterId() const noexcept                       { return parameterId; }
    ControllerTransformOptions& getTransform() noexcept       { return transform; }
    const ControllerTransformOptions& getTransform() const noexcept   { return transform; }

    /** Feedback from the controllable's drain: ignored for another parameter id, and while the
        transform's select mode is on and the controllable is not selected; otherwise recorded.
    */
    void sendFeedback (int parameterId, float value, VnControl* source, const juce::String& text);

    /** What sendFeedback last let through, and how many times it did. */
    int getNumFeedbackReceived() const noexcept          { return numFeedbackReceived; }
    float getLastFeedbackValue() const noexcept          { return lastFeedbackValue; }
    VnControl* getLastFeedbackSource() const noexcept    { return lastFeedbackSource; }
    const juce::String& getLastFeedbackText() const noexcept   { return lastFeedbackText; }

private:
    VnControllable* const controllable;
    juce::String controllableId;
    ControllerTransformOptions transform;
    const int parameterId;

    int numFeedbackReceived = 0;
    float lastFeedbackValue = 0.0f;
    VnControl* lastFeedbackSource = nullptr;
    juce::String lastFeedbackText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlAssignment)
};
