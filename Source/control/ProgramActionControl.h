#pragma once

#include "VnControllable.h"

class MainContent;

/** The program's commands as controller targets: the controllable "ProgramActions".

    Its parameters are the command ids of the main content's command target (a value whose button
    state is on fires the command, asynchronously), the recall of view sets 11 to 60
    (0x200100 to 0x200131) and "Touch'n Turn" (0x201401), which forwards a control to the
    parameter touched last. The main content creates and owns the one instance.

    Message thread only.
*/
class ProgramActionControl final : public VnControllable
{
public:
    static const juce::String controllableIdText;

    /** Ids above this one are not commands. */
    static constexpr int lastCommandId = 0x200000;
    static constexpr int firstViewSetParameterId = 0x200100;
    static constexpr int lastViewSetParameterId = 0x200131;

    /** The first view set recalled by a parameter is the 11th: the first ten have commands. */
    static constexpr int firstViewSetNumber = 11;

    /** The number of view-set nodes the parameter tree lists (11 to 32). */
    static constexpr int numViewSetNodes = 22;

    ProgramActionControl (MainContent* commandTarget, ControllerManager* manager);
    ~ProgramActionControl() override;

    /** The 0-based index of the view set a parameter recalls, or -1 for other parameters. */
    static int viewSetIndexForParameter (int parameterId) noexcept;

    //==============================================================================
    /** One group per command category, in order of first appearance, each with its commands;
        "View Sets" ends with the view-set nodes 11 to 32 and "General" with "Touch'n Turn" (each
        only when the group exists). */
    void fillParameterTree (juce::ValueTree& parent) override;

    juce::String getControllableId() override;
    juce::String getControllableType() override;

    /** Commands fire when the transform's button state for the value is on; view-set parameters
        recall their view set; Touch'n Turn sets the touched parameter. Always true. */
    bool setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source) override;

    /** Touch'n Turn: the touched parameter's value; 0 for every other id. */
    float getParameterValue (int parameterId) override;

    /** Always empty. */
    const juce::String getParameterText (int parameterId) override;

    /** Touch'n Turn: the touched parameter's name; a main command: its name; else empty. */
    const juce::String getParameterName (int parameterId) override;

private:
    MainContent* const commandTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramActionControl)
};
