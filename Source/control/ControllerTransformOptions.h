#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The value transform of a control or of a control assignment.

    It maps an input range onto an output range, can reverse, square ("expCurve"), toggle and
    work relatively, and maps feedback values back onto the control's range. Every control has
    one, and every assignment has one whose parent is its control's transform.

    Effective values combine the own fields with the parent's (while the parent exists): the
    reverse, toggle, relative and expCurve flags are OR-ed, the minimum input and output are the
    larger of the two, the maximum input and output the smaller. Without a parent the own values
    are effective.

    No mapping ever yields a non-finite value: a zero-width range maps onto the minimum of the
    range it maps to, and setters and readState ignore non-finite numbers.

    Message thread only.
*/
class ControllerTransformOptions final
{
public:
    ControllerTransformOptions() = default;
    ~ControllerTransformOptions() = default;

    //==============================================================================
    /** Own values of the stored fields. */
    float getMaxInputValue() const noexcept     { return maxInputValue; }
    float getMinInputValue() const noexcept     { return minInputValue; }
    float getMaxOutputValue() const noexcept    { return maxOutputValue; }
    float getMinOutputValue() const noexcept    { return minOutputValue; }
    bool getSelectMode() const noexcept         { return selectMode; }
    int getRelativeInputMode() const noexcept   { return relativeInputMode; }
    bool getEchoToSource() const noexcept       { return echoToSource; }

    /** Effective flags: the own flag or the parent's. */
    bool isReversed() const noexcept;
    bool isToggle() const noexcept;
    bool isRelative() const noexcept;
    bool isExpCurve() const noexcept;

    //==============================================================================
    void setReverse (bool shouldReverse) noexcept       { reverse = shouldReverse; }
    void setToggle (bool shouldToggle) noexcept         { toggle = shouldToggle; }
    void setRelative (bool shouldBeRelative) noexcept   { relative = shouldBeRelative; }
    void setExpCurve (bool shouldSquare) noexcept       { expCurve = shouldSquare; }
    void setSelectMode (bool shouldSelect) noexcept     { selectMode = shouldSelect; }
    void setEchoToSource (bool shouldEcho) noexcept     { echoToSource = shouldEcho; }

    /** Clamp to 0..1; a non-finite value is ignored. */
    void setMaxInputValue (float newValue) noexcept;
    void setMinInputValue (float newValue) noexcept;
    void setMinOutputValue (float newValue) noexcept;

    /** Stores the value unclamped; a non-finite value is ignored. */
    void setMaxOutputValue (float newValue) noexcept;

    /** Stores the encoder mode (0 absolute, 1 to 3 relative encoder codes); a mode above 0 also
        clears reverse, toggle, relative and expCurve.
    */
    void setRelativeInputMode (int newMode) noexcept;

    /** Links this transform to its control's transform (null unlinks). When the parent's
        relative input mode is above 0 it is copied here and the four flags are cleared.
        A transform cannot be its own parent.
    */
    void setParent (ControllerTransformOptions* newParent) noexcept;
    ControllerTransformOptions* getParent() const noexcept   { return parent.get(); }

    //==============================================================================
    /** Own fields only: reverse, clip to the input range, map onto the output range, square. */
    float transformInput (float incomingValue) const noexcept;

    /** transformInput, then toggle (1.0 or 0.0 from getButtonState) or relative (adds the change
        of the transformed input to currentValue; not clamped, targets clamp) per the effective
        flags. Relative operation remembers the last transformed input.
    */
    float apply (float incomingValue, float currentValue) const noexcept;

    /** The new state of a switch: with the effective toggle, the state flips when the value equals
        the own maximum output exactly and stays otherwise; without, the value above the own
        minimum input means on. The effective reverse inverts the result.
    */
    bool getButtonState (float incomingValue, bool currentState) const noexcept;

    /** Maps a normalised parameter value back onto the control, with effective values: reverse,
        map the output range onto the input range, clamp to 0..1, square root for expCurve.
    */
    float transformFeedback (float parameterValue) const noexcept;

    //==============================================================================
    /** Writes "Reverse", "Toggle", "Relative", "expCurve", "MaxOpValue", "MinOpValue",
        "MaxInpValue", "MinInpValue", "selectMode", "relativeInputMode", in this order.
    */
    void writeState (juce::ValueTree& node) const;

    /** Reads what writeState writes (current values as defaults; "selectMode" false and
        "relativeInputMode" 0 when missing), then the older "relativeInput": true means mode 1.
        An invalid node changes nothing.
    */
    void readState (const juce::ValueTree& node);

private:
    struct Effective
    {
        float minInput, maxInput, minOutput, maxOutput;
        bool reverse, toggle, relative, expCurve;
    };

    Effective getEffective() const noexcept;

    bool reverse = false;
    bool toggle = false;
    bool relative = false;
    bool expCurve = false;
    float maxOutputValue = 1.0f;
    float minOutputValue = 0.0f;
    float maxInputValue = 1.0f;
    float minInputValue = 0.0f;
    mutable float lastRelativeInput = 0.0f;
    bool selectMode = false;
    int relativeInputMode = 0;
    bool echoToSource = false;
    juce::WeakReference<ControllerTransformOptions> parent;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerTransformOptions)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerTransformOptions)
};
