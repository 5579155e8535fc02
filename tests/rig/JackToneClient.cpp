/*
 * Plays and records inside JACK's process callback while the test reads the results from its own
 * thread. open sizes the buffers and registers ports and callbacks before it activates the client;
 * from then on process runs once per cycle, takes its output from nextSample and copies the inputs
 * beside it. The two sides share atomics only as flags and counters: data is written first and its
 * counter raised afterwards, so a reader must stay below the counter it has read.
 */
#include "rig/JackToneClient.h"

#include <jack/jack.h>

#include <algorithm>
#include <cmath>

namespace velunor::test
{
    namespace
    {
        // The header holds JACK's handles as void*, so it compiles without jack/jack.h; these two
        // turn them back.
        jack_client_t* asClient (void* c)   { return static_cast<jack_client_t*> (c); }
        jack_port_t* asPort (void* p)       { return static_cast<jack_port_t*> (p); }
    }

    JackToneClient::JackToneClient (const juce::String& clientName, double frequency, float amp, double maxSeconds)
        : amplitude (amp)
    {
        open (clientName, frequency, maxSeconds);
    }

    JackToneClient::JackToneClient (const juce::String& clientName, std::vector<float> signalToPlay, double maxSeconds)
        : signal (std::move (signalToPlay))
    {
        // The frequency has no effect on a signal. An empty signal ends up in the sine branch of
        // nextSample, where amplitude is still 0, so it plays silence.
        open (clientName, 0.0, maxSeconds);
    }

    void JackToneClient::open (const juce::String& clientName, double frequency, double maxSeconds)
    {
        jack_status_t status {};
        // With JackNoStartServer the call fails when the server isn't there, rather than launching
        // one.
        auto* c = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);

        if (c == nullptr)
        {
            error = "the JACK client could not open (status " + juce::String ((int) status) + ")";
            return;
        }

        client = c;
        const auto rate = (double) jack_get_sample_rate (c);
        // The phase step per sample: 480 Hz at 48000 Hz gives 2π / 100, so a period takes 100
        // samples.
        phaseDelta = juce::MathConstants<double>::twoPi * frequency / rate;

        const auto capacity = (size_t) (rate * maxSeconds);
        played.resize (capacity);

        for (auto& r : recorded)
            r.resize (capacity);

        // Two seconds at 48000 Hz make 96000 samples and 96000 / 16 + 1 = 6001 entries. Cycles of
        // 256 samples use only 375 of them.
        cycles.resize (capacity / 16 + 1);

