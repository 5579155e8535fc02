/*
 * Ties one control to one parameter of a controllable and carries values both ways. Input arrives
 * in controlValueChanged, where relative encoder codes become absolute values, and goes on to the
 * target together with the assignment's transform. Feedback goes through sendFeedback to the
 * control, first the value, then the text. Either end may be gone, so both are checked at use; the
 * target's id is kept as a string, so matching and saving do not need the target itself.
 */
#include "ControlAssignment.h"

#include "ControllerIds.h"
#include "VnControl.h"
#include "VnControllable.h"
#include "VnController.h"


//==============================================================================
float computeRelativeEncoderValue (float input, float current, int mode)
{
    // Mode 0 is an absolute control: its position is the value.
    if (mode <= 0)
        return input;

    // The 7-bit code of a MIDI controller message; every division in single precision.
    const float code = input * 127.0f;
    const float step = 0.04f;

    // Steps stop at the ends of the range: from 0.98 a step up of 0.04 gives 1.
    const auto down = [current] (float amount) { return juce::jmax (0.0f, current - amount); };
    const auto up   = [current] (float amount) { return juce::jmin (1.0f, current + amount); };

    switch (mode)
    {
        // Code 1 raises the value by 1 / 7 * 0.04, about 0.006, and code 127 lowers it by the
        // same; 121 leaves it.
        case 1:
            if (code > 121.0f)  return down ((128.0f - code) / 7.0f * step);
            if (code < 121.0f)  return up (code / 7.0f * step);
            return current;

        // Centred on 64: from 0.5, code 69 goes up by 5 / 5 * 0.04 to 0.54, code 59 down to 0.46.
        case 2:
            if (code < 64.0f)   return down ((64.0f - code) / 5.0f * step);
            if (code > 64.0f)   return up ((code - 64.0f) / 5.0f * step);
            return current;

        // Code 1 raises and code 65 lowers by about 0.006; codes from 8 to 64 leave the value.
        case 3:
            if (code > 64.0f)   return down ((code - 64.0f) / 7.0f * step);
            if (code < 8.0f)    return up (code / 7.0f * step);
            return current;

        default:
            return current;
    }
}

float computeRelativeEncoderValue (float input, float current, const VnControl* control)
{
    return computeRelativeEncoderValue (input, current, control != nullptr ? control->getTransform().getRelativeInputMode() : 0);
}

//==============================================================================
ControlAssignment::ControlAssignment (juce::WeakReference<VnControl> controlToUse, VnControllable* target, int parameter)
    : control (controlToUse),
      controllable (target),
      parameterId (parameter)
{
    if (auto* c = control.get())
        transform.setParent (&c->getTransform());

    if (auto* t = controllable.get())
        controllableId = t->getControllableId();
}

ControlAssignment::~ControlAssignment()
{
    detach();
}

void ControlAssignment::attach()
{
    auto* target = controllable.get();
    auto* c = control.get();

    if (target == nullptr)
        return;

    controllableId = target->getControllableId();

    if (c == nullptr)
        return;

    c->addControlListener (this);
    target->addAssignment (this);
    attached = true;

    // The control and controllable are checked again: a controller or a controllable told of
    // the value may remove either.
    const juce::WeakReference<VnControl> stillControl (c);
    // The null source differs from the control, so the echo test in sendFeedback does not hold
    // this first value back.
    sendCurrentValue (nullptr);

    if (auto* assigned = stillControl.get())
        if (auto* controller = assigned->getController())
            controller->controlAssigned (assigned);
}

void ControlAssignment::detach()
{
    if (auto* c = control.get())
        c->removeControlListener (this);

    if (auto* target = controllable.get())
        target->removeAssignment (this);

    attached = false;
}

// detach must run while the old controllable is still set, or that one would not be told to drop
// this assignment. It also clears the attached flag, hence the copy. After a rebind to null the
// flag stays false, so a later rebind stores the new controllable without attaching.
void ControlAssignment::rebind (VnControllable* newControllable)
{
    const bool wasAttached = attached;
    detach();
    controllable = newControllable;

    if (wasAttached)
        attach();
}

//==============================================================================
bool ControlAssignment::matches (const VnControl* other, const juce::String& id, int parameter) const
{
    return isForControl (other) && matchesParameter (id, parameter);
}

