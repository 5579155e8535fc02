#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace AudioEngine { class Router; }

/** The MIDI devices of the program: each input and output device becomes a node of the router.

    This is its first form: it knows its router and holds the list of input devices that the
    menus read. Opening devices and putting them into the router arrive with the MIDI device work;
    until then the list is empty.

    Message thread only.
*/
class MidiHandler final
{
public:
    /** What the menus read of one MIDI input device. */
    struct InputDevice
    {
        juce::String name;   // the display name
        int nodeId = 0;      // the device's node id in the router
        bool enabled = false;
    };

    explicit MidiHandler (AudioEngine::Router& router);
    ~MidiHandler();

    int getNumInputDevices() const noexcept   { return (int) inputDevices.size(); }

    /** The input device at that index, empty when out of range. */
    std::shared_ptr<InputDevice> getInputDevice (int index) const;

    AudioEngine::Router& getRouter() const noexcept   { return router; }

private:
    AudioEngine::Router& router;
    std::vector<std::shared_ptr<InputDevice>> inputDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiHandler)
};