        for (int i = 0; i < 2; ++i)
        {
            tonePorts[i] = jack_port_register (c, ("tone_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            recordPorts[i] = jack_port_register (c, ("rec_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }

        // Both callbacks are set before jack_activate, as process may run at once after it. The
        // buffers must have their final size by then too, since process writes into them without a
        // lock.
        jack_set_process_callback (c, processCallback, this);
        jack_set_xrun_callback (c, xrunCallback, this);

        if (jack_activate (c) != 0)
        {
            error = "the JACK client could not be activated";
            jack_client_close (c);
            client = nullptr;
        }
    }

    JackToneClient::~JackToneClient()
    {
        if (client != nullptr)
        {
            // Ends the callbacks before the members they use are destroyed.
            jack_deactivate (asClient (client));
            jack_client_close (asClient (client));
        }
    }

    bool JackToneClient::connect (const juce::String& source, const juce::String& destination)
    {
        if (client == nullptr || source.isEmpty() || destination.isEmpty())
            return false;

        const auto result = jack_connect (asClient (client), source.toRawUTF8(), destination.toRawUTF8());
        // EEXIST means the ports were already connected, which serves the caller as well.
        return result == 0 || result == EEXIST;
    }

    juce::String JackToneClient::findPort (const juce::String& pattern) const
    {
        if (client == nullptr)
            return {};

        juce::String name;

        // A null result means that no port matched: the name stays empty, and connect then returns
        // false for it.
        if (auto** ports = jack_get_ports (asClient (client), pattern.toRawUTF8(), nullptr, 0))
        {
            if (ports[0] != nullptr)
                name = ports[0];

            // The array belongs to JACK and is freed here; name has its own copy of the text by
            // now.
            jack_free (ports);
        }

        return name;
    }

    bool JackToneClient::connectToProgram()
    {
        bool ok = true;

        for (int i = 0; i < 2; ++i)
        {
            const auto n = juce::String (i + 1);
            // connect stands before "&& ok" so that it runs even after an earlier failure: all
            // four connections are tried, and one failure makes the result false.
            ok = connect (jack_port_name (asPort (tonePorts[i])), findPort ("^Velunor 2[^:]*:in_" + n + "$")) && ok;
            ok = connect (findPort ("^Velunor 2[^:]*:out_" + n + "$"), jack_port_name (asPort (recordPorts[i]))) && ok;
        }

        return ok;
    }

    int JackToneClient::processCallback (unsigned int numFrames, void* self)
    {
        return static_cast<JackToneClient*> (self)->process (numFrames);
    }

    int JackToneClient::xrunCallback (void* self)
    {
        auto& client = *static_cast<JackToneClient*> (self);
        const auto index = client.xruns.load();

        // Past the array's end an xrun is still counted but no longer described, so getXRunCount
        // can exceed the size of getXRuns.
        if (index < (int) client.xrunRecords.size())
            client.xrunRecords[(size_t) index] = { juce::Time::getMillisecondCounterHiRes(), client.numRecorded.load() };

        // Raised only after the record is written, so getXRuns never copies a half-written one.
        client.xruns.store (index + 1);
        return 0;
    }

    double JackToneClient::getRecordedSampleTimeMs (int position) const noexcept
    {
        if (position < 0 || position >= numRecorded.load())
            return 0.0;

        const auto end = cycles.begin() + numCycles.load();
        // Finds the first cycle that starts after the position; the one before it holds the
        // sample. With starts 0, 256 and 512, position 300 finds 512 and steps back to 256.
        const auto after = std::upper_bound (cycles.begin(), end, position, [] (int p, const Cycle& c) { return p < c.start; });
        return after == cycles.begin() ? 0.0 : std::prev (after)->timeMs;
    }

    std::vector<JackToneClient::XRun> JackToneClient::getXRuns() const
    {
        const auto count = juce::jmin (xruns.load(), (int) xrunRecords.size());
        return { xrunRecords.begin(), xrunRecords.begin() + count };
    }

    float JackToneClient::nextSample() noexcept
    {
        if (signal.empty())
        {
            const auto s = amplitude * (float) std::sin (phase);
            // Wrapping at 2π keeps the phase small, so its precision doesn't fall during a long
            // run.
            phase = std::fmod (phase + phaseDelta, juce::MathConstants<double>::twoPi);
            return s;
        }

        // Relaxed order is enough: only the process callback writes the position, and the signal
        // itself doesn't change after construction.
        const auto position = signalPlayed.load (std::memory_order_relaxed);

        if (! signalStarted.load (std::memory_order_relaxed) || position >= (int) signal.size())
            return 0.0f;

        signalPlayed.store (position + 1, std::memory_order_relaxed);
        return signal[(size_t) position];
    }

    int JackToneClient::process (unsigned int numFrames) noexcept
    {
        float* tone[2];
        const float* rec[2];

        for (int i = 0; i < 2; ++i)
        {
            tone[i] = static_cast<float*> (jack_port_get_buffer (asPort (tonePorts[i]), numFrames));
            rec[i] = static_cast<const float*> (jack_port_get_buffer (asPort (recordPorts[i]), numFrames));
        }

        const auto start = numRecorded.load();
        // Read once per cycle, so a cycle is recorded from its first sample or not at all.
        const auto record = recording.load();

        if (record && (size_t) start < played.size())
        {
            const auto cycle = numCycles.load();

            if (cycle < (int) cycles.size())
            {
                cycles[(size_t) cycle] = { start, juce::Time::getMillisecondCounterHiRes() };
                numCycles.store (cycle + 1);
            }
        }

        for (unsigned int n = 0; n < numFrames; ++n)
        {
            const auto s = nextSample();
            tone[0][n] = s;
            tone[1][n] = s;

            const auto index = (size_t) start + n;

            // Once the buffers are full, the output goes on and only the recording stops.
            if (record && index < played.size())
            {
                played[index] = s;
                recorded[0][index] = rec[0][n];
                recorded[1][index] = rec[1][n];
            }
        }

        // Stored last, so the samples below the count are complete. With room for 1000 samples and
        // cycles of 256, the fourth starts at 768, keeps 232 and stores 1000, not 1024.
        if (record)
            numRecorded.store ((int) juce::jmin (played.size(), (size_t) start + numFrames));

        return 0;
    }
}
