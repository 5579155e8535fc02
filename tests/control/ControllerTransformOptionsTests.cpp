/*
 * Checks the arithmetic and the storage of ControllerTransformOptions: control input to parameter
 * value, button state, and parameter value back to control position. Most tests are tables whose
 * rows hold a setup function, the inputs and the expected result, each run on a fresh object so
 * that no setting or remembered input leaks into the next row. Relative mode is the exception,
 * since there each step depends on the input before it. The remaining tests cover the limits of
 * the setters, the link to a parent whose settings are combined with the child's own, and reading
 * and writing a value tree.
 */
#include <gtest/gtest.h>

#include "control/ControllerTransformOptions.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
    using Configure = std::function<void (ControllerTransformOptions&)>;

    // Used where a result is calculated and may carry rounding errors. Values that are only stored
    // and returned are compared exactly.
    constexpr float transformTolerance = 1.0e-5f;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    // Rows that test the defaults need a function that can be called, because calling an empty
    // std::function throws.
    void noSetup (ControllerTransformOptions&) {}

    // Passes both bounds on as they are, without sorting them, so a row can also set up an empty
    // or an inverted range.
    void inputRange (ControllerTransformOptions& t, float low, float high)
    {
        t.setMinInputValue (low);
        t.setMaxInputValue (high);
    }

    // The two setters have different limits: the maximum may lie above 1, while the minimum is
    // clamped to 0..1.
    void outputRange (ControllerTransformOptions& t, float low, float high)
    {
        t.setMinOutputValue (low);
        t.setMaxOutputValue (high);
    }
}