bool ControlAssignment::matchesParameter (const juce::String& id, int parameter) const
{
    return parameterId == parameter && controllableId == id;
}

bool ControlAssignment::isForControllable (const juce::String& id) const
{
    return controllableId == id;
}

bool ControlAssignment::isForControl (const VnControl* other) const
{
    return control.get() == other;
}

VnControl* ControlAssignment::getControl() const
{
    return control.get();
}

VnControllable* ControlAssignment::getControllable() const
{
    return controllable.get();
}

//==============================================================================
bool ControlAssignment::isHeldBackBySelectMode() const
{
    // Select mode limits feedback and display text to a selected target; a target that is gone
    // counts as not selected.
    if (! transform.getSelectMode())
        return false;

    auto* target = controllable.get();
    return target == nullptr || ! target->isSelected();
}

void ControlAssignment::sendFeedback (int feedbackParameterId, float value, VnControl* source, const juce::String& text)
{
    if (feedbackParameterId != parameterId || isHeldBackBySelectMode())
        return;

    auto* c = control.get();

    if (c == nullptr)
        return;

    // The control that caused the change gets it back only when its transform asks for the echo.
    if (c == source && ! c->getTransform().getEchoToSource())
        return;

    // Sending may delete the control, so it is looked up again before the text follows.
    const juce::WeakReference<VnControl> self (c);
    c->sendFeedback (transform.transformFeedback (value));

    if (auto* stillThere = self.get())
        stillThere->sendText (text);
}

void ControlAssignment::sendCurrentValue (VnControl* source)
{
    auto* target = controllable.get();

    if (target == nullptr)
        return;

    // Both are read before anything is sent, because sending may remove the target.
    const auto text = target->getParameterText (parameterId);
    const auto value = target->getParameterValue (parameterId);
    sendFeedback (parameterId, value, source, text);
}

void ControlAssignment::clearControlText()
{
    if (isHeldBackBySelectMode())
        return;

    if (auto* c = control.get())
        c->showText ({});
}

//==============================================================================
void ControlAssignment::controlValueChanged (float value, VnControl* source)
{
    auto* target = controllable.get();

    if (target == nullptr)
        return;

    if (auto* c = control.get())
    {
        // A relative encoder sends a movement, not a position, so the parameter's present value is
        // the base for the step.
        const auto mode = c->getTransform().getRelativeInputMode();

        if (mode > 0)
            value = computeRelativeEncoderValue (value, target->getParameterValue (parameterId), mode);
    }

    // The source travels with the value, so that feedback caused by it can be recognised in
    // sendFeedback.
    target->setParameterValue (parameterId, value, &transform, source);
}

juce::String ControlAssignment::getDisplayText()
{
    if (isHeldBackBySelectMode())
        return {};

    auto* target = controllable.get();
    return target != nullptr ? target->getParameterName (parameterId) : juce::String();
}

//==============================================================================
void ControlAssignment::writeState (juce::ValueTree& node) const
{
    auto* c = control.get();

    if (c == nullptr)
        return;

    auto* controller = c->getController();

    // readState takes neither of these two ids back: the control is fixed by the constructor.
    node.setProperty (ControllerIds::parentControllerId, storedControllerId ((juce::uint32) (controller != nullptr ? controller->getId() : 0)), nullptr);
    node.setProperty (ControllerIds::controllerId, storedControllerId ((juce::uint32) c->getId()), nullptr);
    node.setProperty (ControllerIds::controllableId, controllableId, nullptr);
    node.setProperty (ControllerIds::parameterId, parameterId, nullptr);
    node.setProperty (ControllerIds::selectMode, transform.getSelectMode(), nullptr);

    juce::ValueTree transformNode (ControllerIds::transform);
    transform.writeState (transformNode);
    node.appendChild (transformNode, nullptr);
}

void ControlAssignment::readState (const juce::ValueTree& node)
{
    // A missing property keeps the present value. Only the id changes here; the controllable
    // itself stays until rebind.
    controllableId = node.getProperty (ControllerIds::controllableId, controllableId).toString();
    parameterId = node.getProperty (ControllerIds::parameterId, parameterId);
    readTransform (node);
}

void ControlAssignment::readTransform (const juce::ValueTree& node)
{
    transform.readState (node.getChildWithName (ControllerIds::transform));
}
