// Controls: the input path through the control's transform to its listeners, the display text,
// the style, the stored form and the feedback hold of front ends with motor faders.
#include <gtest/gtest.h>

#include "control/ControllerTestRig.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"

using namespace velunor::test;

namespace
{
    /** Records the values a control hands on, and may remove itself or another listener. */
    struct RecordingControlListener final : public ControlListener
    {
        // The default empty text stands for a listener with nothing to show, which the display
        // text has to pass over.
        explicit RecordingControlListener (juce::String textToShow = {}) : text (std::move (textToShow)) {}

        void controlValueChanged (float value, VnControl* control) override
        {
            // Recorded before the callback runs, so the value is kept even when the callback takes
            // this listener off the control.
            values.push_back (value);
            sources.push_back (control);

            if (onValue != nullptr)
                onValue();
        }

        void controlFeedback (float value) override   { feedback.push_back (value); }
        juce::String getDisplayText() override        { return text; }

        juce::String text;
        std::vector<float> values, feedback;
        std::vector<VnControl*> sources;
        std::function<void()> onValue;
    };
}

TEST (VnControl, InputGoesThroughTheOwnTransformToEveryListenerLastFirst)
{
    TestController controller (nullptr);
    // The cast gives access to what the rig's control records; the controller hands out the base
    // type.
    auto& control = static_cast<TestControl&> (*controller.createControl (VnControl::knob));
    control.getTransform().setReverse (true);

    std::vector<int> order;
    RecordingControlListener first, second;
    first.onValue = [&] { order.push_back (1); };
    second.onValue = [&] { order.push_back (2); };
    control.addControlListener (&first);
    control.addControlListener (&second);
    control.addControlListener (&second);   // once only
    control.addControlListener (nullptr);

    EXPECT_FALSE (control.getTransform().getEchoToSource());
    control.setValue (0.3f);

    // The listener added last is called first. Had the second addition of the same listener
    // counted, the order would read 2, 2, 1.
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    ASSERT_EQ (first.values.size(), 1u);
    // Reverse gives 1 - 0.3 = 0.7, and the listener sees the result and not the raw input.
    EXPECT_FLOAT_EQ (first.values[0], 0.7f);
    EXPECT_EQ (first.sources[0], &control);
    EXPECT_TRUE (control.getTransform().getEchoToSource()) << "every input lets feedback return to the control";

    // A listener that removes itself and the other during the walk: neither is called twice,
    // the removed one not at all.
    order.clear();
    // The second listener is called first, so the other one is still waiting for its turn when it
    // is removed.
    second.onValue = [&] { order.push_back (2); control.removeControlListener (&second); control.removeControlListener (&first); };
    control.setValue (0.5f);
    EXPECT_EQ (order, (std::vector<int> { 2 }));
    EXPECT_FALSE (control.hasControlListeners());
}

TEST (VnControl, ListenerChangesBroadcastAndFeedbackReachesListeners)
{
    TestController controller (nullptr);
    auto& control = static_cast<TestControl&> (*controller.createControl (VnControl::button));
    // Changes are counted from here on. A change broadcaster delivers asynchronously, so the count
    // stays at 0 until the pending message is dispatched.
    ChangeCounter changes (control);
    RecordingControlListener listener;

    control.addControlListener (&listener);
    control.addControlListener (&listener);
    control.removeControlListener (&listener);
    control.removeControlListener (&listener);
    control.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1) << "every call sends a change message; they coalesce";

    control.addControlListener (&listener);
    control.sendFeedback (0.25f);
    // Feedback takes the opposite way to input and arrives at 0.25 as sent, both at the listener
    // and in the control's own record.
    EXPECT_EQ (listener.feedback, (std::vector<float> { 0.25f }));
    EXPECT_EQ (control.feedback, (std::vector<float> { 0.25f }));
    // The listener is declared after the controller and is destroyed before it, so it is taken off
    // the control while both exist.
    control.removeControlListener (&listener);
}

