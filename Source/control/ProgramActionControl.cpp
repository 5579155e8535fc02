/*
 * Offers the program's commands, the view sets and Touch'n Turn as parameters that a controller
 * can be mapped to. fillParameterTree builds the tree of mappable nodes, and the id given to a
 * node is what setParameterValue, getParameterValue and getParameterName later receive. Ids up to
 * lastCommandId are treated as command ids; above them lie the view set range and the Touch'n Turn
 * id, which is passed on to the controller manager. Both the command target and the manager may be
 * null, and the methods then do without them.
 */
#include "ProgramActionControl.h"

#include "ControllerIds.h"
#include "ControllerManager.h"
#include "ControllerTransformOptions.h"
#include "model/MainContent.h"

namespace
{
    /** The id of the first view set recalled by a parameter, less the number it has. */
    constexpr int viewSetParameterBase = ProgramActionControl::firstViewSetParameterId - ProgramActionControl::firstViewSetNumber;

    juce::ValueTree findCommandGroup (juce::ValueTree& parent, const juce::String& groupName)
    {
        // Gives an invalid tree when no child has that name, which the callers test with isValid.
        return parent.getChildWithProperty (ControllerIds::ctrlParameterName, groupName);
    }
}

const juce::String ProgramActionControl::controllableIdText ("ProgramActions");

ProgramActionControl::ProgramActionControl (MainContent* target, ControllerManager* manager)
    : VnControllable (manager),
      commandTarget (target)
{
    storeControllableId (controllableIdText);
}

ProgramActionControl::~ProgramActionControl() = default;

int ProgramActionControl::viewSetIndexForParameter (int parameterId) noexcept
{
    // Both ends of the range belong to it; -1 tells the caller that the id is not a view set.
    if (parameterId < firstViewSetParameterId || parameterId > lastViewSetParameterId)
        return -1;

    // The index is one less than the number shown in the node's name: a node called "Recall View
    // Set 3" gives index 2.
    return parameterId - viewSetParameterBase - 1;
}

//==============================================================================
void ProgramActionControl::fillParameterTree (juce::ValueTree& parent)
{
    if (commandTarget != nullptr)
    {
        auto& target = commandTarget->getCommandTarget();
        juce::Array<juce::CommandID> commands;
        target.getAllCommands (commands);

        for (auto id : commands)
        {
            juce::ApplicationCommandInfo info (id);
            target.getCommandInfo (id, info);

            // Groups are created as their first command turns up, so they follow the order in
            // which the target lists its commands.
            auto group = findCommandGroup (parent, info.categoryName);

            if (! group.isValid())
            {
                group = createControllerMapNode (*this, -1, info.categoryName);
                // A ValueTree is a handle to shared data, so the commands appended to group below
                // also appear under parent. The null argument means that no undo step is recorded.
                parent.appendChild (group, nullptr);
            }

            group.appendChild (createControllerMapNode (*this, id, info.shortName), nullptr);
        }
    }

    auto viewSets = findCommandGroup (parent, "View Sets");

    // The nodes are added only if a "View Sets" group already exists, made by a command of that
    // category or present in parent before; otherwise the loop does not start.
    for (int i = 0; i < numViewSetNodes && viewSets.isValid(); ++i)
    {
        const auto id = firstViewSetParameterId + i;
        viewSets.appendChild (createControllerMapNode (*this, id, "Recall View Set " + juce::String (id - viewSetParameterBase)), nullptr);
    }

    // As with the view sets, this entry needs its group to exist already and is left out without
    // it.
    auto general = findCommandGroup (parent, "General");

    if (general.isValid())
        general.appendChild (createControllerMapNode (*this, ControllerManager::touchAndTurnParameterId, "Touch'n Turn"), nullptr);
}

juce::String ProgramActionControl::getControllableId()
{
    return controllableIdText;
}

juce::String ProgramActionControl::getControllableType()
{
    return controllableIdText;
}

bool ProgramActionControl::setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl*)
{
    // Ids above the command range are dealt with completely in this block and must not reach the
    // code below, which would use them as command ids.
    if (parameterId > lastCommandId)
    {
        const auto viewSet = viewSetIndexForParameter (parameterId);

        if (viewSet >= 0)
        {
            if (commandTarget != nullptr)
                commandTarget->recallViewSet (viewSet);
        }
        else if (parameterId == ControllerManager::touchAndTurnParameterId)
        {
            // The value goes on untransformed together with its transform, so the manager can
            // apply it to the touched parameter.
            if (auto* manager = getControllerManager().get())
                manager->setTouchedParameterValue (value, transform);
        }

        return true;
    }

    // With a transform, its button state decides; without one, any value above 0 is a press. A
    // plain 0, as on release, therefore does not run the command a second time.
    const bool pressed = transform != nullptr ? transform->getButtonState (value, false) : value > 0.0f;

    if (pressed && commandTarget != nullptr)
    {
        // The first target in the chain that has the command active performs it later, on the
        // message thread; an inactive command does nothing.
        juce::ApplicationCommandTarget::InvocationInfo info (parameterId);
        commandTarget->getCommandTarget().invoke (info, true);
    }

    return true;
}

float ProgramActionControl::getParameterValue (int parameterId)
{
    // Only Touch'n Turn has a value to show. Other ids, and Touch'n Turn without a manager, give
    // 0.
    if (parameterId == ControllerManager::touchAndTurnParameterId)
        if (auto* manager = getControllerManager().get())
            return manager->getTouchedParameterValue();

    return 0.0f;
}

const juce::String ProgramActionControl::getParameterText (int)
{
    return {};
}

const juce::String ProgramActionControl::getParameterName (int parameterId)
{
    if (parameterId == ControllerManager::touchAndTurnParameterId)
    {
        auto* manager = getControllerManager().get();
        return manager != nullptr ? manager->getTouchedParameterName() : juce::String();
    }

    // The short name starts out empty, so without a command target the result is an empty string.
    juce::ApplicationCommandInfo info (parameterId);

    if (commandTarget != nullptr)
        commandTarget->describeCommand (parameterId, info);

    return info.shortName;
}
