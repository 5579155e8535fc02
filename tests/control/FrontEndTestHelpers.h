#pragma once

#include "control/MidiDeviceTestHelpers.h"

#include "control/ControlListener.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace velunor::test
{
    /** Stands where an assignment would: records the values a control hands on and the feedback
        it gets, and gives the control a display text (the assigned parameter's name). */
    struct FrontEndControlListener final : public ControlListener
    {
        explicit FrontEndControlListener (juce::String textToShow = {}) : text (std::move (textToShow)) {}

        void controlValueChanged (float value, VnControl*) override   { values.push_back (value); }
        void controlFeedback (float value) override                    { feedback.push_back (value); }
        juce::String getDisplayText() override                         { return text; }

        juce::String text;
        std::vector<float> values, feedback;
    };

    /** Two MIDI input ports ("Keys" as device 10, "Pads" as device 11) and one output port
        ("Surface" as device 64), with their devices in a handler: what a MIDI controller plays
        and what reaches the surface. */
    struct FakeMidiRig
    {
        FakeMidiRig()
        {
            handler.addInputDevice (0, 10, "Keys", true);
            handler.addInputDevice (1, 11, "Pads", true);
            handler.addOutputDevice (0, 64, "Surface", true);
        }

        MidiInputDevice* input (int deviceId) const   { return handler.getInputDeviceById (deviceId); }

        /** Saves the device setup and loads it again, as opening a project does: every device is
            made anew, on the port of the same name, with the same id. */
        void rebuildSetup()
        {
            juce::ValueTree setup ("MidiDevices");
            handler.saveDeviceSetup (setup);
            handler.loadDeviceSetup (setup, true);
        }

        /** The threads that wrote the messages to "Surface" from the index on. */
        std::set<juce::Thread::ThreadID> writersFrom (size_t index) const
        {
            std::set<juce::Thread::ThreadID> threads;
            const auto written = ports->getWritten ("Surface");

            for (auto i = index; i < written.size(); ++i)
                threads.insert (written[i].thread);

            return threads;
        }
        MidiOutputDevice& output() const              { return *handler.getOutputDeviceList().getDevice (0); }

        /** Renders one block of the output device (which sends what was queued on it) and returns
            the messages written to the "Surface" port since the last call. */
        std::vector<std::vector<juce::uint8>> takeWritten()
        {
            juce::AudioBuffer<float> audio (0, 64);
            juce::MidiBuffer midi;
            midi.ensureSize ((size_t) output().getMidiBufferBytesForFullDrain());
            const auto pending = output().getNumPendingMidiMessages();
            output().processBlock (audio, midi);

            if (pending > 0)
                ports->waitForWritten ("Surface", taken + (size_t) pending);

            std::vector<std::vector<juce::uint8>> result;
            const auto written = ports->getWritten ("Surface");

            for (auto i = taken; i < written.size(); ++i)
                result.push_back (written[i].bytes);

            taken = written.size();
            return result;
        }

        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys", "Pads" },
                                                                                juce::StringArray { "Surface" });
        AudioEngine::Router router;
        MidiHandler handler { router, ports };
        size_t taken = 0;
    };

    inline std::vector<juce::uint8> rawBytes (std::initializer_list<int> values)
    {
        std::vector<juce::uint8> result;

        for (auto v : values)
            result.push_back ((juce::uint8) v);

        return result;
    }
}