TEST (VnControl, DisplayTextIsTheFirstNonEmptyListenerTextInOrderOfAdding)
{
    TestController controller (nullptr);
    auto& control = *controller.createControl (VnControl::knob);
    // The listener without a text is added first on purpose: taking simply the first listener's
    // text would give an empty display.
    RecordingControlListener row, gain ("Output Gain"), mute ("Audio Mute");

    EXPECT_EQ (control.getDisplayText(), "");
    control.addControlListener (&row);
    control.addControlListener (&gain);
    control.addControlListener (&mute);
    // This search runs in the order of adding, unlike the input walk, so "Output Gain" wins over
    // the mute added after it.
    EXPECT_EQ (control.getDisplayText(), "Output Gain");

    control.removeControlListener (&row);
    control.removeControlListener (&gain);
    control.removeControlListener (&mute);
}

TEST (VnControl, AFaderGetsASquaredResponseButAStoredStyleIsTakenAsItIs)
{
    TestController controller (nullptr);
    auto& fader = *controller.createControl (VnControl::fader);
    EXPECT_TRUE (fader.getTransform().isExpCurve());
    EXPECT_EQ (fader.getControlStyle(), VnControl::fader);

    RecordingControlListener listener;
    fader.addControlListener (&listener);
    fader.setValue (0.5f);
    // The squared response gives 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ (listener.values.back(), 0.25f);
    fader.removeControlListener (&listener);

    juce::ValueTree stored ("HardwareControl");
    // The node holds a style and no transform. Reading it turns a button into a fader without
    // switching the squared response on, so a fader stored with a linear response comes back
    // linear.
    stored.setProperty ("ControlStyle", VnControl::fader, nullptr);

    auto& loaded = *controller.createControl (VnControl::button);
    loaded.readState (stored);
    EXPECT_EQ (loaded.getControlStyle(), VnControl::fader);
    EXPECT_FALSE (loaded.getTransform().isExpCurve()) << "the stored transform is kept unchanged";
}

TEST (VnControl, StoredFormRoundTripsInOrder)
{
    TestController controller (nullptr);
    auto& control = *controller.createControl (VnControl::knob);
    control.setName ("Encoder 3");
    control.setTag ("Encoder");
    control.setId (-5);   // an id above 2^31 as an unsigned value
    control.setNoFeedbackOnInput (true);
    // The values set here differ from what a fresh control has, as otherwise the copy could match
    // without having read them.
    control.getTransform().setRelativeInputMode (2);
    control.getTransform().setMaxInputValue (0.8f);

    juce::ValueTree node ("HardwareControl");
    control.writeState (node);

    const char* expectedOrder[] = { "Name", "id", "ControlStyle", "tag", "noFeedbackOnInput" };
    // The count and the order of the properties are part of the stored form, so a property added
    // to writeState() has to be added to the expected list as well.
    ASSERT_EQ (node.getNumProperties(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), expectedOrder[i]);

    EXPECT_TRUE (node["id"].isInt64());
    // The id is written as an unsigned 32-bit value in a 64-bit integer: -5 becomes 2^32 - 5 =
    // 4294967291. Reading it back has to return the same bits as a signed -5.
    EXPECT_EQ ((juce::int64) node["id"], (juce::int64) 0xfffffffbu);
    ASSERT_EQ (node.getNumChildren(), 1);
    EXPECT_TRUE (node.getChild (0).hasType ("ControlTransform"));

    // Created with another style, so the knob found afterwards can only come from the stored node.
    auto& copy = *controller.createControl (VnControl::button);
    copy.readState (node);
    EXPECT_EQ (copy.getName(), "Encoder 3");
    EXPECT_EQ (copy.getTag(), "Encoder");
    EXPECT_EQ (copy.getId(), -5);
    EXPECT_EQ (copy.getControlStyle(), VnControl::knob);
    EXPECT_TRUE (copy.getNoFeedbackOnInput());
    EXPECT_EQ (copy.getTransform().getRelativeInputMode(), 2);
    EXPECT_FLOAT_EQ (copy.getTransform().getMaxInputValue(), 0.8f);

    // Missing properties: name, id and style stay, tag and the hold switch go to their defaults.
    copy.readState (juce::ValueTree ("HardwareControl"));
    EXPECT_EQ (copy.getName(), "Encoder 3");
    EXPECT_EQ (copy.getId(), -5);
    EXPECT_EQ (copy.getTag(), "");
    EXPECT_FALSE (copy.getNoFeedbackOnInput());
}

