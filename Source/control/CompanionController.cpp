/*
 * Builds an OSC surface of toggle buttons and knobs and keeps it informed of names, value texts
 * and tempo. The constructor connects first, then creates the controls, then listens to the tempo
 * source; the destructor undoes that last step. Tempo changes come in through handleChange and go
 * out through sendTempo. The model and its audio core may be absent, in which case no tempo is
 * followed or sent.
 */
#include "CompanionController.h"

#include "ControllerManager.h"
#include "OSCcontrol.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"

CompanionController::CompanionController (ControllerManager* manager, int listenPort, int replyPort)
    : OSCcontroller (manager)
{
    setInputPort (listenPort);

    if (! isReceiverConnected())
        connectReceiver();   // port 0 (the system's choice) is no change of the port

    setOutputPort (replyPort);
    setHostIp ("127.0.0.1");
    setName ("Companion");

    // Numbers start at 1: the third button has the address /Companion/GenericButtons/Button3 and
    // the tag GenericButton3, and the tag is what outgoing messages name it by.
    for (int n = 1; n <= numButtons; ++n)
    {
        auto* control = static_cast<OSCcontrol*> (createControl (VnControl::button));
        control->setName ("Generic Button " + juce::String (n));
        control->setAddress ("/Companion/GenericButtons/Button" + juce::String (n));
        control->setTag ("GenericButton" + juce::String (n));
        control->getTransform().setToggle (true);
    }

    for (int n = 1; n <= numRotaries; ++n)
    {
        auto* control = static_cast<OSCcontrol*> (createControl (VnControl::knob));
        control->setName ("Rotary " + juce::String (n));
        control->setAddress ("/Companion/Rotary" + juce::String (n));
        control->setTag ("Rotary" + juce::String (n));
    }

    if (auto* tempo = getTempoSource())
        tempo->addChangeListener (getChangeForwarder());
}

CompanionController::~CompanionController()
{
    if (auto* tempo = getTempoSource())
        tempo->removeChangeListener (getChangeForwarder());
}

juce::ChangeBroadcaster* CompanionController::getTempoSource() const
{
    auto* manager = getControllerManager();
    auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
    auto* audioCore = model != nullptr ? model->getAudioCore() : nullptr;
    // The ChangeBroadcaster is reached through the TempoTapper base, so that adding, removing and
    // the comparison in handleChange all use the same address.
    return audioCore != nullptr ? static_cast<TempoTapper*> (&audioCore->getGraphProcessor()) : nullptr;
}

void CompanionController::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    // The controls made by the constructor go first, from the last to the first, so that a removal
    // does not shift those still to come.
    for (int i = getNumControls(); --i >= 0;)
        removeControl (getControl (i));

    OSCcontroller::readState (node, keepCurrentId);
}

void CompanionController::sendFeedbackText (VnControl* control, const juce::String& text)
{
    if (control != nullptr)
        getSender().send (juce::OSCMessage ("/Companion/ControllerValues", control->getTag(), text));
}

void CompanionController::controlAssigned (VnControl* control)
{
    if (control != nullptr)
        sendIfConnected (juce::OSCMessage ("/Companion/ControllerNames", control->getTag(), control->getDisplayText()));
}

void CompanionController::refreshControlNames()
{
    for (int i = 0; i < getNumControls(); ++i)
        controlAssigned (getControl (i));
}

void CompanionController::publishState()
{
    OSCcontroller::publishState();
    sendTempo();
}

void CompanionController::handleChange (juce::ChangeBroadcaster* source)
{
    // Without a model getTempoSource is null too; the null test keeps a null source from passing
    // for the tempo.
    if (source != nullptr && source == getTempoSource())
        sendTempo();
    else
        OSCcontroller::handleChange (source);
}

void CompanionController::sendTempo()
{
    auto* model = getControllerManager() != nullptr ? getControllerManager()->getDataModule() : nullptr;

    if (model != nullptr && model->getAudioCore() != nullptr)
        sendIfConnected (juce::OSCMessage ("/Velunor/TempoChange", (float) model->getAudioCore()->getGraphProcessor().getTempo()));
}
