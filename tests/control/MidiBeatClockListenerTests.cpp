/*
 * Checks how MIDI clock pulses and transport commands become tempo reports, and how averaging,
 * ignored commands and switching off change them. The helper moves a simulated clock in
 * milliseconds, hands each message over with that time and runs the pending update by hand, so a
 * report arrives before the next message is sent. A measurement takes a reference pulse and six
 * more; tests that count measurements therefore send one pulse first and then go on in sixes. The
 * last test leaves the helper aside and sends from a second thread while the test's own thread
 * switches the settings and runs the updates.
 */
#include <gtest/gtest.h>

#include "control/MidiBeatClockListener.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    /** A listener whose callback records every report. The asynchronous update is run by hand
        (handleUpdateNowIfNeeded), as the message loop would run it. */
    struct RecordingListener
    {
        struct Report
        {
            int command;
            double tempo;
        };

        RecordingListener()
        {
            // The callback keeps a pointer to this object, so a RecordingListener must stay where
            // it was constructed and must not be copied or moved.
            listener.setTempoCallback ([this] (int command, double tempo) { reports.push_back ({ command, tempo }); });
        }

        /** Sends pulses spaced for that tempo (24 to the quarter note) and runs the update after
            each; returns the tempo reported after each pulse (-1 for none). */
        std::vector<double> pulses (int count, double bpm)
        {
            std::vector<double> reported;

            for (int i = 0; i < count; ++i)
            {
                // At 120 BPM a pulse lasts 60000 / 120 / 24 = 20.833 ms. Time moves on before the
                // pulse is sent, so a new tempo holds from the first interval of its run.
                nowMs += 60000.0 / bpm / 24.0;
                // Cleared for each pulse, so a pulse without a report gives -1 and not the tempo
                // of the one before. Afterwards reports holds only what the last pulse caused.
                reports.clear();
                listener.handleMessage (juce::MidiMessage::midiClock(), nowMs);
                listener.handleUpdateNowIfNeeded();
                reported.push_back (reports.empty() ? -1.0 : reports.back().tempo);
            }

            return reported;
        }

        /** The tempo reported at the end of each measurement (every sixth pulse after the
            reference pulse). */
        std::vector<double> measurements (int count, double bpm)
        {
            // Works only in step with the listener: the pulse sent last must have been the
            // reference or the end of a measurement. Otherwise the sixth pulse here falls into the
            // middle of one.
            std::vector<double> result;

            for (int i = 0; i < count; ++i)
                result.push_back (pulses (6, bpm).back());

            return result;
        }

        // Neither moves the time on nor clears the reports; callers that need either do it
        // themselves.
        void send (const juce::MidiMessage& message)
        {
            listener.handleMessage (message, nowMs);
            listener.handleUpdateNowIfNeeded();
        }

        MidiBeatClockListener listener;
        std::vector<Report> reports;
        double nowMs = 50000.0;
    };
}

TEST (MidiBeatClockListener, StartsInactiveWithoutDeviceAt120Stopped)
{
    MidiBeatClockListener listener;

    EXPECT_FALSE (listener.isActive());
    EXPECT_FALSE (listener.isAveraging());
    EXPECT_FALSE (listener.getIgnoreCommands());
    EXPECT_EQ (listener.getDeviceId(), -1);
    EXPECT_EQ (listener.getOffset(), 0);
    EXPECT_EQ (listener.getClockTempo(), 120.0);
    EXPECT_EQ (listener.getLastCommand(), MidiBeatClockListener::stopped);
}

TEST (MidiBeatClockListener, InactiveItIgnoresEverythingAndReportsNothing)
{
    RecordingListener r;

    for (const auto& message : { juce::MidiMessage::midiStart(), juce::MidiMessage::midiContinue() })
        r.listener.handleMessage (message, r.nowMs);

    r.pulses (30, 90.0);
    EXPECT_FALSE (r.listener.isUpdatePending());
    EXPECT_TRUE (r.reports.empty());
    // Thirty pulses would be enough for four measurements at 90 BPM, so a tempo still at 120 shows
    // that none was made.
    EXPECT_EQ (r.listener.getClockTempo(), 120.0);
    EXPECT_EQ (r.listener.getLastCommand(), MidiBeatClockListener::stopped);

    // An update that was pending when sync went off calls nothing either.
    r.listener.setActive (true);
    // Sent without running the update, so that it is still pending when the listener is switched
    // off.
    r.listener.handleMessage (juce::MidiMessage::midiStart(), r.nowMs);
    r.listener.setActive (false);
    r.listener.handleUpdateNowIfNeeded();
    EXPECT_TRUE (r.reports.empty());
}

