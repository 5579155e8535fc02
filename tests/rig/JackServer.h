#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <functional>

namespace velunor::test
{
    /** A private JACK server with the dummy backend (48 kHz, 256 samples, 8 in, 8 out, real-time where allowed), started
        the first time a test asks for it and stopped when the test process ends. Its name is one
        of eight that no other running test process uses, so test processes running in parallel
        never share a server.
        JACK_DEFAULT_SERVER is set to it, so JUCE's "JACK" device type opens it. */
    class JackServer
    {
    public:
        static constexpr double sampleRate = 48000.0;
        /** 256 samples, or VELUNOR_TEST_JACK_PERIOD when set (the end-to-end runs). */
        static int getBlockSize();
        static constexpr int numChannels = 8;

        /** Starts the server when it is not running; false (with a reason) when it can't. */
        static bool ensureRunning (juce::String& error);

        /** Stops it (called at the end of the test process). */
        static void stop();

        /** Stops the running server and starts it again under its name with other channel
            counts of the dummy backend ("-C" capture, "-P" playback): an audio device that changes
            under the program. restartWithChannels (numChannels, numChannels) brings the usual
            server back. False (with a reason) when it does not come up. */
        static bool restartWithChannels (int numInputs, int numOutputs, juce::String& error);

        /** Stops the running server and keeps its name for restartWithChannels: a device gone. */
        static void stopKeepingName();

        static juce::String getName();

        /** Prints the last lines jackd wrote (it runs verbose): when a test fails because a
            client was refused, the server's side of it is there. Nothing when no server runs. */
        static void printEndOfOutput (int numLines = 80);

        /** Opens the test server's device in the manager with the "JACK" type; null when none
            opens. Under a heavy load (many test processes at once) a JACK client can fail to
            connect and JUCE then lists no JACK device: the list is scanned again and the device
            opened by name, a few times. */
        static juce::AudioIODevice* openDevice (juce::AudioDeviceManager& manager);

        /** Runs open() and, while the manager has no device, scans the JACK devices again and
            runs it again, a few times (see openDevice). */
        static void retryWhileBusy (juce::AudioDeviceManager& manager, const std::function<void()>& open);

    private:
        static bool startOnce (juce::String& error);
        static bool startServer (const juce::String& name, juce::String& error,
                                 int numInputs = numChannels, int numOutputs = numChannels);
    };
}
