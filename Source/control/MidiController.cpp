/*
 * Carries MIDI between the handler's devices and the controls. midiMessageReceived only pushes
 * into the queue, and the timer's tick drains it, so controls are touched by tick and not by the
 * input thread. Feedback runs the other way: a control calls sendFeedback, which has it build a
 * message, and sendMidiMessage picks the output by outputDeviceId. The input registration is held
 * by the handler under inputDeviceId, so that id must stay unchanged until disconnectInput has
 * used it.
 */
#include "MidiController.h"

#include "ControllerIds.h"
#include "MidiControl.h"
#include "MidiHandler.h"
#include "MidiMessagesMatch.h"
#include "MidiOutputDevice.h"
#include "control/ControllerEditorFactory.h"

namespace
{
    juce::String defaultControlName (int style)
    {
        switch (style)
        {
            case VnControl::knob:   return "Knob";
            case VnControl::fader:  return "Fader";
            case VnControl::button: return "Button";
            default:                return "Control";
        }
    }
}

MidiController::MidiController (ControllerManager* manager, MidiHandler* handler)
    : VnController (manager),
      midiHandler (handler)
{
    startTimer (tickMs);
}

MidiController::~MidiController()
{
    // No tick may start while the object is being taken apart, and the handler must drop its
    // pointer to this listener before the queue is destroyed.
    stopTimer();
    disconnectInput();
}

//==============================================================================
VnControl* MidiController::createControl (int style)
{
    auto* control = new MidiControl (this);
    // Style and name are set before addControl, so anything that call sets off sees a finished
    // control.
    control->setControlStyle (style);
    control->setName (defaultControlName (style));
    addControl (control);
    return control;
}

std::unique_ptr<juce::Component> MidiController::createInputEditor()
{
    // Editors come from an installed factory; without one the result is null, which callers have
    // to expect.
    auto* editors = ControllerEditorFactory::getInstalled();
    return editors != nullptr ? editors->createMidiInputEditor() : nullptr;
}

std::unique_ptr<juce::Component> MidiController::createSettingsComponent()
{
    auto* editors = ControllerEditorFactory::getInstalled();
    return editors != nullptr ? editors->createMidiSettings (*this) : nullptr;
}

void MidiController::sendFeedback (VnControl* control, float value)
{
    // The cast also filters out null and controls that are not MidiControls; for those nothing is
    // sent.
    if (auto* midiControl = dynamic_cast<MidiControl*> (control))
        sendMidiMessage (midiControl->createFeedbackMessage (value));
}

void MidiController::writeState (juce::ValueTree& node)
{
    VnController::writeState (node);
    node.setProperty (ControllerIds::midiInputId, inputDeviceId, nullptr);
    node.setProperty (ControllerIds::midiOutputId, outputDeviceId, nullptr);
    node.setProperty (ControllerIds::midiControllerType, controllerType, nullptr);
}

void MidiController::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    VnController::readState (node, keepCurrentId);

    controllerType = node.getProperty (ControllerIds::midiControllerType, 0);
    const int inputId = node.getProperty (ControllerIds::midiInputId, 0);
    const int outputId = node.getProperty (ControllerIds::midiOutputId, 0);

    // A state without ids gives 0 here, which drops the current input registration.
    // setOutputDevice is virtual and comes last, so an override finds the controller type and the
    // input device already set.
    setInputDevice (inputId);
    setOutputDevice (outputId);
}

//==============================================================================
void MidiController::setInputDevice (int deviceId)
{
    if (deviceId != inputDeviceId)
    {
        // Has to run before the assignment, because it removes the registration under the id still
        // stored.
        disconnectInput();
        inputDeviceId = deviceId;
    }

    // The handler keeps the registration by id: a device rebuilt with that id later (a new setup,
    // a port plugged in again) is listened to as well. Registering twice changes nothing.
    if (inputDeviceId != 0 && midiHandler != nullptr)
        midiHandler->addInputListener (this, inputDeviceId);

    sendChangeMessage();
}

void MidiController::disconnectInput()
{
    if (inputDeviceId != 0 && midiHandler != nullptr)
        midiHandler->removeInputListener (this, inputDeviceId);
}

void MidiController::setOutputDevice (int deviceId)
{
    outputDeviceId = deviceId;
    // A new id starts with a fresh log state, so a missing device is reported once for each id
    // chosen.
    outputMissingLogged = false;
}

std::shared_ptr<MidiOutputDevice> MidiController::findOutputDevice() const
{
    // The id for all devices names no single device, so the result is empty and sendMidiMessage
    // has to handle that id before it looks one up.
    if (midiHandler == nullptr || outputDeviceId == MidiHandler::allDevicesId)
        return {};

    return midiHandler->getOutputDeviceList().getDeviceById (outputDeviceId);
}

MidiOutputDevice* MidiController::getOutputDevice() const
{
    // The list keeps the device alive for as long as it is part of the setup.
    return findOutputDevice().get();
}

void MidiController::sendMidiMessage (const juce::MidiMessage& message)
{
    if (outputDeviceId == MidiHandler::allDevicesId)
    {
        if (midiHandler != nullptr)
            midiHandler->sendToAllOutputs (message);

        return;
    }

    if (auto* device = getOutputDevice())
    {
        // Finding the device rearms the log. If id 3 is missing for ten messages, one line is
        // written; if it returns and goes missing again, there is a second line.
        outputMissingLogged = false;
        device->addMidiMessage (&message);
    }
    else if (! outputMissingLogged && midiHandler != nullptr && outputDeviceId > 0)
    {
        outputMissingLogged = true;
        juce::Logger::writeToLog ("MIDI controller \"" + getName() + "\": no MIDI output device has the id "
                                  + juce::String (outputDeviceId) + "; its feedback is dropped until one has");
    }
}

//==============================================================================
void MidiController::midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message)
{
    queue.push (message);
}

void MidiController::tick()
{
    juce::MidiMessage message;

    while (queue.getNumReady() > 0 && queue.pop (message))
    {
        // A control may be removed by what its value sets off: the count is read at every step.
        for (int i = 0; i < getNumControls(); ++i)
        {
            auto* control = dynamic_cast<MidiControl*> (getControl (i));

            if (control == nullptr)
                continue;

            // Learning comes before matching, so a control that has just learned this message can
            // match it in the same pass and take its value at once.
            if (control->isLearning())
                control->learnMessage (message);

            if (midiMessagesMatch (message, control->getMidiMessage(), true, false))
                control->handleMessage (message);
        }
    }

    // Runs after the queue is drained, so a hold started by a message in this tick is already
    // counted down once here. This loop also reaches controls that are not MidiControls.
    for (int i = 0; i < getNumControls(); ++i)
        if (auto* control = getControl (i))
            control->tickFeedbackHold();
}