TEST (ControllerTransformOptions, ApplyMapsReversesSquaresAndToggles)
{
    // "current" is the parameter's value before the input arrives. It matters to toggle, which
    // flips or keeps it. The other rows leave it at 0.
    struct Case { const char* what; Configure setup; float input; float current; float expected; };

    // The input range is stretched to 0..1 and the result is laid onto the output range: 0.5 in
    // 0.2..0.8 gives 0.3 / 0.6 = 0.5, and 0.5 onto 0.25..0.75 gives 0.25 + 0.5 * 0.5 = 0.5.
    // Reverse comes before the square: 0.3 becomes 0.7 and then 0.49, where the other order would
    // give 0.91. A zero-width input range gives the bottom of the output range. In the inverted
    // range 0.5 is below the minimum and above the maximum, and the top is expected.
    const Case cases[] =
    {
        { "default passes through",          noSetup, 0.3f, 0.0f, 0.3f },
        { "reverse",                         [] (auto& t) { t.setReverse (true); }, 0.3f, 0.0f, 0.7f },
        { "square curve",                    [] (auto& t) { t.setExpCurve (true); }, 0.3f, 0.0f, 0.09f },
        { "reverse then square",             [] (auto& t) { t.setReverse (true); t.setExpCurve (true); }, 0.3f, 0.0f, 0.49f },
        { "below the input range",           [] (auto& t) { inputRange (t, 0.2f, 0.8f); }, 0.1f, 0.0f, 0.0f },
        { "inside the input range",          [] (auto& t) { inputRange (t, 0.2f, 0.8f); }, 0.5f, 0.0f, 0.5f },
        { "above the input range",           [] (auto& t) { inputRange (t, 0.2f, 0.8f); }, 0.9f, 0.0f, 1.0f },
        { "output range bottom",             [] (auto& t) { outputRange (t, 0.25f, 0.75f); }, 0.0f, 0.0f, 0.25f },
        { "output range middle",             [] (auto& t) { outputRange (t, 0.25f, 0.75f); }, 0.5f, 0.0f, 0.5f },
        { "output range top",                [] (auto& t) { outputRange (t, 0.25f, 0.75f); }, 1.0f, 0.0f, 0.75f },
        { "output maximum above one",        [] (auto& t) { t.setMaxOutputValue (1.5f); }, 1.0f, 0.0f, 1.5f },
        { "toggle press switches on",        [] (auto& t) { t.setToggle (true); }, 1.0f, 0.0f, 1.0f },
        { "toggle press switches off",       [] (auto& t) { t.setToggle (true); }, 1.0f, 1.0f, 0.0f },
        { "toggle release keeps on",         [] (auto& t) { t.setToggle (true); }, 0.0f, 1.0f, 1.0f },
        { "toggle release keeps off",        [] (auto& t) { t.setToggle (true); }, 0.0f, 0.0f, 0.0f },
        { "toggle with reverse inverts",     [] (auto& t) { t.setToggle (true); t.setReverse (true); }, 0.0f, 0.0f, 0.0f },
        { "zero-width input range",          [] (auto& t) { inputRange (t, 0.5f, 0.5f); }, 0.7f, 0.0f, 0.0f },
        { "zero-width input, output range",  [] (auto& t) { inputRange (t, 0.5f, 0.5f); outputRange (t, 0.2f, 0.6f); }, 0.5f, 0.0f, 0.2f },
        { "zero-width output range",         [] (auto& t) { outputRange (t, 0.4f, 0.4f); }, 0.9f, 0.0f, 0.4f },
        { "zero-width input range at zero",  [] (auto& t) { inputRange (t, 0.0f, 0.0f); }, 0.0f, 0.0f, 0.0f },
        { "inverted input range",            [] (auto& t) { inputRange (t, 0.8f, 0.2f); }, 0.5f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A new object for each row, as the setups only switch things on and never back.
        ControllerTransformOptions transform;
        c.setup (transform);
        const auto result = transform.apply (c.input, c.current);
        EXPECT_NEAR (result, c.expected, transformTolerance) << c.what;
    }
}

TEST (ControllerTransformOptions, RelativeAddsTheChangeOfTheInput)
{
    // One object serves all steps, because the change is measured from the input it saw last.
    ControllerTransformOptions transform;
    transform.setRelative (true);

    // Expected is current plus input minus the previous input. The second step gives 0.7 + (0.3 -
    // 0.2) = 0.8, the third 0.8 + (0.1 - 0.3) = 0.6.
    struct Step { float input; float current; float expected; };
    const Step steps[] =
    {
        { 0.2f, 0.5f, 0.7f },    // the first step adds 0.2 - 0.0
        { 0.3f, 0.7f, 0.8f },
        { 0.1f, 0.8f, 0.6f },
        { 0.1f, 0.6f, 0.6f },    // no change of the input, no change of the value
        { 1.0f, 0.9f, 1.8f },    // not clamped: the target clamps
    };

    for (size_t i = 0; i < std::size (steps); ++i)
        EXPECT_NEAR (transform.apply (steps[i].input, steps[i].current), steps[i].expected, transformTolerance) << "step " << i;
}

TEST (ControllerTransformOptions, ButtonStateFollowsToggleMinimumAndReverse)
{
    // "state" is the button's state before the input. Toggle rows start from it, while the plain
    // button rows expect a result that does not depend on it.
    struct Case { const char* what; Configure setup; float input; bool state; bool expected; };

    // A toggle flips only when the input reaches the output maximum, so 0.99 does nothing by
    // default while 0.5 is enough once the maximum is 0.5. Reverse is applied after the flip: off
    // flips to on and is returned as off. Without toggle the button is on strictly above the input
    // minimum, so 0.5 at a minimum of 0.5 is still off.
    const Case cases[] =
    {
        { "toggle: maximum flips off to on",     [] (auto& t) { t.setToggle (true); }, 1.0f, false, true },
        { "toggle: maximum flips on to off",     [] (auto& t) { t.setToggle (true); }, 1.0f, true, false },
        { "toggle: zero keeps on",               [] (auto& t) { t.setToggle (true); }, 0.0f, true, true },
        { "toggle: near the maximum keeps off",  [] (auto& t) { t.setToggle (true); }, 0.99f, false, false },
        { "toggle: own output maximum counts",   [] (auto& t) { t.setToggle (true); t.setMaxOutputValue (0.5f); }, 0.5f, false, true },
        { "toggle and reverse: flip inverted",   [] (auto& t) { t.setToggle (true); t.setReverse (true); }, 1.0f, false, false },
        { "toggle and reverse: keep inverted",   [] (auto& t) { t.setToggle (true); t.setReverse (true); }, 0.0f, true, false },
        { "button: zero is off",                 noSetup, 0.0f, true, false },
        { "button: above zero is on",            noSetup, 0.01f, false, true },
        { "button: at the input minimum is off", [] (auto& t) { t.setMinInputValue (0.5f); }, 0.5f, true, false },
        { "button: above the input minimum",     [] (auto& t) { t.setMinInputValue (0.5f); }, 0.6f, false, true },
        { "button: reverse inverts",             [] (auto& t) { t.setReverse (true); }, 0.0f, false, true },
    };

    for (const auto& c : cases)
    {
        ControllerTransformOptions transform;
        c.setup (transform);
        EXPECT_EQ (transform.getButtonState (c.input, c.state), c.expected) << c.what;
    }
}

TEST (ControllerTransformOptions, FeedbackMapsBackOntoTheControl)
{
    struct Case { const char* what; Configure setup; float value; float expected; };

    // The way back undoes apply: the value's place in the output range, limited to 0..1, is laid
    // onto the input range. So 0.5 in 0.2..0.8 gives 0.3 / 0.6 = 0.5, and 0.5 onto 0.2..0.6 gives
    // 0.2 + 0.5 * 0.4 = 0.4. The square root undoes the square curve. A zero-width output range
    // has no such place, and neither has a value that is not a number: both give the bottom of the
    // input range.
    const Case cases[] =
    {
        { "default passes through",        noSetup, 0.25f, 0.25f },
        { "square root for expCurve",      [] (auto& t) { t.setExpCurve (true); }, 0.25f, 0.5f },
        { "reverse",                       [] (auto& t) { t.setReverse (true); }, 0.25f, 0.75f },
        { "output range back to input",    [] (auto& t) { outputRange (t, 0.2f, 0.8f); }, 0.5f, 0.5f },
        { "below the output range",        [] (auto& t) { outputRange (t, 0.2f, 0.8f); }, 0.1f, 0.0f },
        { "above the output range",        [] (auto& t) { outputRange (t, 0.2f, 0.8f); }, 0.9f, 1.0f },
        { "onto the input range",          [] (auto& t) { inputRange (t, 0.2f, 0.6f); }, 0.5f, 0.4f },
        { "zero-width output range",       [] (auto& t) { outputRange (t, 0.4f, 0.4f); }, 0.4f, 0.0f },
        { "zero-width output, input range", [] (auto& t) { outputRange (t, 0.4f, 0.4f); inputRange (t, 0.3f, 0.9f); }, 0.7f, 0.3f },
        { "not a number",                  [] (auto& t) { inputRange (t, 0.3f, 0.9f); }, notANumber, 0.3f },
    };

    for (const auto& c : cases)
    {
        ControllerTransformOptions transform;
        c.setup (transform);
        // A result that is not a number fails here too, since no comparison with it holds.
        EXPECT_NEAR (transform.transformFeedback (c.value), c.expected, transformTolerance) << c.what;
    }
}

TEST (ControllerTransformOptions, ZeroWidthRangesNeverGiveNonFiniteValues)
{
    // Zero-width ranges invite a division by zero, here in the middle and at both ends of the
    // input and combined with the other options. The last setup has the largest finite float as
    // output maximum, where further scaling could overflow to infinity.
    const Configure setups[] =
    {
        [] (auto& t) { inputRange (t, 0.5f, 0.5f); },
        [] (auto& t) { inputRange (t, 0.0f, 0.0f); t.setExpCurve (true); },
        [] (auto& t) { inputRange (t, 1.0f, 1.0f); t.setReverse (true); t.setRelative (true); },
        [] (auto& t) { outputRange (t, 0.3f, 0.3f); },
        [] (auto& t) { outputRange (t, 0.0f, 0.0f); inputRange (t, 0.0f, 0.0f); t.setExpCurve (true); },
        [] (auto& t) { t.setMaxOutputValue (std::numeric_limits<float>::max()); t.setExpCurve (true); },
    };

    for (size_t s = 0; s < std::size (setups); ++s)
    {
        ControllerTransformOptions transform;
        setups[s] (transform);

        for (int i = 0; i <= 20; ++i)
        {
            // Computed from the integer, so the steps meet 0, 0.5 and 1 exactly, the very points
            // where the zero-width input ranges lie.
            const auto x = (float) i / 20.0f;
            EXPECT_TRUE (std::isfinite (transform.transformInput (x))) << "setup " << s << " input " << x;
            // The object is kept for the whole sweep, so in the relative setup each call also
            // works with the input remembered from the one before.
            EXPECT_TRUE (std::isfinite (transform.apply (x, 0.5f))) << "setup " << s << " input " << x;
            EXPECT_TRUE (std::isfinite (transform.transformFeedback (x))) << "setup " << s << " value " << x;
        }
    }
}

TEST (ControllerTransformOptions, SettersClampOrIgnoreInvalidValues)
{
    ControllerTransformOptions t;

    // The output maximum is the one bound that may exceed 1. The three others below are pulled
    // back into 0..1.
    t.setMaxOutputValue (1.5f);
    EXPECT_EQ (t.getMaxOutputValue(), 1.5f);
    t.setMaxInputValue (1.5f);
    EXPECT_EQ (t.getMaxInputValue(), 1.0f);
    t.setMinInputValue (-0.5f);
    EXPECT_EQ (t.getMinInputValue(), 0.0f);
    t.setMinOutputValue (2.0f);
    EXPECT_EQ (t.getMinOutputValue(), 1.0f);

    // Infinity is ignored like NaN rather than clamped: the input minimum would otherwise end at 1
    // instead of staying at 0.
    for (auto invalid : { notANumber, infinity, -infinity })
    {
        t.setMaxOutputValue (invalid);
        t.setMaxInputValue (invalid);
        t.setMinInputValue (invalid);
        t.setMinOutputValue (invalid);
    }

    // These are the values from before the loop, so none of the twelve calls had an effect.
    EXPECT_EQ (t.getMaxOutputValue(), 1.5f);
    EXPECT_EQ (t.getMaxInputValue(), 1.0f);
    EXPECT_EQ (t.getMinInputValue(), 0.0f);
    EXPECT_EQ (t.getMinOutputValue(), 1.0f);
}

TEST (ControllerTransformOptions, RelativeInputModeClearsTheFlags)
{
    // Switches on all four flags, so that the checks below see each of them either kept or
    // cleared.
    const auto flagged = [] (ControllerTransformOptions& t)
    {
        t.setReverse (true);
        t.setToggle (true);
        t.setRelative (true);
        t.setExpCurve (true);
    };

    ControllerTransformOptions absolute;
    flagged (absolute);
    // Mode 0 leaves the flags alone. Mode 2 below clears all four.
    absolute.setRelativeInputMode (0);
    EXPECT_TRUE (absolute.isReversed() && absolute.isToggle() && absolute.isRelative() && absolute.isExpCurve());

    ControllerTransformOptions encoder;
    flagged (encoder);
    encoder.setRelativeInputMode (2);
    EXPECT_EQ (encoder.getRelativeInputMode(), 2);
    EXPECT_FALSE (encoder.isReversed() || encoder.isToggle() || encoder.isRelative() || encoder.isExpCurve());
}

TEST (ControllerTransformOptions, ParentLinkCombinesFlagsAndRanges)
{
    // Held by pointer so that the test can destroy the parent while the child lives on.
    auto parent = std::make_unique<ControllerTransformOptions>();
    ControllerTransformOptions child;

    parent->setToggle (true);
    parent->setMinOutputValue (0.5f);
    parent->setMaxInputValue (0.8f);
    child.setMinOutputValue (0.2f);
    child.setParent (parent.get());

    EXPECT_EQ (child.getParent(), parent.get());
    EXPECT_TRUE (child.isToggle());
    EXPECT_FALSE (child.isReversed());
    // Only the child's own 0.2 comes back, although the parent's 0.5 takes part in the
    // calculation. Flags differ: isToggle above already includes the parent's.
    EXPECT_EQ (child.getMinOutputValue(), 0.2f);                       // getters give the own value
    EXPECT_EQ (child.apply (1.0f, 0.0f), 1.0f);                        // the parent's toggle acts
    EXPECT_EQ (child.apply (1.0f, 1.0f), 0.0f);
    // The narrower bound of the two wins on each side: (0.75 - 0.5) / 0.5 = 0.5, and half of
    // 0..0.8 is 0.4.
    EXPECT_NEAR (child.transformFeedback (0.75f), 0.4f, transformTolerance);    // output 0.5..1 onto input 0..0.8

    // The child is not told by hand: its link turns null when the parent is destroyed, and from
    // then on only its own settings count.
    parent.reset();

    EXPECT_EQ (child.getParent(), nullptr);
    EXPECT_FALSE (child.isToggle());
    // Now the child's own minimum applies: (0.6 - 0.2) / 0.8 = 0.5.
    EXPECT_NEAR (child.transformFeedback (0.6f), 0.5f, transformTolerance);     // output 0.2..1 onto input 0..1

    // An object cannot be its own parent. The call leaves it without one.
    child.setParent (&child);
    EXPECT_EQ (child.getParent(), nullptr);
}

TEST (ControllerTransformOptions, ParentWithAnEncoderModeHandsItOn)
{
    ControllerTransformOptions parent, child;
    parent.setRelativeInputMode (3);
    child.setReverse (true);
    child.setExpCurve (true);

    // The flags were set before the link was made and still read as off afterwards, just as when
    // the mode is set on the child directly.
    child.setParent (&parent);

    EXPECT_EQ (child.getRelativeInputMode(), 3);
    EXPECT_FALSE (child.isReversed());
    EXPECT_FALSE (child.isExpCurve());
}

TEST (ControllerTransformOptions, StoredPropertiesRoundTripInOrder)
{
    // The four range values differ from each other, so swapped properties would show, and they are
    // exact in binary, so they can be compared without a tolerance after the trip through double
    // and text.
    ControllerTransformOptions original;
    original.setReverse (true);
    original.setRelative (true);
    original.setMaxOutputValue (1.25f);
    original.setMinOutputValue (0.125f);
    original.setMaxInputValue (0.75f);
    original.setMinInputValue (0.25f);
    original.setSelectMode (true);
    original.setEchoToSource (true);

    juce::ValueTree node ("Transform");
    original.writeState (node);

    const char* expectedOrder[] = { "Reverse", "Toggle", "Relative", "expCurve", "MaxOpValue", "MinOpValue",
                                    "MaxInpValue", "MinInpValue", "selectMode", "relativeInputMode" };
    // Has to stop the test on a mismatch: the loop below runs over the node's properties and would
    // read past the end of the expected names if there were more.
    ASSERT_EQ (node.getNumProperties(), (int) std::size (expectedOrder));

    for (int i = 0; i < node.getNumProperties(); ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), juce::String (expectedOrder[i]));

    // The types matter as well as the names: flags are stored as bool, ranges as double and the
    // mode as int.
    EXPECT_TRUE (node["Reverse"].isBool());
    EXPECT_TRUE (node["MaxOpValue"].isDouble());
    EXPECT_TRUE (node["relativeInputMode"].isInt());

    ControllerTransformOptions copy;
    copy.readState (node);

    EXPECT_TRUE (copy.isReversed());
    EXPECT_FALSE (copy.isToggle());
    EXPECT_TRUE (copy.isRelative());
    EXPECT_FALSE (copy.isExpCurve());
    EXPECT_EQ (copy.getMaxOutputValue(), 1.25f);
    EXPECT_EQ (copy.getMinOutputValue(), 0.125f);
    EXPECT_EQ (copy.getMaxInputValue(), 0.75f);
    EXPECT_EQ (copy.getMinInputValue(), 0.25f);
    EXPECT_TRUE (copy.getSelectMode());
    EXPECT_EQ (copy.getRelativeInputMode(), 0);
    EXPECT_FALSE (copy.getEchoToSource());   // not stored

    // Through a file and back: XML keeps the same values.
    ControllerTransformOptions fromXml;
    // Properties read from XML arrive as text, so this also covers the conversion back to numbers
    // and flags.
    fromXml.readState (juce::ValueTree::fromXml (node.toXmlString()));
    EXPECT_EQ (fromXml.getMaxOutputValue(), 1.25f);
    EXPECT_TRUE (fromXml.isReversed());
}

