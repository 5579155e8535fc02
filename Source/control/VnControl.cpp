/*
 * Carries values between a device's front end and the listeners of one control. Input enters
 * through setValue, is transformed once, and goes to the listeners and then to the controller.
 * Feedback comes back through sendFeedback; for controls with noFeedbackOnInput,
 * startFeedbackHold, holdFeedbackValue and tickFeedbackHold work together to delay it around user
 * input. The free functions at the top make ids and convert them to and from their stored form,
 * which writeState and readState use.
 */
#include "VnControl.h"

#include "ControllerIds.h"
#include "VnController.h"
#include "storage/StoredNumber.h"

//==============================================================================
int makeControllerId (int randomPart, juce::uint32 milliseconds) noexcept
{
    // Added as unsigned, so an overflow wraps instead of being undefined. For example, 299999 +
    // 2147483647 gives 2147783646, which is above the int range and is halved to 1073891823.
    auto sum = (juce::uint32) randomPart + milliseconds;

    if (sum > 2147483647u)
        sum >>= 1;

    return (int) sum;
}

int newControllerId()
{
    return makeControllerId (juce::Random::getSystemRandom().nextInt (300000), juce::Time::getMillisecondCounter());
}

juce::int64 storedControllerId (juce::uint32 id) noexcept
{
    // Widening from unsigned keeps the stored number positive: an int id of -1, cast by the
    // caller, is stored as 4294967295.
    return (juce::int64) id;
}

juce::uint32 readStoredControllerId (const juce::var& stored, juce::uint32 defaultId)
{
    // Only a void value counts as missing, which is what a ValueTree returns for an absent
    // property.
    if (stored.isVoid())
        return defaultId;

    return (juce::uint32) StoredNumber::readId32 (stored, (int) defaultId);
}

//==============================================================================
VnControl::VnControl (VnController* owner)
    : controller (owner),
      id (newControllerId())
{
}

VnControl::~VnControl()
{
    // Makes weak references read null before the members are destroyed; setValue relies on this to
    // notice a deletion.
    masterReference.clear();
}

//==============================================================================
void VnControl::sendFeedback (float value)
{
    listeners.call ([value] (ControlListener& l) { l.controlFeedback (value); });
}

void VnControl::showText (const juce::String&)
{
}

void VnControl::writeState (juce::ValueTree& node) const
{
    node.setProperty (ControllerIds::name, name, nullptr);
    node.setProperty (ControllerIds::id, storedControllerId ((juce::uint32) id), nullptr);
    node.setProperty (ControllerIds::controlStyle, controlStyle, nullptr);
    node.setProperty (ControllerIds::tag, tag, nullptr);
    node.setProperty (ControllerIds::noFeedbackOnInput, noFeedbackOnInput, nullptr);

    juce::ValueTree transformNode (ControllerIds::controlTransform);
    transform.writeState (transformNode);
    // Appends without looking for an existing child, so the node should be fresh: readState takes
    // the first child of this type.
    node.appendChild (transformNode, nullptr);
}

void VnControl::readState (const juce::ValueTree& node)
{
    // The members are set directly, so loading sends no change message.
    name = node.getProperty (ControllerIds::name, name).toString();
    id = (int) readStoredControllerId (node.getProperty (ControllerIds::id), (juce::uint32) id);
    controlStyle = node.getProperty (ControllerIds::controlStyle, controlStyle);
    tag = node.getProperty (ControllerIds::tag, juce::String()).toString();
    noFeedbackOnInput = node.getProperty (ControllerIds::noFeedbackOnInput, false);

    const auto transformNode = node.getChildWithName (ControllerIds::controlTransform);

    if (transformNode.isValid())
        transform.readState (transformNode);
}

//==============================================================================
void VnControl::setValue (float value)
{
    const auto transformed = transform.transformInput (value);

    // A listener may delete this control (a view removing it): nothing after that touches it.
    const juce::WeakReference<VnControl> self (this);
    listeners.call ([this, transformed] (ControlListener& l) { l.controlValueChanged (transformed, this); });

    if (self.get() == nullptr)
        return;

    if (controller != nullptr)
        controller->controlMoved (this);

    // controlMoved may have led to a deletion too, so the reference is checked again before the
    // transform, a member, is touched.
    if (self.get() != nullptr)
        transform.setEchoToSource (true);
}

void VnControl::addControlListener (ControlListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);

    sendChangeMessage();
}

void VnControl::removeControlListener (ControlListener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);

    sendChangeMessage();
}

juce::String VnControl::getDisplayText()
{
    // Walks the listener array directly, so a listener must not add or remove listeners from its
    // getDisplayText.
    for (auto* listener : listeners.getListeners())
    {
        const auto text = listener->getDisplayText();

        if (text.isNotEmpty())
            return text;
    }

    return {};
}

void VnControl::resendFeedback()
{
    listeners.call ([] (ControlListener& l) { l.resendFeedback(); });
}

void VnControl::sendText (const juce::String& text)
{
    if (controller != nullptr)
        controller->sendFeedbackText (this, text);
}

//==============================================================================
void VnControl::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

void VnControl::setControlStyle (int newStyle)
{
    controlStyle = newStyle;

    // Leaving the fader style does not undo this: the curve and toggle settings stay until changed
    // themselves.
    if (newStyle == fader)
    {
        transform.setExpCurve (true);
        transform.setToggle (false);
    }

    sendChangeMessage();
}

void VnControl::toggleLearning()
{
    learning = ! learning;
    sendChangeMessage();
}

//==============================================================================
void VnControl::startFeedbackHold() noexcept
{
    // Each further input starts the count again, so the hold lasts as long as the user keeps
    // moving the control.
    if (noFeedbackOnInput)
        holdCounter = feedbackHoldTicks;
}

bool VnControl::holdFeedbackValue (float value) noexcept
{
    if (! noFeedbackOnInput || holdCounter < 2)
        return false;

    // A later value replaces an earlier one: 0.2 followed by 0.7 during the hold leaves only 0.7
    // to send.
    pendingFeedbackValue = value;
    hasPendingFeedback = true;
    return true;
}

void VnControl::tickFeedbackHold()
{
    if (! noFeedbackOnInput || holdCounter == 0)
        return;

    // From 5, four ticks bring the counter down to 1, and the fifth passes this test and ends the
    // hold.
    if (holdCounter > 1)
    {
        --holdCounter;
        return;
    }

    holdCounter = 0;

    // Only a value that arrived during the hold is sent: an older one would move the device
    // back to where it was before the user's input.
    if (hasPendingFeedback)
    {
        // Cleared before the send, so that a value held anew from within sendFeedback is not lost.
        hasPendingFeedback = false;
        sendFeedback (pendingFeedbackValue);
    }
}
