#include "MidiController.h"

#include "ControllerIds.h"
#include "MidiControl.h"
#include "MidiHandler.h"
#include "MidiMessagesMatch.h"
#include "MidiOutputDevice.h"
#include "engine/Router.h"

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
    stopTimer();
    disconnectInput();
    outputDevice.reset();
}

//==============================================================================
VnControl* MidiController::createControl (int style)
{
    auto* control = new MidiControl (this);
    control->setControlStyle (style);
    control->setName (defaultControlName (style));
    addControl (control);
    return control;
}

void MidiController::sendFeedback (VnControl* control, float value)
{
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

    setInputDevice (inputId);
    setOutputDevice (outputId);
}

//==============================================================================
void MidiController::setInputDevice (int deviceId)
{
    if (deviceId != inputDeviceId)
    {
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
    outputDevice.reset();

    if (midiHandler == nullptr || deviceId == MidiHandler::allDevicesId)
        return;

    if (auto* node = midiHandler->getRouter().getNodeForId (deviceId))
        outputDevice = std::dynamic_pointer_cast<MidiOutputDevice> (node->processor);
}

void MidiController::sendMidiMessage (const juce::MidiMessage& message)
{
    if (outputDeviceId == MidiHandler::allDevicesId)
    {
        if (midiHandler != nullptr)
            midiHandler->sendToAllOutputs (message);
    }
    else if (outputDevice != nullptr)
    {
        outputDevice->addMidiMessage (&message);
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

            if (control->isLearning())
                control->learnMessage (message);

            if (midiMessagesMatch (message, control->getMidiMessage(), true, false))
                control->handleMessage (message);
        }
    }

    for (int i = 0; i < getNumControls(); ++i)
        if (auto* control = getControl (i))
            control->tickFeedbackHold();
}
