#include "control/MidiHandler.h"

#include "engine/Router.h"

MidiHandler::MidiHandler (AudioEngine::Router& r)
    : router (r)
{
}

MidiHandler::~MidiHandler() = default;

std::shared_ptr<MidiHandler::InputDevice> MidiHandler::getInputDevice (int index) const
{
    if (index < 0 || index >= getNumInputDevices())
        return {};

    return inputDevices[(size_t) index];
}