TEST (MidiBeatClockListener, WithoutAveragingEverySixthPulseReportsTheMeasuredTempo)
{
    RecordingListener r;
    r.listener.setActive (true);

    // The first pulse only sets the reference; every pulse reports the current tempo.
    auto reported = r.pulses (1 + 6 + 6, 120.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (reported[(size_t) i], 120.0) << "pulse " << i << ": still the start tempo";

    // Already the first measurement must be 96 exactly, with nothing left of the 120 before: six
    // pulses at 96 BPM take 156.25 ms, and 15000 / 156.25 = 96.
    const auto later = r.measurements (3, 96.0);
    for (auto t : later)
        EXPECT_NEAR (t, 96.0, 1.0e-9);

    // One faster pulse only opens the next measurement; the report repeats the last finished one.
    EXPECT_NEAR (r.pulses (1, 150.0).back(), 96.0, 1.0e-9) << "no new measurement before the sixth pulse";
    EXPECT_EQ (r.reports.back().command, MidiBeatClockListener::stopped) << "pulses repeat the last command";
}

TEST (MidiBeatClockListener, PulsesTwentyPoint833MsApartReport120Bpm)
{
    for (const bool averaging : { false, true })
    {
        SCOPED_TRACE (averaging ? "averaging" : "single measurements");
        RecordingListener r;
        // Switched on before the listener is active, averaging starts from a history of 120s; in
        // the other order the history would be empty.
        r.listener.setAveraging (averaging);
        r.listener.setActive (true);

        std::vector<double> reported;

        // Pulse 0 is the reference, and pulses 6, 12, 18 and 24 each end a measurement, which
        // makes the four tempi expected below.
        for (int pulse = 0; pulse <= 6 * 4; ++pulse)
        {
            r.nowMs += 20.833;
            r.send (juce::MidiMessage::midiClock());

            if (pulse > 0 && pulse % 6 == 0)
                reported.push_back (r.reports.back().tempo);
        }

        ASSERT_EQ (reported.size(), 4u);

        // Six pulses take 124.998 ms, and 15000 / 124.998 is about 120.002. Single measurements
        // are reported unrounded and need a tolerance; a mean is rounded to a whole number and can
        // be compared exactly.
        for (auto tempo : reported)
        {
            if (averaging)
                EXPECT_EQ (tempo, 120.0) << "the mean of 120.002 and the start values, rounded";
            else
                EXPECT_NEAR (tempo, 120.0, 0.005);
        }
    }
}

TEST (MidiBeatClockListener, BurstsMeasureNothingAndTheTempoStaysInTheClocksRange)
{
    struct Case
    {
        const char* name;
        double pulseMs;          // between the six pulses after the reference
        double expectedTempo;    // reported after the sixth
    };

    // Six pulses are a quarter of a quarter note, so the tempo is 15000 divided by their time in
    // ms. 2 ms pulses take 12 ms, below the 15 ms limit: nothing is measured and the start tempo
    // stays. 2.6 ms pulses take 15.6 ms, which counts and gives 961 BPM, then held at 300. At the
    // lower end 10 BPM is held at 20.
    const Case cases[] = {
        { "all at once", 0.0, 120.0 },
        { "a burst within 15 ms", 2.0, 120.0 },
        { "a clock going back", -1.0, 120.0 },
        { "961 BPM is held at 300", 2.6, 300.0 },
        { "400 BPM is held at 300", 60000.0 / 400.0 / 24.0, 300.0 },
        { "300 BPM", 60000.0 / 300.0 / 24.0, 300.0 },
        { "20 BPM", 60000.0 / 20.0 / 24.0, 20.0 },
        { "10 BPM is held at 20", 60000.0 / 10.0 / 24.0, 20.0 },
    };

    for (const bool averaging : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (averaging ? ", averaging" : ""));
            RecordingListener r;
            r.listener.setActive (true);
            // Set after setActive, so the history is empty and the first mean is the measurement
            // itself. Both modes can then share one expected value.
            r.listener.setAveraging (averaging);
            r.send (juce::MidiMessage::midiClock());   // the reference

            for (int pulse = 0; pulse < 6; ++pulse)
            {
                r.nowMs += c.pulseMs;
                r.send (juce::MidiMessage::midiClock());
            }

            ASSERT_FALSE (r.reports.empty());
            EXPECT_NEAR (r.reports.back().tempo, c.expectedTempo, 1.0e-6);
            EXPECT_TRUE (std::isfinite (r.listener.getClockTempo()));

            // The next six pulses measure from the last pulse of the six before.
            if (! averaging)
            {
                // This holds after a discarded burst too: its last pulse becomes the reference.
                // Measured from the old one, the 2 ms burst would add 12 ms to the 150 ms and give
                // about 92.6 BPM instead of 100.
                EXPECT_NEAR (r.measurements (1, 100.0).back(), 100.0, 1.0e-9);
            }
        }
    }
}