TEST (ControllerTransformOptions, ReadingHandlesMissingAndOlderProperties)
{
    struct Case { const char* what; std::function<juce::ValueTree()> node; int expectedMode; bool expectedSelect; };

    // With relativeInput set the mode is 1, even though a relativeInputMode of 3 stands beside it.
    // A missing selectMode reads as false.
    const Case cases[] =
    {
        { "older relativeInput wins", []
          {
              juce::ValueTree n ("Transform");
              n.setProperty ("relativeInputMode", 3, nullptr);
              n.setProperty ("relativeInput", true, nullptr);
              return n;
          }, 1, false },
        { "neither mode property gives mode 0", [] { return juce::ValueTree ("Transform"); }, 0, false },
        { "mode as stored", []
          {
              juce::ValueTree n ("Transform");
              n.setProperty ("relativeInputMode", 2, nullptr);
              n.setProperty ("selectMode", true, nullptr);
              return n;
          }, 2, true },
    };

    for (const auto& c : cases)
    {
        ControllerTransformOptions t;
        // Starts from values that differ from the defaults, so that a reset can be told from a
        // value that was kept. The mode has to be set before the toggle, because setting a mode
        // other than 0 clears the flags.
        t.setRelativeInputMode (3);
        t.setSelectMode (true);
        t.setToggle (true);
        t.setMaxOutputValue (0.5f);

        // Mode and select mode are overwritten even when the node lacks them. Reading a mode of 2
        // does not clear the toggle, unlike setting that mode by its setter.
        t.readState (c.node());

        EXPECT_EQ (t.getRelativeInputMode(), c.expectedMode) << c.what;
        EXPECT_EQ (t.getSelectMode(), c.expectedSelect) << c.what;
        EXPECT_TRUE (t.isToggle()) << c.what;                    // missing flags keep their values
        EXPECT_EQ (t.getMaxOutputValue(), 0.5f) << c.what;       // and so do missing ranges
    }

    ControllerTransformOptions untouched;
    untouched.setSelectMode (true);
    // An invalid tree is not the same as an empty node: the node above resets select mode, this
    // one changes nothing.
    untouched.readState (juce::ValueTree());
    EXPECT_TRUE (untouched.getSelectMode());

    // Stored values meet the same limits as the setters: the NaN is ignored, which leaves the
    // default of 1, and 7 is clamped to 1.
    juce::ValueTree hostile ("Transform");
    hostile.setProperty ("MaxOpValue", std::numeric_limits<double>::quiet_NaN(), nullptr);
    hostile.setProperty ("MaxInpValue", 7.0, nullptr);
    ControllerTransformOptions guarded;
    guarded.readState (hostile);
    EXPECT_EQ (guarded.getMaxOutputValue(), 1.0f);
    EXPECT_EQ (guarded.getMaxInputValue(), 1.0f);
}
