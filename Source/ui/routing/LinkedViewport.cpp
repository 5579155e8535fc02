/*
 * Passes scrolling on as change messages: a viewport broadcasts when its visible area changes, and
 * a listening viewport takes x, y or both from the sender.
 */
#include "ui/routing/LinkedViewport.h"

LinkedViewport::~LinkedViewport()
{
    removeAllChangeListeners();
}

void LinkedViewport::addLinkedViewport (LinkedViewport& other)
{
    addChangeListener (&other);
}

void LinkedViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    sendChangeMessage();
}

void LinkedViewport::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* viewport = dynamic_cast<juce::Viewport*> (source);

    if (viewport == nullptr)
        return;

    // Starting from the current position keeps an axis still when the sender is not its partner.
    auto position = getViewPosition();

    if (viewport == horizontalPartner)
        position.x = viewport->getViewPositionX();

    if (viewport == verticalPartner)
        position.y = viewport->getViewPositionY();

    if (position != getViewPosition())
        setViewPosition (position);
}