TEST (MidiBeatClockListener, WithCommandsIgnoredPulsesReportTheTempoAlone)
{
    RecordingListener r;
    r.listener.setActive (true);
    // Leaves a real command behind, so that noCommand in the reports below comes from ignoring and
    // not from there having been no command.
    r.send (juce::MidiMessage::midiStart());
    r.listener.setIgnoreCommands (true);

    // The start command began a new measurement, so this pulse is its reference.
    r.pulses (1, 100.0);
    const auto tempi = r.measurements (2, 100.0);
    EXPECT_NEAR (tempi.back(), 100.0, 1.0e-9);

    for (const auto& report : r.reports)
        EXPECT_EQ (report.command, MidiBeatClockListener::noCommand);

    // A command that arrived before they were ignored is still reported once.
    r.listener.setIgnoreCommands (false);
    // Handed over without running the update: the command is accepted while commands still count,
    // and reported only after they are ignored.
    r.listener.handleMessage (juce::MidiMessage::midiStop(), r.nowMs);
    r.listener.setIgnoreCommands (true);
    r.reports.clear();
    r.listener.handleUpdateNowIfNeeded();
    ASSERT_EQ (r.reports.size(), 1u);
    EXPECT_EQ (r.reports[0].command, MidiBeatClockListener::stopped);

    // The pending command was used up by that one report, so the next pulse carries none.
    r.reports.clear();
    r.pulses (1, 100.0);
    ASSERT_EQ (r.reports.size(), 1u);
    EXPECT_EQ (r.reports[0].command, MidiBeatClockListener::noCommand);

    // Not ignored, every update carries the last command, pulses too.
    r.listener.setIgnoreCommands (false);
    // The last command is kept while commands are ignored, and shows again as soon as they are
    // not.
    r.reports.clear();
    r.pulses (1, 100.0);
    ASSERT_EQ (r.reports.size(), 1u);
    EXPECT_EQ (r.reports[0].command, MidiBeatClockListener::stopped);
}

