/*
 * Sends the label's mouse callbacks on to a component above it, which is looked up again for each
 * event, so a change of parent needs no extra step.
 */
#include "app/widgets/PassMouseLabel.h"

PassMouseLabel::PassMouseLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
}

PassMouseLabel::~PassMouseLabel() = default;

juce::Component* PassMouseLabel::getReceiver() const
{
    auto* parent = getParentComponent();
    // Without a parent the result is null and the callers drop the event.
    if (parentOnly || parent == nullptr)
        return parent;

    return parent->getParentComponent();
}

void PassMouseLabel::mouseMove (const juce::MouseEvent& e)
{
    // Positions must be in the receiver's coordinates: with the parent receiving, (2, 3) on a
    // label at (10, 5) becomes (12, 8).
    if (auto* r = getReceiver())
        r->mouseMove (e.getEventRelativeTo (r));
}

void PassMouseLabel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* r = getReceiver())
        r->mouseDown (e.getEventRelativeTo (r));
}

void PassMouseLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* r = getReceiver())
        r->mouseDrag (e.getEventRelativeTo (r));
}

void PassMouseLabel::mouseUp (const juce::MouseEvent& e)
{
    if (auto* r = getReceiver())
        r->mouseUp (e.getEventRelativeTo (r));
}