TEST (VnControl, IdsAreNeverNegative)
{
    struct Case { int randomPart; juce::uint32 milliseconds; int expected; };

    // The parts are added as unsigned 32-bit values, and a sum too large for a positive int is
    // halved. 299999 + 1000 fits and stays 300999; 1 + 0x7fffffff is 0x80000000 and becomes
    // 0x40000000. In the last row the sum wraps round to a small number first, so nothing is left
    // to halve.
    const Case cases[] =
    {
        { 0,      0,           0 },
        { 299999, 1000,        300999 },
        { 1,      0x7fffffffu, 0x40000000 },   // 2^31 halved
        { 299999, 0xffffffffu, 299998 },       // wraps in 32 bits
    };

    for (auto& c : cases)
        EXPECT_EQ (makeControllerId (c.randomPart, c.milliseconds), c.expected) << c.randomPart << " + " << c.milliseconds;

    // The real source depends on a random part and the clock, so this is a sample; the fixed cases
    // above cover the edges.
    for (int i = 0; i < 100; ++i)
        EXPECT_GE (newControllerId(), 0);

    TestController controller (nullptr);
    EXPECT_NE (controller.createControl (0)->getId(), controller.createControl (0)->getId());
}

TEST (VnControl, FeedbackHoldSendsOnlyTheLatestValueOnTheFifthTick)
{
    TestController controller (nullptr);
    auto& control = static_cast<TestControl&> (*controller.createControl (VnControl::fader));

    // What a front end's sendFeedback does: hold the value back while the hold runs.
    std::vector<float> sent;
    const auto feedbackFromParameter = [&] (float value)
    {
        // holdFeedbackValue() returns true when it has kept the value for later. Only a false
        // return means that the front end may send at once.
        if (! control.holdFeedbackValue (value))
            sent.push_back (value);
    };

    // Started before the switch is on, so it must have no effect.
    control.startFeedbackHold();
    EXPECT_EQ (control.getFeedbackHoldCounter(), 0) << "only with noFeedbackOnInput";

    control.setNoFeedbackOnInput (true);
    control.startFeedbackHold();
    feedbackFromParameter (0.2f);
    feedbackFromParameter (0.3f);

    // Four ticks pass silently and the fifth one sends. The second value, 0.3, has replaced 0.2 by
    // then, so the device gets one message with the latest state.
    for (int tick = 1; tick <= 4; ++tick)
    {
        control.tickFeedbackHold();
        EXPECT_TRUE (control.feedback.empty()) << "tick " << tick;
    }

    control.tickFeedbackHold();
    EXPECT_EQ (control.feedback, (std::vector<float> { 0.3f }));
    // Nothing took the direct way during the hold; the value reached the control through the tick
    // alone.
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (control.getFeedbackHoldCounter(), 0);

    // A hold during which no feedback arrived sends nothing: the device keeps the user's value.
    control.clearRecords();
    control.startFeedbackHold();

    // Six ticks are one more than a hold lasts, so its end lies within the loop. The value 0.3 of
    // the previous hold must not be sent a second time.
    for (int tick = 0; tick < 6; ++tick)
        control.tickFeedbackHold();

    EXPECT_TRUE (control.feedback.empty());

    // Without a hold, feedback passes.
    feedbackFromParameter (0.9f);
    EXPECT_EQ (sent, (std::vector<float> { 0.9f }));
}

TEST (VnControl, LearningAndNameChangesBroadcastAndTextGoesToTheController)
{
    TestController controller (nullptr);
    auto& control = static_cast<TestControl&> (*controller.createControl (VnControl::button));
    // Delivers what creating the control may have left pending before the counter is attached, so
    // that the counts below start from 0.
    control.dispatchPendingMessages();
    ChangeCounter changes (control);

    control.toggleLearning();
    EXPECT_TRUE (control.isLearning());
    control.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);

    control.setName ("Go");
    control.dispatchPendingMessages();
    // The counter adds up over the test: one change for learning, one for the name.
    EXPECT_EQ (changes.count, 2);

    control.sendText ("-6.0 dB");
    EXPECT_EQ (control.texts, juce::StringArray { "-6.0 dB" });
}
