#pragma once

#include <juce_core/juce_core.h>

class VnControl;

/** Told by a control (VnControl) when a new input value arrives and when feedback is sent to it.

    Listeners are control assignments and the control's row in the controllers window. A control
    calls its listeners from the most recently added to the first; a listener may remove itself
    during the call. Message thread only.
*/
class ControlListener
{
public:
    virtual ~ControlListener() = default;

    /** A new input value, already through the control's own transform. */
    virtual void controlValueChanged (float value, VnControl* control) = 0;

    /** A feedback value was sent to the control. Does nothing by default. */
    virtual void controlFeedback (float value);

    /** The text this listener wants the control to show (an assignment: its parameter's name). */
    virtual juce::String getDisplayText() = 0;

    /** Asked to send what it stands for to the control again (an assignment: its parameter's
        current value and text), for a device that has just been reset. Does nothing by default. */
    virtual void resendFeedback();
};

inline void ControlListener::controlFeedback (float) {}
inline void ControlListener::resendFeedback() {}
