// Control assignments: the value path from a control to a processor's parameter (relative
// encoder codes included), feedback from the parameter to the control filtered by select mode
// and the echo rule, a control that disappears, and the stored "Assignment" node.
#include <gtest/gtest.h>

#include "control/ControllerTestRig.h"
#include "model/TestProcessor.h"
#include "rig/MessagePump.h"

using namespace velunor::test;
using P = VnProcessorBase;

namespace
{
    /** A processor named "Strings" with an assigned knob of a test controller; the assignment is
        attached and the records of attaching are cleared. */
    struct AssignmentFixture
    {
        explicit AssignmentFixture (int parameterId, int style = VnControl::knob)
            : control (static_cast<TestControl&> (*controller.createControl (style)))
        {
            processor.setProcessorId (5);
            processor.setName ("Strings", false);
            assignment = std::make_unique<ControlAssignment> (&control, &processor, parameterId);
            assignment->attach();
            control.clearRecords();
            controller.assigned.clear();
        }

        TestProcessor processor;
        TestController controller { nullptr };
        TestControl& control;
        std::unique_ptr<ControlAssignment> assignment;
    };
}

TEST (ControlAssignment, RelativeEncoderCodesFromTheTable)
{
    struct Case { int mode; float current; int code; float expected; };

    const Case cases[] =
    {
        { 1, 0.5f,   7,   0.54f },
        { 1, 0.5f,   1,   0.5057143f },
        { 1, 0.5f,   121, 0.5f },
        { 1, 0.5f,   127, 0.4942857f },
        { 1, 0.5f,   122, 0.4657143f },
        { 1, 0.99f,  120, 1.0f },        // clamped going up
        { 1, 0.01f,  122, 0.0f },        // clamped going down
        { 2, 0.5f,   69,  0.54f },
        { 2, 0.5f,   59,  0.46f },
        { 2, 0.5f,   64,  0.5f },
        { 3, 0.5f,   71,  0.46f },
        { 3, 0.5f,   7,   0.54f },
        { 3, 0.5f,   30,  0.5f },
        { 3, 0.5f,   8,   0.5f },
        { 3, 0.5f,   64,  0.5f },
        { 4, 0.5f,   7,   0.5f },        // an unknown mode changes nothing
    };

    for (auto& c : cases)
        EXPECT_NEAR (computeRelativeEncoderValue ((float) c.code / 127.0f, c.current, c.mode), c.expected, 1.0e-5f)
            << "mode " << c.mode << " from " << c.current << " code " << c.code;

    // Mode 0 passes the value on; without a control there is no mode.
    EXPECT_FLOAT_EQ (computeRelativeEncoderValue (0.3f, 0.9f, 0), 0.3f);
    EXPECT_FLOAT_EQ (computeRelativeEncoderValue (0.3f, 0.9f, (const VnControl*) nullptr), 0.3f);

    // The codes are exact integers after the round trip through the normalised value.
    for (int code = 0; code < 128; ++code)
        EXPECT_EQ ((float) code / 127.0f * 127.0f, (float) code) << code;
}

TEST (ControlAssignment, AControlDrivesTheProcessorsParameter)
{
    // Absolute: a knob on the output gain (normalised = gain / 4).
    {
        AssignmentFixture f (P::outputGainId);
        f.control.setValue (0.5f);
        EXPECT_FLOAT_EQ (f.processor.getOutputGain(), 2.0f);
    }

    // An encoder in mode 1 steps the gain from its current value, and the controls's own mode
    // counts, not the assignment's.
    {
        AssignmentFixture f (P::outputGainId);
        f.processor.setOutputGain (2.0f, false);
        f.control.getTransform().setRelativeInputMode (1);
        f.assignment->getTransform().setRelativeInputMode (0);

        f.control.setValue (7.0f / 127.0f);
        EXPECT_NEAR (f.processor.getOutputGain(), 0.54f * 4.0f, 1.0e-5f);
        f.control.setValue (127.0f / 127.0f);
        EXPECT_NEAR (f.processor.getOutputGain(), (0.54f - 0.04f / 7.0f) * 4.0f, 1.0e-5f);
    }

    // A button on the audio mute: press mutes, release leaves it (a toggle flips on each press).
    {
        AssignmentFixture f (P::audioMuteId, VnControl::button);
        f.control.setValue (1.0f);
        EXPECT_TRUE (f.processor.isAudioMuted());
        f.control.setValue (0.0f);
        EXPECT_FALSE (f.processor.isAudioMuted()) << "a plain button follows the input";

        f.assignment->getTransform().setToggle (true);
        f.control.setValue (1.0f);
        f.control.setValue (0.0f);
        EXPECT_TRUE (f.processor.isAudioMuted());
        f.control.setValue (1.0f);
        EXPECT_FALSE (f.processor.isAudioMuted());
    }
}

TEST (ControlAssignment, AttachingSendsTheCurrentValueAndDetachingStopsTheValuePath)
{
    TestProcessor processor;
    processor.setOutputGain (1.0f, false);
    TestController controller (nullptr);
    auto& control = static_cast<TestControl&> (*controller.createControl (VnControl::knob));

    ControlAssignment assignment (&control, &processor, P::outputGainId);
    EXPECT_FALSE (assignment.isAttached());
    EXPECT_EQ (processor.getNumAssignments(), 0);
    EXPECT_FALSE (control.hasControlListeners());
    EXPECT_EQ (assignment.getTransform().getParent(), &control.getTransform());

    assignment.attach();
    EXPECT_TRUE (assignment.isAttached());
    EXPECT_EQ (processor.getNumAssignments(), 1);
    EXPECT_EQ (control.feedback, (std::vector<float> { 0.25f }));
    EXPECT_EQ (controller.assigned, (std::vector<VnControl*> { &control }));

    assignment.detach();
    EXPECT_EQ (processor.getNumAssignments(), 0);
    control.setValue (1.0f);
    EXPECT_FLOAT_EQ (processor.getOutputGain(), 1.0f);
}

