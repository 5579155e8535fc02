/*
 * Converts a control's incoming value into a parameter value, and a parameter value back into the
 * value shown on the control. On the way in, apply runs transformInput with this object's own
 * ranges and flags, then picks toggle, relative or plain output from the flags merged with the
 * parent's. On the way back, transformFeedback works with the merged settings throughout. Relative
 * mode carries the last transformed input from one apply call to the next, so the order of calls
 * matters there.
 */
#include "ControllerTransformOptions.h"

#include <cmath>

namespace
{
    // These keys are the stored format, mixed capitals included; after renaming one, values saved
    // under the old key are no longer found and readState falls back to its defaults.
    const juce::Identifier reverseId ("Reverse");
    const juce::Identifier toggleId ("Toggle");
    const juce::Identifier relativeId ("Relative");
    const juce::Identifier expCurveId ("expCurve");
    const juce::Identifier maxOutputId ("MaxOpValue");
    const juce::Identifier minOutputId ("MinOpValue");
    const juce::Identifier maxInputId ("MaxInpValue");
    const juce::Identifier minInputId ("MinInpValue");
    const juce::Identifier selectModeId ("selectMode");
    const juce::Identifier relativeInputModeId ("relativeInputMode");
    const juce::Identifier legacyRelativeInputId ("relativeInput");

    /** Maps value from [fromMin, fromMax] onto [toMin, toMax]; a zero-width source range maps
        onto toMin.
    */
    float mapRange (float value, float fromMin, float fromMax, float toMin, float toMax) noexcept
    {
        const auto fromWidth = fromMax - fromMin;

        if (fromWidth == 0.0f)
            return toMin;

        // The result is not limited to the target range: 1.0 mapped from 0..0.5 onto 0..1 gives
        // 2.0. Callers clip before or after the call.
        return (value - fromMin) / fromWidth * (toMax - toMin) + toMin;
    }

    float readFloat (const juce::ValueTree& node, const juce::Identifier& key, float current)
    {
        return (float) static_cast<double> (node.getProperty (key, (double) current));
    }
}

//==============================================================================
ControllerTransformOptions::Effective ControllerTransformOptions::getEffective() const noexcept
{
    Effective e { minInputValue, maxInputValue, minOutputValue, maxOutputValue,
                  reverse, toggle, relative, expCurve };

    // Ranges are intersected and flags are or-ed, so a parent can narrow a range or switch a flag
    // on but cannot widen or switch off. Own input 0.2..0.9 with a parent's 0..0.5 gives 0.2..0.5.
    // Only the parent's own fields are read, not those of its parent.
    if (auto* p = parent.get())
    {
        e.minInput = juce::jmax (e.minInput, p->minInputValue);
        e.maxInput = juce::jmin (e.maxInput, p->maxInputValue);
        e.minOutput = juce::jmax (e.minOutput, p->minOutputValue);
        e.maxOutput = juce::jmin (e.maxOutput, p->maxOutputValue);
        e.reverse = e.reverse || p->reverse;
        e.toggle = e.toggle || p->toggle;
        e.relative = e.relative || p->relative;
        e.expCurve = e.expCurve || p->expCurve;
    }

    return e;
}

bool ControllerTransformOptions::isReversed() const noexcept   { return getEffective().reverse; }
bool ControllerTransformOptions::isToggle() const noexcept     { return getEffective().toggle; }
bool ControllerTransformOptions::isRelative() const noexcept   { return getEffective().relative; }
bool ControllerTransformOptions::isExpCurve() const noexcept   { return getEffective().expCurve; }

//==============================================================================
void ControllerTransformOptions::setMaxInputValue (float newValue) noexcept
{
    // A non-finite number leaves the old limit in place. The test is needed because jlimit would
    // let a NaN through, every comparison with it being false.
    if (std::isfinite (newValue))
        maxInputValue = juce::jlimit (0.0f, 1.0f, newValue);
}

void ControllerTransformOptions::setMinInputValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        minInputValue = juce::jlimit (0.0f, 1.0f, newValue);
}

void ControllerTransformOptions::setMinOutputValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        minOutputValue = juce::jlimit (0.0f, 1.0f, newValue);
}

void ControllerTransformOptions::setMaxOutputValue (float newValue) noexcept
{
    // Unlike the other three limits this one is not clamped to 0..1, so outputs above 1 are
    // possible.
    if (std::isfinite (newValue))
        maxOutputValue = newValue;
}

void ControllerTransformOptions::setRelativeInputMode (int newMode) noexcept
{
    relativeInputMode = newMode;

    // A positive mode excludes the four flags. They are cleared for good: going back to 0 does not
    // restore them.
    if (newMode > 0)
        reverse = toggle = relative = expCurve = false;
}

void ControllerTransformOptions::setParent (ControllerTransformOptions* newParent) noexcept
{
    if (newParent == this)
        return;

    parent = newParent;

    // The parent's mode is taken over once, at linking. A later change of the parent's mode does
    // not reach this object, and unlinking with null keeps the mode taken over.
    if (newParent != nullptr && newParent->relativeInputMode > 0)
        setRelativeInputMode (newParent->relativeInputMode);
}

