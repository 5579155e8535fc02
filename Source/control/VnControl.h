#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "ControlListener.h"
#include "ControllerTransformOptions.h"

class VnController;

/** One control of a controller: a fader, knob, button or encoder of a device, or one OSC address.

    A front end (MIDI, OSC, Mackie Control, companion surface) hands it normalised input values
    through setValue; the control passes them through its own transform and tells its listeners
    (the control assignments and the controllers window). In the other direction it receives
    feedback values and texts, which front ends send on to the device.

    It is a change broadcaster for the views: adding or removing a listener, a new name or style
    and a change of the learning flag send a change message.

    A control is owned by its controller; assignments and views hold juce::WeakReference to it.
    Message thread only.
*/
class VnControl : public juce::ChangeBroadcaster
{
public:
    enum Style
    {
        knob = 0,
        fader = 1,
        button = 2
    };

    /** Feedback is held back for this many ticks of tickFeedbackHold after an input on a control
        with noFeedbackOnInput (see holdFeedbackValue). */
    static constexpr int feedbackHoldTicks = 5;

    /** A default transform, no listeners, empty name and tag, learning off and a fresh id. */
    explicit VnControl (VnController* owner);
    ~VnControl() override;

    //==============================================================================
    /** Calls controlFeedback on every listener, last listener first. Front ends override it, call
        the base, and send the value to the device through their controller. */
    virtual void sendFeedback (float value);

    /** A display text for the control. Does nothing in the base. */
    virtual void showText (const juce::String& text);

    /** Writes "Name", "id", "ControlStyle", "tag" and "noFeedbackOnInput" into the node, and
        appends a "ControlTransform" child with the transform. */
    virtual void writeState (juce::ValueTree& node) const;

    /** Reads what writeState writes: "Name", "id" and "ControlStyle" with the current values as
        defaults, "tag" empty and "noFeedbackOnInput" false when missing, and the transform when
        the child is there. The style is stored as read, without the effects of setControlStyle. */
    virtual void readState (const juce::ValueTree& node);

    //==============================================================================
    /** The input path: the value goes through the own transform to every listener (last first,
        listeners removed during the walk are skipped), the controller is told that the control
        moved (quick assign), and the own transform's echoToSource is set. */
    void setValue (float value);

    /** Null and duplicates are ignored; both always send a change message. */
    void addControlListener (ControlListener* listener);
    void removeControlListener (ControlListener* listener);
    bool hasControlListeners() const noexcept   { return ! listeners.isEmpty(); }

    /** The first non-empty display text of the listeners, in the order they were added. */
    juce::String getDisplayText();

    /** Hands a text to the controller (VnController::sendFeedbackText). */
    void sendText (const juce::String& text);

    /** Asks every listener to send what it stands for again (ControlListener::resendFeedback),
        last listener first: the device behind the control was reset. */
    void resendFeedback();

    //==============================================================================
    const juce::String& getName() const noexcept   { return name; }
    void setName (const juce::String& newName);

    /** Stores the style; a fader also gets the squared response (expCurve on, toggle off).
        Sends a change message. */
    int getControlStyle() const noexcept           { return controlStyle; }
    void setControlStyle (int newStyle);

    const juce::String& getTag() const noexcept    { return tag; }
    void setTag (const juce::String& newTag)       { tag = newTag; }

    int getId() const noexcept                     { return id; }
    void setId (int newId) noexcept                { id = newId; }

    bool getNoFeedbackOnInput() const noexcept     { return noFeedbackOnInput; }
    void setNoFeedbackOnInput (bool shouldHold) noexcept   { noFeedbackOnInput = shouldHold; }

    /** While learning, the front end assigns the next incoming message or address to this
        control. toggleLearning sends a change message. */
    bool isLearning() const noexcept               { return learning; }
    void toggleLearning();

    ControllerTransformOptions& getTransform() noexcept               { return transform; }
    const ControllerTransformOptions& getTransform() const noexcept   { return transform; }
    VnController* getController() const noexcept                      { return controller; }

    //==============================================================================
    // Feedback hold, for front ends whose devices fight the user's hand (motor faders): after an
    // input, feedback is held back and only the latest value is sent once the hold ends.

    /** Called by the front end on every input: with noFeedbackOnInput set, holds feedback for the
        next feedbackHoldTicks ticks. */
    void startFeedbackHold() noexcept;

    /** Called by the front end's sendFeedback: true when the value must not reach the device now
        (the hold runs: noFeedbackOnInput is set and two or more ticks are left); the value is then
        kept and sent when the hold ends. */
    bool holdFeedbackValue (float value) noexcept;

    /** Every 50 ms from the front end's timer: counts the hold down; on its last tick the value
        kept during the hold, if any, is sent once (sendFeedback). */
    void tickFeedbackHold();

    int getFeedbackHoldCounter() const noexcept    { return holdCounter; }

private:
    ControllerTransformOptions transform;
    VnController* const controller;
    juce::ListenerList<ControlListener> listeners;
    int controlStyle = knob;
    juce::String name;
    bool learning = false;
    juce::String tag;
    int id = 0;
    bool noFeedbackOnInput = false;
    int holdCounter = 0;
    float pendingFeedbackValue = 0.0f;
    bool hasPendingFeedback = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VnControl)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VnControl)
};

//==============================================================================
/** The id rule of controllers and controls: randomPart + milliseconds in 32 bits; a sum above
    2147483647 is halved, so the id is never negative. */
int makeControllerId (int randomPart, juce::uint32 milliseconds) noexcept;

/** A fresh controller or control id: a random number below 300000 and the millisecond counter. */
int newControllerId();

/** Controller, control and map ids are stored as 64-bit integers holding the unsigned 32-bit value
    and read back as the low 32 bits; a missing value gives the default. */
juce::int64 storedControllerId (juce::uint32 id) noexcept;
juce::uint32 readStoredControllerId (const juce::var& stored, juce::uint32 defaultId);
