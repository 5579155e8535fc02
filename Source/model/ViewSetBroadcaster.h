#pragma once

#include <juce_events/juce_events.h>

/** The view sets' changes as action messages: "ViewSetAdded", "ViewSetRemoved", "ViewSetsClear",
    "ViewSetRename" and "ViewSetRecalled", with the index of the current view set to go with the
    last. The plug-in window manager sends them; what follows them from below the views (an OSC
    controller) holds it by weak reference, as it may go first.

    Message thread only.
*/
class ViewSetBroadcaster : public juce::ActionBroadcaster
{
public:
    ~ViewSetBroadcaster() override = default;

    /** The index of the current view set; -1: none. */
    virtual int getCurrentViewSetIndex() const noexcept = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewSetBroadcaster)
};