TEST (MidiBeatClockListener, AveragingEasesFromTheStartHistoryAndRestartsOnJumps)
{
    struct Case
    {
        const char* name;
        bool averagingBeforeActive;   // averaging switched on before sync: the history is ten times 120
        std::vector<std::pair<int, double>> runs;   // (measurements, BPM)
        std::vector<double> expected;               // reported after each measurement
    };

    // A history of ten 120s keeps its length, and each measurement replaces one entry. With 126
    // the first mean is (9 * 120 + 126) / 10 = 120.6, reported as 121, the third 121.8, reported
    // as 122, and the tenth is 126. A first 125 gives 120.5, which rounds up to 121. An empty
    // history grows instead: 100 and then 108 give 104, while 120 followed by 140 exceeds the 10
    // BPM limit and starts over at 140.
    const Case cases[] = {
        { "126 eases up from 120", true, { { 11, 126.0 } },
          { 121, 121, 122, 122, 123, 124, 124, 125, 125, 126, 126 } },
        { "a jump of more than 10 BPM restarts", true, { { 1, 120.0 }, { 2, 140.0 } }, { 120, 140, 140 } },
        { "averaging switched on after sync starts empty", false, { { 2, 126.0 } }, { 126, 126 } },
        { "a jump of 10 BPM or less keeps averaging", false, { { 1, 100.0 }, { 1, 108.0 } }, { 100, 104 } },
        { "the mean is rounded half away from zero", true, { { 1, 125.0 } }, { 121 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingListener r;

        // The order of these two calls decides what the history holds at the start.
        if (c.averagingBeforeActive)
        {
            r.listener.setAveraging (true);
            r.listener.setActive (true);
        }
        else
        {
            r.listener.setActive (true);
            r.listener.setAveraging (true);
        }

        r.pulses (1, 120.0);   // the reference

        std::vector<double> reported;
        // The runs follow one another without a new reference, as each ends on the last pulse of a
        // measurement.
        for (const auto& [count, bpm] : c.runs)
            for (auto t : r.measurements (count, bpm))
                reported.push_back (t);

        ASSERT_EQ (reported.size(), c.expected.size());
        for (size_t i = 0; i < reported.size(); ++i)
            EXPECT_EQ (reported[i], c.expected[i]) << "measurement " << i + 1;
    }
}

TEST (MidiBeatClockListener, TheHistoryIsARingOfTwentyOne)
{
    RecordingListener r;
    // Active before averaging, so the history starts empty and can grow to its full length.
    r.listener.setActive (true);
    r.listener.setAveraging (true);
    r.pulses (1, 100.0);

    // 21 measurements at 100 fill the ring; 21 more at 104 replace them one by one.
    r.measurements (21, 100.0);
    // 104 is within 10 BPM of 100, so the history is not restarted and the old values leave it one
    // at a time.
    const auto reported = r.measurements (21, 104.0);

    // The means before rounding are 2104 / 21 = 100.19 and, with eleven entries replaced, 2144 /
    // 21 = 102.10. Only after the 21st are all the 100s gone.
    EXPECT_EQ (reported.front(), std::round ((20 * 100.0 + 104.0) / 21.0));
    EXPECT_EQ (reported[10], std::round ((10 * 100.0 + 11 * 104.0) / 21.0));
    EXPECT_EQ (reported.back(), 104.0);
}

TEST (MidiBeatClockListener, CommandsSetTheStateUnlessIgnored)
{
    struct Case
    {
        const char* name;
        bool ignore;
        juce::MidiMessage message;
        int expectedCommand;
        bool expectReport;
    };

    const Case cases[] = {
        { "start", false, juce::MidiMessage::midiStart(), MidiBeatClockListener::started, true },
        { "continue", false, juce::MidiMessage::midiContinue(), MidiBeatClockListener::continued, true },
        { "stop", false, juce::MidiMessage::midiStop(), MidiBeatClockListener::stopped, true },
        { "ignored start", true, juce::MidiMessage::midiStart(), MidiBeatClockListener::continued, false },
        { "ignored stop", true, juce::MidiMessage::midiStop(), MidiBeatClockListener::continued, false },
        { "a note is no command", false, juce::MidiMessage::noteOn (1, 60, 0.5f), MidiBeatClockListener::continued, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingListener r;
        r.listener.setActive (true);
        // Continue serves as the starting state because no case that leaves the state alone could
        // be confused with it: a start or stop let through by mistake would change it.
        r.send (juce::MidiMessage::midiContinue());
        r.reports.clear();

        r.listener.setIgnoreCommands (c.ignore);
        r.send (c.message);

        EXPECT_EQ (r.listener.getLastCommand(), c.expectedCommand);
        // Asserted, not just expected, because back() on an empty vector is undefined.
        ASSERT_EQ (r.reports.size(), c.expectReport ? 1u : 0u);
        if (c.expectReport)
        {
            EXPECT_EQ (r.reports.back().command, c.expectedCommand);
            // A command reports the current tempo as well, here still the start tempo since no
            // pulse was sent.
            EXPECT_EQ (r.reports.back().tempo, 120.0);
        }
    }
}

TEST (MidiBeatClockListener, StartAndContinueRestartTheMeasurementButIgnoredOnesDoNot)
{
    // Each command runs with 100 BPM pulses, which differ from the start tempo of 120, so the
    // pulse that ends a measurement can be seen in the reports.
    for (const auto& command : { juce::MidiMessage::midiStart(), juce::MidiMessage::midiContinue() })
    {
        for (const bool ignore : { false, true })
        {
            SCOPED_TRACE (juce::String (command.getDescription() + (ignore ? " ignored" : "")).toStdString());
            RecordingListener r;
            r.listener.setActive (true);
            r.listener.setIgnoreCommands (ignore);

            r.pulses (1, 100.0);   // reference
            r.pulses (3, 100.0);
            // Sent at the time of the fourth pulse, as send does not move the clock.
            r.send (command);

            // Restarted: the next pulse is a new reference and six more measure. Not restarted:
            // the three pulses so far count, and the interval runs from the old reference.
            const auto reported = r.pulses (7, 100.0);

            // Ignored, three pulses already count and index 2 is the sixth after the old
            // reference. Obeyed, index 0 is the new reference and index 6 the sixth after it, so
            // index 5 must still show 120.
            if (ignore)
            {
                EXPECT_NE (reported[2], 120.0) << "measured on the sixth pulse since the reference";
                EXPECT_EQ (reported[1], 120.0);
            }
            else
            {
                EXPECT_EQ (reported[5], 120.0);
                EXPECT_NEAR (reported[6], 100.0, 1.0e-9);
            }
        }
    }
}

TEST (MidiBeatClockListener, SettersStoreTheirValues)
{
    MidiBeatClockListener listener;

    listener.setOffset (-256);
    EXPECT_EQ (listener.getOffset(), -256);
    listener.setOffset (4800);
    EXPECT_EQ (listener.getOffset(), 4800);

    listener.setIgnoreCommands (true);
    EXPECT_TRUE (listener.getIgnoreCommands());

    struct Case { int newId, previousId, expected; };
    // The second number is the id stored by the case before, so the order of the cases matters. A
    // negative id is stored as -1, no device, while 0 is a valid id.
    const Case cases[] = { { 12, -1, 12 }, { 14, 12, 14 }, { -1, 14, -1 }, { -7, -1, -1 }, { 0, -1, 0 } };

    for (const auto& c : cases)
    {
        listener.setDevice (c.newId, c.previousId);
        EXPECT_EQ (listener.getDeviceId(), c.expected) << c.newId;
    }
}

//==============================================================================
TEST (MidiBeatClockListenerConcurrency, MidiThreadMeasuresWhileTheMessageThreadSwitches)
{
    MidiBeatClockListener listener;
    // Atomic, so that the callback may count and flag from whichever thread runs it.
    std::atomic<int> reports { 0 };
    std::atomic<bool> badReport { false };
    listener.setTempoCallback ([&] (int command, double tempo)
    {
        // Written as a negated condition so that NaN, for which every comparison is false, is
        // flagged too.
        if (! (tempo > 0.0 && std::isfinite (tempo)) || command < MidiBeatClockListener::noCommand || command > 2)
            badReport.store (true);
        reports.fetch_add (1);
    });
    listener.setActive (true);

    std::atomic<bool> stop { false };
    std::atomic<int> messagesSent { 0 };

    std::thread midiThread ([&]
    {
        double now = 1000.0;

        for (int i = 0; ! stop.load(); ++i)
        {
            // The integer division comes first: the tempo rises by 1 BPM every 240 messages, from
            // 100 to 159, and then starts over. The time is only computed, so the thread sends as
            // fast as it can.
            now += 60000.0 / (100.0 + (i / 240) % 60) / 24.0;

            // Of every 500 messages the first is a start and the one at 250 a stop; the rest are
            // pulses, enough between two commands for many measurements.
            if (i % 500 == 0)
                listener.handleMessage (juce::MidiMessage::midiStart(), now);
            else if (i % 500 == 250)
                listener.handleMessage (juce::MidiMessage::midiStop(), now);
            else
                listener.handleMessage (juce::MidiMessage::midiClock(), now);

            messagesSent.fetch_add (1);
        }
    });

    // Waits for the first message, as the rounds below could otherwise be over before the thread
    // has begun to send.
    while (messagesSent.load() == 0)
        std::this_thread::yield();

    for (int round = 0; round < 3000; ++round)
    {
        // The periods 3, 7 and 2 share no factor, so every combination of the three switches
        // occurs within 42 rounds.
        listener.setAveraging (round % 3 != 0);
        listener.setActive (round % 7 != 0);
        listener.setIgnoreCommands (round % 2 == 0);
        listener.setOffset (round);
        listener.handleUpdateNowIfNeeded();
    }

    stop.store (true);
    // From here on a single thread uses the listener, so the final state no longer depends on
    // timing.
    midiThread.join();

    // Both switches are set again because the last round may have left them in any position. The
    // stop that follows is then certain to be accepted, which fixes the last command and gives at
    // least one report.
    listener.setActive (true);
    listener.setIgnoreCommands (false);
    listener.handleMessage (juce::MidiMessage::midiStop(), 1.0e9);
    listener.handleUpdateNowIfNeeded();

    EXPECT_FALSE (badReport.load());
    EXPECT_GT (reports.load(), 0);
    EXPECT_EQ (listener.getLastCommand(), MidiBeatClockListener::stopped);
}
