#include "ControlAssignment.h"

#include "VnControllable.h"

ControlAssignment::ControlAssignment (VnControllable* target, int parameter)
    : controllable (target),
      parameterId (parameter)
{
    jassert (controllable != nullptr);
    attach();
}

ControlAssignment::~ControlAssignment()
{
    detach();
}

void ControlAssignment::attach()
{
    if (controllable == nullptr)
        return;

    controllableId = controllable->getControllableId();
    controllable->addAssignment (this);
}

void ControlAssignment::detach()
{
    if (controllable != nullptr)
        controllable->removeAssignment (this);
}

void ControlAssignment::sendFeedback (int feedbackParameterId, float value, VnControl* source, const juce::String& text)
{
    if (feedbackParameterId != parameterId)
        return;

    if (transform.getSelectMode() && (controllable == nullptr || ! controllable->isSelected()))
        return;

    ++numFeedbackReceived;
    lastFeedbackValue = value;
    lastFeedbackSource = source;
    lastFeedbackText = text;
}
