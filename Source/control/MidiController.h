#pragma once

#include "MidiListener.h"
#include "MidiMessageFifo.h"
#include "VnController.h"

#include <memory>

class MidiControl;
class MidiHandler;
class MidiOutputDevice;

/** A MIDI device as a controller: its controls (MidiControl) each stand for one MIDI message.

    It listens to one input device (or, with the id MidiHandler::allDevicesId, to every input
    device), queues each incoming message on the MIDI thread and handles the queue on the message
    thread every 50 ms: learning controls take the message, matching controls take its value.
    Feedback goes to one output device, queued for its next audio block, or at once to every
    output device. The output device is looked up by its id for every message sent, so feedback
    follows the device setup: after the setup is rebuilt, the device that now has the id gets it.

    Device ids are those of the MIDI handler's devices; an id that names no device (0, -1)
    means none. The Mackie Control surface is a MidiController with fixed controls.
    Message thread, apart from midiMessageReceived.
*/
class MidiController : public VnController,
                       public MidiListener,
                       private juce::Timer
{
public:
    static constexpr const char* typeName = "Midi Controller";

    /** The period of the tick that handles the queue and counts the feedback holds down. */
    static constexpr int tickMs = 50;

    /** A controller without devices; the tick runs from here on. Without a MIDI handler it
        listens to nothing and sends nothing. */
    MidiController (ControllerManager* manager, MidiHandler* midiHandler);

    /** Stops the tick, stops listening and releases the output device. */
    ~MidiController() override;

    //==============================================================================
    juce::String getTypeName() const override    { return typeName; }
    juce::String getShortType() const override   { return "MIDI"; }

    /** A MidiControl with the style, named "Knob", "Fader", "Button" or "Control". */
    VnControl* createControl (int style) override;

    /** A MidiControllerInputEditor, bound to no control yet. */
    std::unique_ptr<juce::Component> createInputEditor() override;

    /** A MidiControllerSettingsComp in edit mode, filled with the name and the devices and bound
        to this controller. */
    std::unique_ptr<juce::Component> createSettingsComponent() override;

    /** The id of the input device listened to (0 none). */
    int getInputDeviceId() const noexcept   { return inputDeviceId; }

    /** Sends the control's feedback message (MidiControl::createFeedbackMessage). */
    void sendFeedback (VnControl* control, float value) override;

    /** The base's properties, then "MidiInputId", "MidiOutputId" and "MidiControllerType". */
    void writeState (juce::ValueTree& node) override;

    /** The base's state, then the three ids (0 when missing); sets the input device and then the
        output device. */
    void readState (const juce::ValueTree& node, bool keepCurrentId) override;

    //==============================================================================
    /** A different id stops listening to the old device(s) first; then the controller listens to
        the device(s) the id names. Always broadcasts. */
    void setInputDevice (int deviceId);

    /** Stores the id of the output device that receives feedback (none for 0, -1 and ids no
        output device has; every output device for 10001). */
    virtual void setOutputDevice (int deviceId);
    int getOutputDeviceId() const noexcept   { return outputDeviceId; }

    /** The output device that has the output device id now; null when none has it (and for
        10001). */
    MidiOutputDevice* getOutputDevice() const;

    /** To every output device at once (id 10001), queued on the output device that has the id
        now, or dropped. A device that goes missing is logged once, until one has the id again.
        Allocates nothing beyond what the message holds. */
    void sendMidiMessage (const juce::MidiMessage& message);

    /** 0 for a plain MIDI controller, 1 for a Mackie Control surface. */
    int getControllerType() const noexcept   { return controllerType; }

    MidiHandler* getMidiHandler() const noexcept   { return midiHandler; }

    //==============================================================================
    /** Queues the message. MIDI input thread; any number of input threads at once. */
    void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override;

    /** One 50 ms tick: every queued message goes to the learning controls and then to the
        controls it matches, in control order; then every control counts its feedback hold down.
        The timer calls it; tests step it. */
    virtual void tick();

protected:
    void setControllerType (int type) noexcept   { controllerType = type; }

    /** The output device that has the output device id now; empty when none has it. */
    std::shared_ptr<MidiOutputDevice> findOutputDevice() const;

private:
    void timerCallback() override   { tick(); }
    void disconnectInput();

    MidiMessageFifo queue;
    MidiHandler* const midiHandler;
    int inputDeviceId = 0;
    int outputDeviceId = 0;
    int controllerType = 0;
    bool outputMissingLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiController)
};
