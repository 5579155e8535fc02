#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace velunor::test
{
    /** A small JACK client on the test server (JackServer): it plays a sine into its two output
        ports ("tone_1", "tone_2") and records its two input ports ("rec_1", "rec_2"), with the
        tone it played beside them, for as long as its buffers last. It counts the server's
        xruns. Connect its ports to the program's with connect / connectToProgram.

        Given a signal in place of a tone, it plays that signal once from startPlaying on (and
        silence before and after it) into both output ports.

        The recording is preallocated; the JACK process callback neither allocates nor locks.
    */
    class JackToneClient
    {
    public:
        JackToneClient (const juce::String& clientName, double frequency, float amplitude, double maxSeconds);

        /** Plays the signal (samples at the server's rate) once, from startPlaying on. */
        JackToneClient (const juce::String& clientName, std::vector<float> signal, double maxSeconds);
        ~JackToneClient();

        bool isOpen() const noexcept   { return client != nullptr; }
        juce::String getError() const  { return error; }

        /** Connects two ports by full name; true when connected. */
        bool connect (const juce::String& source, const juce::String& destination);

        /** The full name of the first port matching the pattern (JACK's regular expressions). */
        juce::String findPort (const juce::String& pattern) const;

        /** Connects tone_1/2 to the program's first two inputs and its first two outputs to
            rec_1/2 (the program's JACK client is named "Velunor 2", cmake/VelunorJuce.cmake). */
        bool connectToProgram();

        /** Starts recording from the next cycle on (the tone plays all the time). */
        void startRecording() noexcept   { recording.store (true); }

        /** Starts the signal from its beginning at the next cycle. */
        void startPlaying() noexcept     { signalStarted.store (true); }

        /** Samples of the signal played so far. */
        int getNumPlayed() const noexcept   { return signalPlayed.load(); }

        int getNumRecorded() const noexcept   { return numRecorded.load(); }

        /** When the cycle that recorded a sample began (juce::Time::getMillisecondCounterHiRes),
            or 0 for a sample not recorded yet. A loaded server can run slower than the clock
            (a late cycle is not made up), so a time that the program measures with the clock
            is compared with this, not with a count of samples. */
        double getRecordedSampleTimeMs (int position) const noexcept;
        int getXRunCount() const noexcept     { return xruns.load(); }

        /** When an xrun was reported (juce::Time::getMillisecondCounterHiRes) and how many
            samples were recorded by then; the first 256. */
        struct XRun
        {
            double timeMs = 0.0;
            int position = 0;
        };

        std::vector<XRun> getXRuns() const;

        /** The tone played on a port and what came back on the matching input, sample by sample
            from the start of the recording. */
        const std::vector<float>& getPlayed() const noexcept   { return played; }
        const std::vector<float>& getRecorded (int port) const noexcept   { return recorded[(size_t) port]; }

    private:
        static int processCallback (unsigned int numFrames, void* self);
        static int xrunCallback (void* self);
        void open (const juce::String& clientName, double frequency, double maxSeconds);
        int process (unsigned int numFrames) noexcept;
        float nextSample() noexcept;

        void* client = nullptr;
        void* tonePorts[2] {};
        void* recordPorts[2] {};
        juce::String error;

        double phase = 0.0, phaseDelta = 0.0;
        float amplitude = 0.0f;

        std::vector<float> signal;
        std::atomic<bool> signalStarted { false };
        std::atomic<int> signalPlayed { 0 };

        std::vector<float> played;
        std::vector<float> recorded[2];
        std::atomic<bool> recording { false };
        std::atomic<int> numRecorded { 0 };

        struct Cycle
        {
            int start = 0;
            double timeMs = 0.0;
        };

        std::vector<Cycle> cycles;              // one per recorded cycle, preallocated for cycles of 16 samples
        std::atomic<int> numCycles { 0 };
        std::atomic<int> xruns { 0 };
        std::array<XRun, 256> xrunRecords {};
    };
}