TEST (ControlAssignment, FeedbackFollowsSelectModeAndTheEchoRule)
{
    AssignmentFixture f (P::outputGainId);

    // Another parameter's feedback is not this assignment's.
    f.assignment->sendFeedback (P::inputGainId, 0.5f, nullptr, "x");
    EXPECT_TRUE (f.control.feedback.empty());

    // Through the assignment's transform: reverse maps 0.25 onto 0.75.
    f.assignment->getTransform().setReverse (true);
    f.assignment->sendFeedback (P::outputGainId, 0.25f, nullptr, "-12 dB");
    EXPECT_EQ (f.control.feedback, (std::vector<float> { 0.75f }));
    EXPECT_EQ (f.control.texts, juce::StringArray { "-12 dB" });
    f.assignment->getTransform().setReverse (false);

    // The control as the source: only once it has sent input (which sets its echo flag).
    f.control.clearRecords();
    f.assignment->sendFeedback (P::outputGainId, 0.5f, &f.control, {});
    EXPECT_TRUE (f.control.feedback.empty());
    f.control.setValue (0.5f);
    f.assignment->sendFeedback (P::outputGainId, 0.5f, &f.control, {});
    EXPECT_EQ (f.control.feedback, (std::vector<float> { 0.5f }));

    // Select mode: nothing and no display text while the processor is not selected.
    f.control.clearRecords();
    f.assignment->getTransform().setSelectMode (true);
    f.assignment->sendFeedback (P::outputGainId, 0.5f, nullptr, {});
    f.assignment->sendCurrentValue (nullptr);
    f.assignment->clearControlText();
    EXPECT_TRUE (f.control.feedback.empty());
    EXPECT_TRUE (f.control.shownTexts.isEmpty());
    EXPECT_EQ (f.assignment->getDisplayText(), "");

    f.processor.setSelected (true);
    f.assignment->sendFeedback (P::outputGainId, 0.5f, nullptr, {});
    f.assignment->clearControlText();
    EXPECT_EQ (f.control.feedback, (std::vector<float> { 0.5f }));
    EXPECT_EQ (f.control.shownTexts, juce::StringArray { "" });
    EXPECT_EQ (f.assignment->getDisplayText(), "Strings Output");
}

TEST (ControlAssignment, AGoneControlSkipsEveryControlStep)
{
    TestProcessor processor;
    auto controller = std::make_unique<TestController> (nullptr);
    auto* control = controller->createControl (VnControl::knob);
    ControlAssignment assignment (control, &processor, P::outputGainId);

    controller.reset();
    EXPECT_EQ (assignment.getControl(), nullptr);
    EXPECT_TRUE (assignment.isForControl (nullptr)) << "a gone control matches a gone control";

    assignment.attach();
    EXPECT_FALSE (assignment.isAttached());
    EXPECT_EQ (processor.getNumAssignments(), 0);

    assignment.sendFeedback (P::outputGainId, 0.5f, nullptr, "text");
    assignment.clearControlText();

    juce::ValueTree node ("Assignment");
    assignment.writeState (node);
    EXPECT_EQ (node.getNumProperties(), 0);
    EXPECT_EQ (node.getNumChildren(), 0);

    // A control that is gone before the assignment is made gives no parent link.
    ControlAssignment late (nullptr, &processor, P::outputGainId);
    EXPECT_EQ (late.getTransform().getParent(), nullptr);
}

TEST (ControlAssignment, StoredNodeRoundTripsInOrder)
{
    AssignmentFixture f (P::outputGainId);
    f.control.setId (77);
    f.assignment->getTransform().setSelectMode (true);
    f.assignment->getTransform().setMinOutputValue (0.25f);

    juce::ValueTree node ("Assignment");
    f.assignment->writeState (node);

    const char* expectedOrder[] = { "ParentControllerId", "ControllerId", "ControllableId", "ParameterId", "selectMode" };
    ASSERT_EQ (node.getNumProperties(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), expectedOrder[i]);

    EXPECT_EQ ((juce::int64) node["ParentControllerId"], (juce::int64) f.controller.getId());
    EXPECT_TRUE (node["ParentControllerId"].isInt64());
    EXPECT_EQ ((juce::int64) node["ControllerId"], 77);
    EXPECT_EQ (node["ControllableId"].toString(), "Processor5");
    EXPECT_EQ ((int) node["ParameterId"], P::outputGainId);
    EXPECT_TRUE ((bool) node["selectMode"]);
    ASSERT_TRUE (node.getChildWithName ("Transform").isValid());

    ControlAssignment copy (&f.control, &f.processor, P::inputGainId);
    copy.readState (node);
    EXPECT_EQ (copy.getParameterId(), P::outputGainId);
    EXPECT_TRUE (copy.getTransform().getSelectMode());
    EXPECT_FLOAT_EQ (copy.getTransform().getMinOutputValue(), 0.25f);

    // readTransform takes only the transform.
    ControlAssignment transformOnly (&f.control, &f.processor, P::inputGainId);
    transformOnly.readTransform (node);
    EXPECT_EQ (transformOnly.getParameterId(), P::inputGainId);
    EXPECT_FLOAT_EQ (transformOnly.getTransform().getMinOutputValue(), 0.25f);
}