//==============================================================================
float ControllerTransformOptions::transformInput (float x) const noexcept
{
    // Reversing comes before clipping, so the input limits apply to the reversed value. With input
    // range 0.2..0.8 and output 0..1, a reversed 0.9 becomes 0.1, is clipped to 0.2 and gives 0.
    if (reverse)
        x = 1.0f - x;

    const auto clipped = juce::jmin (maxInputValue, juce::jmax (minInputValue, x));
    auto y = mapRange (clipped, minInputValue, maxInputValue, minOutputValue, maxOutputValue);

    if (expCurve)
        y = y * y;

    // Only an output maximum far beyond any sensible value could overflow here.
    return std::isfinite (y) ? y : minOutputValue;
}

float ControllerTransformOptions::apply (float incomingValue, float currentValue) const noexcept
{
    const auto y = transformInput (incomingValue);
    const auto e = getEffective();

    // Toggle is tested first and therefore wins over relative. Any non-zero current value counts
    // as on, and the result is exactly 0 or 1.
    if (e.toggle)
        return getButtonState (y, currentValue != 0.0f) ? 1.0f : 0.0f;

    if (e.relative)
    {
        // Adds the movement since the previous call to the current value: last 0.40, now 0.45 and
        // current 0.70 give 0.75. The sum is not limited here.
        const auto result = y - lastRelativeInput + currentValue;
        // Stored from a const method, so even a call made only to preview a value shifts the
        // reference point for the next one.
        lastRelativeInput = y;
        return result;
    }

    return y;
}

bool ControllerTransformOptions::getButtonState (float incomingValue, bool currentState) const noexcept
{
    const auto e = getEffective();
    auto state = currentState;

    if (e.toggle)
    {
        if (incomingValue == maxOutputValue)
            state = ! state;
    }
    else
    {
        // Strictly greater: a value equal to the input minimum counts as off. apply does not reach
        // this branch, since it asks for the button state only in toggle mode.
        state = incomingValue > minInputValue;
    }

    return e.reverse ? ! state : state;
}

float ControllerTransformOptions::transformFeedback (float x) const noexcept
{
    const auto e = getEffective();

    if (e.reverse)
        x = 1.0f - x;

    // Maps backwards, from the output range to the input range: with output 0..0.5 and input 0..1,
    // a parameter value of 0.25 shows as 0.5.
    x = mapRange (x, e.minOutput, e.maxOutput, e.minInput, e.maxInput);

    // A non-finite parameter value stays out of the controls as well.
    x = std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : e.minInput;

    // Undoes the squaring of transformInput: with all ranges 0..1, an input of 0.5 is sent as 0.25
    // and comes back as 0.5. Taking the root after limiting keeps negative numbers out of it.
    if (e.expCurve && x > 0.0f)
        x = std::sqrt (x);

    return x;
}

//==============================================================================
void ControllerTransformOptions::writeState (juce::ValueTree& node) const
{
    // Writes this object's own settings, not the merged ones, and does not record the parent link;
    // that has to be set again through setParent.
    node.setProperty (reverseId, reverse, nullptr);
    node.setProperty (toggleId, toggle, nullptr);
    node.setProperty (relativeId, relative, nullptr);
    node.setProperty (expCurveId, expCurve, nullptr);
    node.setProperty (maxOutputId, (double) maxOutputValue, nullptr);
    node.setProperty (minOutputId, (double) minOutputValue, nullptr);
    node.setProperty (maxInputId, (double) maxInputValue, nullptr);
    node.setProperty (minInputId, (double) minInputValue, nullptr);
    node.setProperty (selectModeId, selectMode, nullptr);
    node.setProperty (relativeInputModeId, relativeInputMode, nullptr);
}

void ControllerTransformOptions::readState (const juce::ValueTree& node)
{
    if (! node.isValid())
        return;

    // A missing property keeps the current value here and for the four limits, whereas select mode
    // and relative input mode below fall back to false and 0.
    reverse = node.getProperty (reverseId, reverse);
    toggle = node.getProperty (toggleId, toggle);
    relative = node.getProperty (relativeId, relative);
    expCurve = node.getProperty (expCurveId, expCurve);

    // Through the setters, so that a hand-edited file cannot bring in a non-finite number or an
    // input range outside 0..1.
    setMaxOutputValue (readFloat (node, maxOutputId, maxOutputValue));
    setMinOutputValue (readFloat (node, minOutputId, minOutputValue));
    setMaxInputValue (readFloat (node, maxInputId, maxInputValue));
    setMinInputValue (readFloat (node, minInputId, minInputValue));

    selectMode = node.getProperty (selectModeId, false);
    relativeInputMode = node.getProperty (relativeInputModeId, 0);

    // A true value under this key overrides the mode just read, so a stored mode of 2 becomes 1.
    // writeState does not write the key.
    if ((bool) node.getProperty (legacyRelativeInputId, false))
        relativeInputMode = 1;
}
