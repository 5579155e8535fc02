/*
 * Runs a processor's MIDI settings against fixed event lists and compares what comes out, byte for
 * byte. The helpers turn lists of events into a MIDI buffer, send it through the same steps as an
 * audio pass, and read the buffer back as events. The table-driven cases then check the order in
 * which channel choice, mute, filter, key zone and modifiers act, as well as storing, copying,
 * notifying and learning. Calls to prepare() come before the passes, and change messages are
 * counted after the message loop has run. Two tests edit settings on the test thread while another
 * thread keeps making passes, and count any half-written state that it sees.
 */
#include <gtest/gtest.h>

#include "model/ProcessorMidiProperties.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

using velunor::test::ChangeCounter;
using velunor::test::RealtimeGuard;

namespace
{
    /** One MIDI event as the tests compare it: its sample position and its bytes. */
    struct Event
    {
        int position = 0;
        // Raw bytes rather than a juce::MidiMessage, so a test can also write down an event that
        // is cut short, such as a lone 0x90.
        std::vector<juce::uint8> bytes;

        // Position and bytes must both agree. Comparing two vectors of events also goes through
        // this operator, so the order of events counts as well.
        bool operator== (const Event& other) const { return position == other.position && bytes == other.bytes; }
    };

    // Lets GoogleTest print an event when a comparison fails. A note-on at sample 5 on channel 1,
    // note 60, velocity 100 prints as "@5: 90 3c 64".
    [[maybe_unused]] std::ostream& operator<< (std::ostream& out, const Event& e)
    {
        out << "@" << e.position << ":";

        // The cast makes the byte a number for toHexString, and the padding gives each byte two
        // digits, so 0 shows as "00".
        for (auto b : e.bytes)
            out << " " << juce::String::toHexString ((int) b).paddedLeft ('0', 2);

        return out;
    }

    // Copies the bytes out of the message, so the event stays valid after the temporary message
    // passed in by the helpers below is gone.
    Event event (int position, const juce::MidiMessage& m)
    {
        return { position, std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize()) };
    }

    // With velocity 0 the status byte is still 0x90, yet MIDI treats the message as a note-off.
    // The mute, filter and learning cases rely on that form.
    Event noteOn (int position, int channel, int note, juce::uint8 velocity = 100)
    {
        return event (position, juce::MidiMessage::noteOn (channel, note, velocity));
    }

    // JUCE fills in a release velocity of 0 here. The note release test compares whole messages
    // with this one, so inserted note-offs must carry the same velocity.
    Event noteOff (int position, int channel, int note)
    {
        return event (position, juce::MidiMessage::noteOff (channel, note));
    }

    Event controller (int position, int channel, int number, int value)
    {
        return event (position, juce::MidiMessage::controllerEvent (channel, number, value));
    }

    // The program is zero-based as in the message itself, while filter entries count programs from
    // 1.
    Event programChange (int position, int channel, int program)
    {
        return event (position, juce::MidiMessage::programChange (channel, program));
    }

    // The value has 14 bits, sent with the low seven first: 100 becomes the data bytes 0x64 and
    // 0x00.
    Event pitchWheel (int position, int channel, int value)
    {
        return event (position, juce::MidiMessage::pitchWheel (channel, value));
    }

    // The payload is given without its frame. createSysExMessage puts 0xf0 before it and 0xf7
    // after it, so these ten bytes become a twelve-byte message.
    Event sysEx (int position)
    {
        const juce::uint8 data[] = { 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x11, 0x22, 0x33 };
        return event (position, juce::MidiMessage::createSysExMessage (data, (int) sizeof (data)));
    }

    // A clock is a single status byte without a channel, which makes it a probe for how channel
    // rules treat system messages.
    Event clock (int position)
    {
        return event (position, juce::MidiMessage::midiClock());
    }

    // addEvent places an event after those already at the same sample position, so events that
    // share a position keep the order of the list.
    juce::MidiBuffer makeBuffer (const std::vector<Event>& events)
    {
        juce::MidiBuffer buffer;
        // Space is reserved up front so that events added during a pass need not grow the buffer.
        // A three-byte message takes nine bytes with its position and size, so the 200 notes of
        // the largest test need 1800.
        buffer.ensureSize (4096);

        for (auto& e : events)
            buffer.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);

        return buffer;
    }

    // The iterator's data pointer refers into the buffer, so each event takes its own copy of the
    // bytes and can outlive it.
    std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
    {
        std::vector<Event> events;

        for (const auto m : buffer)
            events.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });

        return events;
    }

    /** Runs one MIDI pass the way the processor's audio pass does, inside a real-time guard. */
    std::vector<Event> runPass (ProcessorMidiProperties& props, const std::vector<Event>& input)
    {
        // The buffer is filled before the guard begins and read back after its scope has ended,
        // because both steps allocate memory. The guard covers just the calls that belong to the
        // audio pass.
        auto buffer = makeBuffer (input);

        {
            RealtimeGuard guard;

            // The request is taken first and the held notes are released before processMidi.
            // releaseHeldNotes gets no buffer, so its note-offs appear in the block that
            // processMidi then works on.
            if (props.consumeNoteReleaseRequest())
                props.releaseHeldNotes();

            props.processMidi (buffer);
        }

        return eventsOf (buffer);
    }

    /** Runs the message loop until every message posted before this call was delivered. */
    void deliverPendingMessages()
    {
        // A marker is posted behind the messages already waiting, and the loop runs until the
        // marker arrives. Without this a test could read a change count before an asynchronous
        // broadcast was delivered, and a wrong extra broadcast would go unnoticed.
        std::atomic<bool> reached { false };
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        // ASSERT_TRUE needs a function that returns void. A failure here leaves this helper, not
        // the test that called it, so the test goes on.
        ASSERT_TRUE (velunor::test::pumpUntil ([&reached] { return reached.load(); }));
    }

    // Keeps the order and takes the values unchecked, since the tests compare channels in
    // selection order and also pass in duplicates and invalid numbers on purpose.
    juce::Array<int> midiChannelList (std::initializer_list<int> list)
    {
        return juce::Array<int> (list);
    }
}

//==============================================================================
TEST (ProcessorMidiProperties, MidiPassShapesTheBlock)
{
    using Props = ProcessorMidiProperties;
    using Entry = ProcessorMidiFilterEntry;

    struct Case
    {
        const char* name;
        // Applied after the held notes were played, so the settings under test can't affect them.
        std::function<void (Props&)> configure;
        std::vector<Event> held;     // passed through a default pass first, so the keyboard state holds them
        std::vector<Event> input;
        std::vector<Event> expected;
    };

    // Some expected values need working out. Transposing 120 by 10 gives 130, which wraps to 130 -
    // 128 = 2, and 2 - 5 = -3 wraps to 125. Under mute, a pedal value of 63 counts as a release
    // and passes, while 64 counts as pressed and is dropped. With the key zone alone, a note-off
    // for 50 on channel 2 passes because 50 is held on channel 7: the held check looks at all
    // channels.
    const Case cases[] = {
        { "untouched when every switch is off, system exclusive included",
          [] (Props&) {}, {},
          { noteOn (0, 3, 60), sysEx (4), clock (8), controller (9, 16, 7, 100) },
          { noteOn (0, 3, 60), sysEx (4), clock (8), controller (9, 16, 7, 100) } },

        { "channel 5 keeps only channel 5 and drops system messages",
          [] (Props& p) { p.selectChannel (5, true, 0); }, {},
          { noteOn (0, 3, 60), noteOn (1, 5, 61), sysEx (2), clock (3), controller (4, 5, 1, 2), programChange (5, 6, 0) },
          { noteOn (1, 5, 61), controller (4, 5, 1, 2) } },

        { "two channels keep both",
          [] (Props& p) { p.selectChannel (16, true, 0); p.selectChannel (1, false, 0); }, {},
          { noteOn (0, 1, 60), noteOn (0, 2, 60), noteOn (0, 16, 60) },
          { noteOn (0, 1, 60), noteOn (0, 16, 60) } },

        { "MIDI mute lets note-offs and pedal releases through",
          [] (Props& p) { p.setMidiMuted (true); }, {},
          { noteOff (0, 1, 60), noteOn (1, 1, 61, 0), controller (2, 1, 64, 0), controller (3, 1, 64, 127),
            noteOn (4, 1, 62, 100), controller (5, 1, 66, 63), controller (6, 1, 66, 64), controller (7, 1, 7, 0),
            sysEx (8), pitchWheel (9, 1, 0) },
          { noteOff (0, 1, 60), noteOn (1, 1, 61, 0), controller (2, 1, 64, 0), controller (5, 1, 66, 63) } },

        { "a filter entry of type 4 mode 0 number 1 drops program change 0",
          [] (Props& p) { p.getFilter().addEntry (Entry (4, 0, 0, 127, 1), 0); p.getFilter().setEnabled (true, 0); }, {},
          { programChange (0, 1, 0), programChange (1, 1, 1), noteOn (2, 1, 60), sysEx (3) },
          { programChange (1, 1, 1), noteOn (2, 1, 60), sysEx (3) } },

        { "a disabled filter drops nothing",
          [] (Props& p) { p.getFilter().addEntry (Entry (2, 2, 0, 0, 0), 0); }, {},
          { noteOn (0, 1, 60), noteOff (1, 1, 60) },
          { noteOn (0, 1, 60), noteOff (1, 1, 60) } },

        { "any matching entry drops, positions and order of the rest are kept",
          [] (Props& p)
          {
              // A controller range with both ends included: 10 and 20 are dropped, 9 and 21 stay.
              p.getFilter().addEntry (Entry (3, 1, 10, 20, 0), 0);
              // Type 0 in mode 0 tests a single note-on number and ignores the range fields.
              // Note-on 64 is dropped, while note-on 63 and the note-off for 64 pass.
              p.getFilter().addEntry (Entry (0, 0, 0, 0, 64), 0);
              p.getFilter().setEnabled (true, 0);
          }, {},
          { controller (0, 1, 9, 1), controller (10, 1, 10, 1), noteOn (10, 1, 64), noteOn (10, 1, 63),
            controller (10, 1, 21, 1), controller (50, 1, 20, 1), noteOff (50, 1, 64) },
          { controller (0, 1, 9, 1), noteOn (10, 1, 63), controller (10, 1, 21, 1), noteOff (50, 1, 64) } },

        { "key zone 60 to 72 with transpose 12 drops notes outside the zone",
          [] (Props& p)
          {
              // The zone looks at the note as it arrives, before the transpose. Note 72 passes and
              // leaves as 84, although 84 is outside the zone. Note 59 is dropped, although 59 +
              // 12 = 71 would be inside.
              p.getKeyZone().setLowerNote (60, 0);
              p.getKeyZone().setUpperNote (72, 0);
              p.getKeyZone().setEnabled (true, 0);
              p.getModifiers().setTranspose (12, false, 0);
              p.getModifiers().setEnabled (true, false, 0);
          }, {},
          { noteOn (0, 1, 80), noteOn (1, 1, 60), noteOn (2, 1, 72), noteOn (3, 1, 59), noteOff (4, 1, 80),
            controller (6, 1, 1, 5) },
          { noteOn (1, 1, 72), noteOn (2, 1, 84), controller (6, 1, 1, 5) } },

        { "key zone 60 to 72 with transpose 12: a note-off 80 passes while 92 is held",
          [] (Props& p)
          {
              // A note-off outside the zone is judged by its transposed number, because that is
              // what the keyboard state holds. Note-off 80 becomes 92, which is held, and passes.
              // Note-off 81 becomes 93 and is dropped. Note-off 92 becomes 104 and is dropped too,
              // even though 92 itself is sounding.
              p.getKeyZone().setLowerNote (60, 0);
              p.getKeyZone().setUpperNote (72, 0);
              p.getKeyZone().setEnabled (true, 0);
              p.getModifiers().setTranspose (12, false, 0);
              p.getModifiers().setEnabled (true, false, 0);
          },
          { noteOn (0, 1, 92) },
          { noteOff (4, 1, 80), noteOff (5, 1, 81), noteOff (6, 1, 92) },
          { noteOff (4, 1, 92) } },

        { "key zone alone keeps the release of a note held on another channel",
          [] (Props& p) { p.getKeyZone().setUpperNote (10, 0); p.getKeyZone().setEnabled (true, 0); },
          { noteOn (0, 7, 50) },
          { noteOff (0, 2, 50), noteOff (1, 2, 51), noteOn (2, 2, 10) },
          { noteOff (0, 2, 50), noteOn (2, 2, 10) } },

        { "transpose 10 on note 120 wraps to note 2",
          [] (Props& p) { p.getModifiers().setTranspose (10, false, 0); p.getModifiers().setEnabled (true, false, 0); }, {},
          { noteOn (0, 1, 120), noteOff (1, 1, 120), controller (2, 1, 120, 1) },
          { noteOn (0, 1, 2), noteOff (1, 1, 2), controller (2, 1, 120, 1) } },

        { "negative transpose wraps downwards",
          [] (Props& p) { p.getModifiers().setTranspose (-5, false, 0); p.getModifiers().setEnabled (true, false, 0); }, {},
          { noteOn (0, 1, 2) },
          { noteOn (0, 1, 125) } },

        { "channel change moves every channel message, system messages stay",
          [] (Props& p) { p.getModifiers().setChannelChange (3, false, 0); p.getModifiers().setEnabled (true, false, 0); }, {},
          { noteOn (0, 1, 60), controller (1, 16, 7, 1), pitchWheel (2, 9, 100), sysEx (3), clock (4) },
          { noteOn (0, 3, 60), controller (1, 3, 7, 1), pitchWheel (2, 3, 100), sysEx (3), clock (4) } },

        { "modifiers switched off leave the block untouched",
          [] (Props& p) { p.getModifiers().setTranspose (12, false, 0); p.getModifiers().setChannelChange (3, false, 0); }, {},
          { noteOn (0, 1, 60), noteOff (1, 2, 61) },
          { noteOn (0, 1, 60), noteOff (1, 2, 61) } },

        { "channels are selected before the channel change",
          [] (Props& p)
          {
              // Shows the order of the two steps. The note on channel 1 is dropped and the one on
              // channel 2 leaves on channel 5. If the channel were changed first, both notes would
              // be on 5 and neither would match the selection.
              p.selectChannel (2, true, 0);
              p.getModifiers().setChannelChange (5, false, 0);
              p.getModifiers().setEnabled (true, false, 0);
          }, {},
          { noteOn (0, 5, 60), noteOn (1, 2, 61) },
          { noteOn (1, 5, 61) } },

        { "a muted note-off is still transposed",
          [] (Props& p)
          {
              // Mute drops the note-on but passes the note-off, and the modifiers still act on
              // what passes. Note 60 must leave as 61, or a note that had sounded as 61 would
              // hang.
              p.setMidiMuted (true);
              p.getModifiers().setTranspose (1, false, 0);
              p.getModifiers().setEnabled (true, false, 0);
          }, {},
          { noteOn (0, 1, 60), noteOff (1, 1, 60) },
          { noteOff (1, 1, 61) } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case gets its own object, so neither settings nor held notes carry over to the next
        // one.
        Props props;
        props.prepare();
        // This must run before configure. With the zone of 60 to 72 already on, note-on 92 would
        // be dropped, nothing would be held, and the note-off case would test nothing.
        runPass (props, c.held);
        c.configure (props);

        EXPECT_EQ (runPass (props, c.input), c.expected);
    }
}

// The keyboard state has to follow the events as they leave the pass, not as they come in.
// Otherwise a later note release would send note-offs for notes that were never played on.
TEST (ProcessorMidiProperties, KeyboardStateRecordsWhatPassed)
{
    ProcessorMidiProperties props;
    props.prepare();
    props.selectChannel (2, true, 0);
    props.getModifiers().setTranspose (2, false, 0);
    props.getModifiers().setEnabled (true, false, 0);

    runPass (props, { noteOn (0, 1, 60), noteOn (0, 2, 61), sysEx (1) });

    auto& keyboard = props.getKeyboardState();
    // The mask 0xffff covers all 16 channels. Note 60 came in on channel 1, which isn't selected,
    // so it must not be recorded anywhere, neither as 60 nor on another channel.
    EXPECT_FALSE (keyboard.isNoteOnForChannels (0xffff, 60));
    EXPECT_FALSE (keyboard.isNoteOn (2, 61));
    // 61 on channel 2 passed the selection and was raised by 2, so it is held as 63.
    EXPECT_TRUE (keyboard.isNoteOn (2, 63));

    // The note-off arrives as 61 and goes through the same transpose, so it clears 63.
    runPass (props, { noteOff (3, 2, 61) });
    EXPECT_FALSE (keyboard.isNoteOnForChannels (0xffff, 63));
}

TEST (ProcessorMidiProperties, NoteReleaseInsertsNoteOffsInTheNextPass)
{
    ProcessorMidiProperties props;
    props.prepare();

    // Note 65 is pressed and released within this block, so 60 on channel 1 and 64 on channel 2
    // are the ones still held afterwards.
    runPass (props, { noteOn (0, 1, 60), noteOn (5, 2, 64), noteOn (6, 2, 65), noteOff (7, 2, 65) });

    // a pass without a request inserts nothing
    EXPECT_EQ (runPass (props, { controller (3, 1, 1, 1) }), (std::vector<Event> { controller (3, 1, 1, 1) }));

    props.requestNoteRelease();
    // Two events of the block's own and two note-offs make the four events expected below. The
    // events at 10 and 20 set the span in which the note-offs may be placed.
    const auto released = runPass (props, { sysEx (10), controller (20, 1, 1, 1) });

    // the note-offs are placed within the block's span of events, after what is already there
    ASSERT_EQ (released.size(), 4u);
    EXPECT_EQ (released[0], sysEx (10));
    // The exact position of an inserted note-off is left open, so just its bytes are compared
    // here. The order is fixed: channel 1 comes before channel 2.
    EXPECT_EQ (released[1].bytes, noteOff (0, 1, 60).bytes);
    EXPECT_EQ (released[2].bytes, noteOff (0, 2, 64).bytes);
    EXPECT_EQ (released[3], controller (20, 1, 1, 1));

    for (int i : { 1, 2 })
    {
        // The span includes its start and excludes its end, so a note-off may share sample 10 with
        // the system exclusive message but must come before the controller at 20.
        EXPECT_GE (released[(size_t) i].position, 10);
        EXPECT_LT (released[(size_t) i].position, 20);
    }

    // Releasing the notes must also clear them from the keyboard state. If they stayed there, the
    // next request would send their note-offs again.
    EXPECT_FALSE (props.getKeyboardState().isNoteOnForChannels (0xffff, 60));
    EXPECT_FALSE (props.getKeyboardState().isNoteOnForChannels (0xffff, 64));

    // the request was consumed: the next pass is plain again
    EXPECT_FALSE (props.consumeNoteReleaseRequest());
    // An empty block stays empty, which shows that neither a request nor a held note is left over.
    EXPECT_EQ (runPass (props, {}), std::vector<Event>());
}

TEST (ProcessorMidiProperties, NoteReleaseOfManyNotesOnAnEmptyBlock)
{
    ProcessorMidiProperties props;
    props.prepare();

    std::vector<Event> chord;

    // 100 notes on each of two channels give 200 held notes, and each needs a note-off of its own.
    for (int channel = 1; channel <= 2; ++channel)
        for (int note = 0; note < 100; ++note)
            chord.push_back (noteOn (0, channel, note));

    runPass (props, chord);

    props.requestNoteRelease();
    // The block has no events and so no span to spread the note-offs over. All of them have to go
    // to sample 0.
    const auto released = runPass (props, {});

    ASSERT_EQ (released.size(), 200u);

    for (auto& e : released)
    {
        EXPECT_EQ (e.position, 0);
        // The upper half of the status byte is the message type and the lower half the channel.
        // Masking lets one check serve both channels.
        EXPECT_EQ (e.bytes[0] & 0xf0, 0x80);
    }
}

TEST (ProcessorMidiProperties, MidiThruOffRaisesThePendingFlagOnce)
{
    ProcessorMidiProperties props;

    // Thru is off by default, so this call changes nothing and must not raise the flag.
    props.setMidiThru (false);
    EXPECT_FALSE (props.consumeThruOffPending());

    props.setMidiThru (true);
    // Setting the same value again isn't a change. The flag is raised by the step from on to off
    // alone.
    props.setMidiThru (true);
    EXPECT_TRUE (props.isMidiThru());
    EXPECT_FALSE (props.consumeThruOffPending());

    props.setMidiThru (false);
    EXPECT_FALSE (props.isMidiThru());
    {
        // The flag is meant to be read from the audio pass, hence the guard. Reading it clears it,
        // so the second call returns false.
        RealtimeGuard guard;
        EXPECT_TRUE (props.consumeThruOffPending());
        EXPECT_FALSE (props.consumeThruOffPending());
    }
}

//==============================================================================
TEST (ProcessorMidiFilterEntry, MatchesByTypeAndMode)
{
    using Entry = ProcessorMidiFilterEntry;
    using M = juce::MidiMessage;

    struct Case
    {
        // The arguments are type, mode, range start, range end and number. Mode 0 compares the
        // number, mode 1 tests the range and mode 2 accepts every message of the type.
        Entry entry;
        M message;
        bool matches;
    };

    // Types 0 to 7 stand for note-on, note-off, both, controller, program change, pitch wheel,
    // polyphonic aftertouch and active sense. Programs are compared one higher than they are sent,
    // so program 127 matches the range 128 to 128. A pitch wheel value of 5 + (64 << 7) has the
    // data bytes 5 and 64, and the entry is compared with the first, so number 5 matches and 64
    // doesn't.
    const Case cases[] = {
        { Entry (0, 0, 0, 127, 60), M::noteOn (1, 60, (juce::uint8) 100), true },
        { Entry (0, 0, 0, 127, 60), M::noteOn (1, 60, (juce::uint8) 0), false },    // velocity 0 is a note-off
        { Entry (0, 0, 0, 127, 60), M::noteOff (1, 60), false },
        { Entry (0, 0, 0, 127, 60), M::noteOn (1, 61, (juce::uint8) 100), false },
        { Entry (1, 0, 0, 127, 60), M::noteOff (1, 60), true },
        { Entry (1, 0, 0, 127, 60), M::noteOn (1, 60, (juce::uint8) 0), true },
        { Entry (1, 0, 0, 127, 60), M::noteOn (1, 60, (juce::uint8) 1), false },
        { Entry (2, 2, 0, 0, 0), M::noteOn (1, 5, (juce::uint8) 1), true },
        { Entry (2, 2, 0, 0, 0), M::noteOff (16, 127), true },
        { Entry (2, 2, 0, 0, 0), M::controllerEvent (1, 5, 5), false },
        { Entry (3, 0, 0, 127, 7), M::controllerEvent (4, 7, 100), true },
        { Entry (3, 0, 0, 127, 7), M::controllerEvent (4, 8, 7), false },
        { Entry (3, 1, 10, 20, 0), M::controllerEvent (1, 10, 0), true },   // both ends inclusive
        { Entry (3, 1, 10, 20, 0), M::controllerEvent (1, 20, 0), true },
        { Entry (3, 1, 10, 20, 0), M::controllerEvent (1, 21, 0), false },
        { Entry (3, 1, 10, 20, 0), M::controllerEvent (1, 9, 0), false },
        { Entry (4, 0, 0, 127, 1), M::programChange (1, 0), true },           // shown to users as program 1
        { Entry (4, 0, 0, 127, 0), M::programChange (1, 0), false },
        { Entry (4, 1, 128, 128, 0), M::programChange (1, 127), true },
        { Entry (5, 0, 0, 127, 5), M::pitchWheel (1, 5 + (64 << 7)), true }, // the first data byte
        { Entry (5, 0, 0, 127, 64), M::pitchWheel (1, 5 + (64 << 7)), false },
        { Entry (6, 0, 0, 127, 60), M::aftertouchChange (1, 60, 10), true },
        { Entry (6, 2, 0, 0, 0), M::channelPressureChange (1, 60), false },  // only polyphonic aftertouch
        { Entry (7, 0, 0, 127, 99), M (0xfe), true },                         // no value test
        { Entry (7, 9, 0, 127, 0), M (0xfe), true },
        { Entry (7, 2, 0, 0, 0), M::midiClock(), false },
        { Entry (8, 2, 0, 0, 0), M::noteOn (1, 60, (juce::uint8) 100), false }, // unknown type
        { Entry (-1, 2, 0, 0, 0), M::noteOn (1, 60, (juce::uint8) 100), false },
        { Entry (0, 3, 0, 127, 60), M::noteOn (1, 60, (juce::uint8) 100), false }, // unknown mode
    };

    for (auto& c : cases)
    {
        // The trace text is put together before the guard starts, because building strings
        // allocates memory.
        SCOPED_TRACE (c.entry.getDescription() + " vs " + c.message.getDescription());
        RealtimeGuard guard;
        EXPECT_EQ (c.entry.matches (c.message), c.matches);
    }
}

TEST (ProcessorMidiFilterEntry, DescribesItself)
{
    using Entry = ProcessorMidiFilterEntry;

    struct Case
    {
        Entry entry;
        const char* description;
    };

    // The mode decides which fields show up in the text: the number, both ends of the range, or
    // neither. An unknown mode such as 7 leaves the bare type name. An unknown type such as 9 has
    // an empty name, which accounts for the leading space in " Number 5" and the double space in
    // "All  messages".
    const Case cases[] = {
        { Entry (3, 0, 0, 127, 7), "Controller Number 7" },
        { Entry (0, 1, 60, 72, 0), "Note On Message between 60 and 72" },
        { Entry (5, 2, 0, 127, 0), "All Pitch Wheel messages" },
        { Entry (2, 2, 0, 127, 0), "All Note On & Off messages" },
        { Entry (4, 0, 0, 127, 1), "Program Change Number 1" },
        { Entry (6, 0, 0, 127, 3), "After Touch Number 3" },
        { Entry (7, 2, 0, 127, 0), "All Active Sense messages" },
        { Entry (1, 7, 0, 127, 0), "Note Off" },
        { Entry (9, 0, 0, 127, 5), " Number 5" },
        { Entry (9, 2, 0, 127, 5), "All  messages" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.entry.getDescription(), juce::String (c.description));
}

TEST (ProcessorMidiFilter, EditsEntriesInOrder)
{
    using Entry = ProcessorMidiFilterEntry;
    ProcessorMidiFilter filter;

    // The three entries have distinct types, so the checks after the removal can tell by type
    // which one is gone.
    filter.addEntry (Entry (0, 0, 0, 127, 60), 0);
    filter.addEntry (Entry (3, 0, 0, 127, 7), 0);
    filter.addEntry (Entry (4, 2, 0, 127, 0), 0);
    ASSERT_EQ (filter.getNumEntries(), 3);
    EXPECT_TRUE (filter.matches (juce::MidiMessage::controllerEvent (1, 7, 0)));

    // Index 1 is the controller entry. Two entries remain after it, so 3 and -1 are out of range
    // and must be ignored.
    filter.removeEntry (1, 0);
    filter.removeEntry (3, 0);
    filter.removeEntry (-1, 0);
    ASSERT_EQ (filter.getNumEntries(), 2);
    EXPECT_EQ (*filter.getEntry (0), Entry (0, 0, 0, 127, 60));
    // The program change entry has moved up from index 2 to 1, and the order of the rest is
    // unchanged.
    EXPECT_EQ (*filter.getEntry (1), Entry (4, 2, 0, 127, 0));
    // An index outside the list gives a null pointer, so callers have to check it before they
    // dereference the result.
    EXPECT_EQ (filter.getEntry (2), nullptr);
    EXPECT_EQ (filter.getEntry (-1), nullptr);
    EXPECT_FALSE (filter.matches (juce::MidiMessage::controllerEvent (1, 7, 0)));

    {
        // The reader is the audio side's view of the filter. It has to give the same answers as
        // the filter itself after the removal above.
        ProcessorMidiFilter::AudioReader reader (filter);
        RealtimeGuard guard;
        EXPECT_TRUE (reader.matches (juce::MidiMessage::programChange (1, 50)));
        EXPECT_FALSE (reader.matches (juce::MidiMessage::controllerEvent (1, 7, 0)));
    }

    filter.clear (0);
    EXPECT_EQ (filter.getNumEntries(), 0);
    EXPECT_FALSE (filter.matches (juce::MidiMessage::programChange (1, 50)));
}

//==============================================================================
TEST (ProcessorMidiProperties, ChannelsText)
{
    struct Case
    {
        juce::Array<int> channels;
        const char* text;
    };

    // An empty list means no restriction and reads "All". A single channel has no trailing space,
    // two to four channels have a space after each number, and five or more read "Multiple". The
    // numbers appear in selection order, so 16 and 2 give "16 2 ".
    const Case cases[] = {
        { {}, "All" },
        { midiChannelList ({ 5 }), "5" },
        { midiChannelList ({ 16, 2 }), "16 2 " },
        { midiChannelList ({ 1, 2, 3 }), "1 2 3 " },
        { midiChannelList ({ 1, 2, 3, 4 }), "1 2 3 4 " },
        { midiChannelList ({ 1, 2, 3, 4, 5 }), "Multiple" },
        { midiChannelList ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }), "Multiple" },
    };

    for (auto& c : cases)
    {
        ProcessorMidiProperties props;
        props.setChannels (c.channels, 0);
        EXPECT_EQ (props.getChannelsText(), juce::String (c.text));
    }
}

TEST (ProcessorMidiProperties, SelectChannelRules)
{
    // One step of a sequence. All steps run on the same object, so each expected list builds on
    // the step before it, and moving or removing a row changes what the later rows should give.
    struct Step
    {
        int channel;
        bool exclusive;
        juce::Array<int> expected;
    };

    // An exclusive selection replaces the list and an additive one appends to it. Channel 99
    // empties the list in both modes.
    const Step steps[] = {
        { 3, true, midiChannelList ({ 3 }) },
        { 5, false, midiChannelList ({ 3, 5 }) },
        { 5, false, midiChannelList ({ 3, 5 }) },       // added only once
        { 1, false, midiChannelList ({ 3, 5, 1 }) },    // kept in selection order
        { 3, false, midiChannelList ({ 3, 5, 1 }) },    // selecting again removes nothing
        { 7, true, midiChannelList ({ 7 }) },
        { 0, true, midiChannelList ({ 7 }) },           // invalid channels are ignored
        { 17, false, midiChannelList ({ 7 }) },
        { -1, true, midiChannelList ({ 7 }) },
        { 99, false, {} },                         // all channels
        { 16, false, midiChannelList ({ 16 }) },
        { 99, true, {} },
    };

    ProcessorMidiProperties props;

    for (auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.channel) + (s.exclusive ? " exclusive" : " additive"));
        props.selectChannel (s.channel, s.exclusive, 0);
        EXPECT_EQ (props.getChannels(), s.expected);

        // The value for all channels counts as enabled exactly when the list is empty.
        EXPECT_EQ (props.isChannelEnabled (ProcessorMidiProperties::allChannels), s.expected.isEmpty());

        // With an empty list, each single channel reports false even though nothing is filtered
        // out. The loop runs from 0 to 17 to take in the invalid number on either side of 1 to 16.
        for (int channel = 0; channel <= 17; ++channel)
            EXPECT_EQ (props.isChannelEnabled (channel), s.expected.contains (channel)) << channel;
    }

    // In a list, 99 is just another invalid number and doesn't stand for all channels. The second
    // 2 and the values 0, 17 and 99 are dropped, which leaves 2 and 9.
    props.setChannels (midiChannelList ({ 2, 2, 0, 17, 99, 9 }), 0);
    EXPECT_EQ (props.getChannels(), midiChannelList ({ 2, 9 }));
}

TEST (ProcessorMidiKeyZone, KeepsLowerAtOrBelowUpper)
{
    struct Case
    {
        const char* name;
        std::function<void (ProcessorMidiKeyZone&)> change;
        int lower, upper;
    };

    // The most recent change wins and pulls the other end along. Lower 70 set against upper 60
    // gives 70 to 70, while upper 60 set against lower 70 gives 60 to 60. The invalid notes -1 and
    // 128 leave the range as it was, they aren't clipped to it.
    const Case cases[] = {
        { "defaults", [] (auto&) {}, 0, 127 },
        { "lower above upper raises upper", [] (auto& z) { z.setUpperNote (60, 0); z.setLowerNote (70, 0); }, 70, 70 },
        { "upper below lower lowers lower", [] (auto& z) { z.setLowerNote (70, 0); z.setUpperNote (60, 0); }, 60, 60 },
        { "a valid range is kept", [] (auto& z) { z.setLowerNote (10, 0); z.setUpperNote (20, 0); }, 10, 20 },
        { "invalid notes are ignored",
          [] (auto& z) { z.setLowerNote (10, 0); z.setUpperNote (20, 0); z.setLowerNote (-1, 0); z.setUpperNote (128, 0); },
          10, 20 },
        { "reset", [] (auto& z) { z.setLowerNote (10, 0); z.setUpperNote (20, 0); z.resetRange (0); }, 0, 127 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorMidiKeyZone zone;
        c.change (zone);

        // Both start outside the valid range, so a getRange that failed to write one of them would
        // show up.
        int lower = -1, upper = -1;
        zone.getRange (lower, upper);
        EXPECT_EQ (lower, c.lower);
        EXPECT_EQ (upper, c.upper);
        // The single getters must agree with the pair that getRange returns.
        EXPECT_EQ (zone.getLowerNote(), c.lower);
        EXPECT_EQ (zone.getUpperNote(), c.upper);
    }
}

//==============================================================================
namespace
{
    // Moves each setting away from its default, so that a value lost in storing or copying shows
    // up as a difference. Entries are appended, so calling this twice on one object without
    // clearing the filter in between would leave four entries instead of two.
    void configureEverything (ProcessorMidiProperties& props)
    {
        props.setMidiMuted (true);
        props.setMidiThru (true);
        // The first selection is exclusive and drops older channels, the second adds to it. The
        // result is 4 and 12, in that order.
        props.selectChannel (4, true, 0);
        props.selectChannel (12, false, 0);
        props.getModifiers().setEnabled (true, false, 0);
        props.getModifiers().setTranspose (-7, false, 0);
        props.getModifiers().setChannelChange (9, false, 0);
        props.getKeyZone().setEnabled (true, 0);
        props.getKeyZone().setUpperNote (90, 0);
        props.getKeyZone().setLowerNote (30, 0);
        props.getFilter().setEnabled (true, 0);
        props.getFilter().addEntry ({ 3, 1, 10, 20, 0 }, 0);
        props.getFilter().addEntry ({ 4, 0, 0, 127, 5 }, 0);
    }

    // Compares the settings but not the pending flags for thru-off and note release, which the
    // callers check where they matter.
    void expectSameSettings (const ProcessorMidiProperties& a, const ProcessorMidiProperties& b)
    {
        EXPECT_EQ (a.isMidiMuted(), b.isMidiMuted());
        EXPECT_EQ (a.isMidiThru(), b.isMidiThru());
        EXPECT_EQ (a.getChannels(), b.getChannels());
        EXPECT_EQ (a.getModifiers().isEnabled(), b.getModifiers().isEnabled());
        EXPECT_EQ (a.getModifiers().getTranspose(), b.getModifiers().getTranspose());
        EXPECT_EQ (a.getModifiers().getChannelChange(), b.getModifiers().getChannelChange());
        EXPECT_EQ (a.getKeyZone().isEnabled(), b.getKeyZone().isEnabled());
        EXPECT_EQ (a.getKeyZone().getLowerNote(), b.getKeyZone().getLowerNote());
        EXPECT_EQ (a.getKeyZone().getUpperNote(), b.getKeyZone().getUpperNote());
        EXPECT_EQ (a.getFilter().isEnabled(), b.getFilter().isEnabled());
        // The loop below uses one index for both filters and dereferences the results, so the
        // sizes must match before it starts.
        ASSERT_EQ (a.getFilter().getNumEntries(), b.getFilter().getNumEntries());

        for (int i = 0; i < a.getFilter().getNumEntries(); ++i)
            EXPECT_EQ (*a.getFilter().getEntry (i), *b.getFilter().getEntry (i));
    }
}

TEST (ProcessorMidiProperties, ValueTreeRoundTrip)
{
    ProcessorMidiProperties source;
    configureEverything (source);

    juce::ValueTree midi ("midi");
    source.writeToValueTree (midi);

    // the stored format, names and order
    EXPECT_EQ ((bool) midi["midiMute"], true);
    EXPECT_EQ ((bool) midi["midiThru"], true);
    // The order of properties and children is checked as well as the names, so reordering the
    // writes in writeToValueTree fails here.
    EXPECT_EQ (midi.getPropertyName (0).toString(), "midiMute");
    EXPECT_EQ (midi.getPropertyName (1).toString(), "midiThru");
    ASSERT_EQ (midi.getNumChildren(), 4);
    EXPECT_EQ (midi.getChild (0).getType().toString(), "midiChannels");
    EXPECT_EQ (midi.getChild (1).getType().toString(), "modifiers");
    EXPECT_EQ (midi.getChild (2).getType().toString(), "keyzone");
    EXPECT_EQ (midi.getChild (3).getType().toString(), "filter");

    const auto channels = midi.getChild (0);
    // Channels are stored as one property each, named by their place in the list. The count makes
    // sure that no extra entries are written.
    EXPECT_EQ (channels.getNumProperties(), 2);
    EXPECT_EQ ((int) channels["index0"], 4);
    EXPECT_EQ ((int) channels["index1"], 12);

    const auto modifiers = midi.getChild (1);
    EXPECT_EQ ((bool) modifiers["modifiersEnabled"], true);
    EXPECT_EQ ((int) modifiers["transpose"], -7);
    EXPECT_EQ ((int) modifiers["channelChange"], 9);

    const auto keyZone = midi.getChild (2);
    EXPECT_EQ ((bool) keyZone["keyZoneEnabled"], true);
    EXPECT_EQ ((int) keyZone["upperNote"], 90);
    EXPECT_EQ ((int) keyZone["lowerNote"], 30);

    const auto filter = midi.getChild (3);
    EXPECT_EQ ((bool) filter["filterEnabled"], true);
    ASSERT_EQ (filter.getNumChildren(), 2);
    const auto entry = filter.getChild (0);
    EXPECT_EQ (entry.getType().toString(), "filterEntry");
    EXPECT_EQ ((int) entry["messageType"], 3);
    EXPECT_EQ ((int) entry["filterMode"], 1);
    EXPECT_EQ ((int) entry["rangeStart"], 10);
    EXPECT_EQ ((int) entry["rangeEnd"], 20);
    // The number is stored even though this entry uses the range mode, so switching the mode later
    // doesn't lose it.
    EXPECT_EQ ((int) entry["msgNumber"], 0);
    EXPECT_EQ ((int) filter.getChild (1)["msgNumber"], 5);

    ProcessorMidiProperties restored;
    // The counter is attached before the read, so a broadcast sent by readFromValueTree would be
    // counted. Reading stored settings must not announce a change.
    ChangeCounter counter (restored);
    restored.readFromValueTree (midi);
    deliverPendingMessages();

    expectSameSettings (restored, source);
    EXPECT_EQ (counter.count, 0);
    EXPECT_FALSE (restored.consumeThruOffPending());
    EXPECT_FALSE (restored.consumeNoteReleaseRequest());

    // what was read reaches the audio pass
    restored.prepare();
    // Note-off 40 on channel 12 passes the selection, the mute and the zone of 30 to 90, then
    // becomes 40 - 7 = 33 on channel 9. The note-off on channel 3 isn't selected. The controller
    // is on a selected channel, but mute stops it, and the filter range 10 to 20 covers its number
    // 15 as well.
    EXPECT_EQ (runPass (restored, { noteOff (0, 12, 40), noteOff (1, 3, 40), controller (2, 4, 15, 0) }),
               (std::vector<Event> { noteOff (0, 9, 33) }));
}

TEST (ProcessorMidiProperties, ReadingAppliesOnlyWhatIsPresent)
{
    ProcessorMidiProperties props;
    configureEverything (props);

    // no flags, no children: the flags read as false, everything else stays
    props.readFromValueTree (juce::ValueTree ("midi"));
    EXPECT_FALSE (props.isMidiMuted());
    EXPECT_FALSE (props.isMidiThru());
    // Thru went from on to off here, but reading sets it directly and doesn't raise the flag that
    // setMidiThru (false) would.
    EXPECT_FALSE (props.consumeThruOffPending());
    EXPECT_EQ (props.getChannels(), midiChannelList ({ 4, 12 }));
    EXPECT_EQ (props.getModifiers().getTranspose(), -7);
    EXPECT_EQ (props.getKeyZone().getLowerNote(), 30);
    EXPECT_EQ (props.getFilter().getNumEntries(), 2);

    // children without properties, a stored key zone in the wrong order, odd channel values
    juce::ValueTree midi ("midi");
    // Stored channels go through the usual checks: the second 3 and the invalid 20 are dropped,
    // which leaves 3 and 6.
    midi.appendChild (juce::ValueTree ("midiChannels", { { "index0", 3 }, { "index1", 3 }, { "index2", 20 }, { "index3", 6 } }), nullptr);
    // A child that is present but has no properties sets its values to their defaults. A missing
    // child, as in the first half of this test, leaves the current values alone.
    midi.appendChild (juce::ValueTree ("modifiers"), nullptr);
    // The expected result is 60 to 60: lower 70 is taken first and then pulled down by upper 60.
    // With the two applied the other way round, the zone would end up as 70 to 70.
    midi.appendChild (juce::ValueTree ("keyzone", { { "keyZoneEnabled", true }, { "lowerNote", 70 }, { "upperNote", 60 } }), nullptr);

    juce::ValueTree filter ("filter", { { "filterEnabled", true } });
    filter.appendChild (juce::ValueTree ("filterEntry"), nullptr);
    // A child of another type must be skipped, even though it has a property that an entry would
    // use.
    filter.appendChild (juce::ValueTree ("somethingElse", { { "messageType", 3 } }), nullptr);
    filter.appendChild (juce::ValueTree ("filterEntry", { { "messageType", 3 }, { "msgNumber", 7 } }), nullptr);
    midi.appendChild (filter, nullptr);

    props.readFromValueTree (midi);
    EXPECT_EQ (props.getChannels(), midiChannelList ({ 3, 6 }));
    EXPECT_FALSE (props.getModifiers().isEnabled());
    EXPECT_EQ (props.getModifiers().getTranspose(), 0);
    EXPECT_EQ (props.getModifiers().getChannelChange(), 0);
    EXPECT_TRUE (props.getKeyZone().isEnabled());
    EXPECT_EQ (props.getKeyZone().getLowerNote(), 60);
    EXPECT_EQ (props.getKeyZone().getUpperNote(), 60);
    // The two entries set up earlier are replaced, not added to. Properties that are missing from
    // a stored entry read as 0, so the second one has a range end of 0 and not 127.
    ASSERT_EQ (props.getFilter().getNumEntries(), 2);
    EXPECT_EQ (*props.getFilter().getEntry (0), ProcessorMidiFilterEntry (0, 0, 0, 0, 0));
    EXPECT_EQ (*props.getFilter().getEntry (1), ProcessorMidiFilterEntry (3, 0, 0, 0, 7));

    // an empty "midiChannels" child means all channels
    juce::ValueTree all ("midi");
    all.appendChild (juce::ValueTree ("midiChannels"), nullptr);
    props.readFromValueTree (all);
    EXPECT_TRUE (props.getChannels().isEmpty());
    EXPECT_TRUE (props.isChannelEnabled (ProcessorMidiProperties::allChannels));
}

TEST (ProcessorMidiProperties, CopyFromAndCopySelected)
{
    ProcessorMidiProperties source;
    configureEverything (source);

    ProcessorMidiProperties all;
    all.copyFrom (source, 0);
    expectSameSettings (all, source);
    EXPECT_FALSE (all.consumeThruOffPending());

    // the copy is deep: later edits of the source stay there
    source.getFilter().clear (0);
    // An exclusive selection of 99 empties the source's channel list, which must not reach the
    // copy.
    source.selectChannel (99, true, 0);
    EXPECT_EQ (all.getFilter().getNumEntries(), 2);
    EXPECT_EQ (all.getChannels(), midiChannelList ({ 4, 12 }));

    // Restores the source for the cases below. The filter was cleared above, so it holds two
    // entries again and not four.
    configureEverything (source);

    struct Case
    {
        // The members stand in the order of copySelected's arguments, so a row reads like the
        // call.
        bool channels, modifiers, filter, keyZone, mute, thru;
    };

    // Each part is copied alone first, to show that it brings nothing else with it. The last row
    // combines several.
    const Case cases[] = {
        { true, false, false, false, false, false },
        { false, true, false, false, false, false },
        { false, false, true, false, false, false },
        { false, false, false, true, false, false },
        { false, false, false, false, true, false },
        { false, false, false, false, false, true },
        { false, true, true, false, true, false },
    };

    // Supplies the expected values for the parts that weren't selected.
    const ProcessorMidiProperties defaults;

    for (auto& c : cases)
    {
        ProcessorMidiProperties target;
        target.copySelected (source, c.channels, c.modifiers, c.filter, c.keyZone, c.mute, c.thru, 0);

        EXPECT_EQ (target.getChannels(), (c.channels ? source : defaults).getChannels());
        // Mute and thru are on in the source and off by default, so the result equals the
        // selection flag itself.
        EXPECT_EQ (target.isMidiMuted(), c.mute);
        EXPECT_EQ (target.isMidiThru(), c.thru);
        EXPECT_EQ (target.getModifiers().getTranspose(), (c.modifiers ? source : defaults).getModifiers().getTranspose());
        EXPECT_EQ (target.getModifiers().isEnabled(), c.modifiers);
        EXPECT_EQ (target.getFilter().getNumEntries(), c.filter ? 2 : 0);
        EXPECT_EQ (target.getFilter().isEnabled(), c.filter);
        EXPECT_EQ (target.getKeyZone().getLowerNote(), c.keyZone ? 30 : 0);
        EXPECT_EQ (target.getKeyZone().isEnabled(), c.keyZone);
    }

    // thru is stored directly: copying "off" over "on" raises no thru-off pending
    ProcessorMidiProperties thruOn;
    thruOn.setMidiThru (true);
    // Just the last selection flag, the one for thru, is set. The source has thru off, so this is
    // a step from on to off made by copying.
    thruOn.copySelected (defaults, false, false, false, false, false, true, 0);
    EXPECT_FALSE (thruOn.isMidiThru());
    EXPECT_FALSE (thruOn.consumeThruOffPending());
}

TEST (ProcessorMidiProperties, BroadcastsOnlyWhenAskedTo)
{
    using Props = ProcessorMidiProperties;

    struct Case
    {
        const char* name;
        std::function<void (Props&, int)> change;
    };

    // The lambdas below hold a reference to this object, so it must be declared before the table
    // and outlive it.
    const Props other;

    // Some of these calls leave the values as they were, such as resetting a default range or
    // clearing an empty filter, and they still broadcast when asked. The remove case adds its
    // entry silently first, so just the removal can count.
    const Case cases[] = {
        { "selectChannel", [] (Props& p, int n) { p.selectChannel (3, true, n); } },
        { "setChannels", [] (Props& p, int n) { p.setChannels (midiChannelList ({ 1, 2 }), n); } },
        { "modifiers enabled", [] (Props& p, int n) { p.getModifiers().setEnabled (true, false, n); } },
        { "transpose", [] (Props& p, int n) { p.getModifiers().setTranspose (3, false, n); } },
        { "channel change", [] (Props& p, int n) { p.getModifiers().setChannelChange (3, false, n); } },
        { "modifiers copy", [&other] (Props& p, int n) { p.getModifiers().copyFrom (other.getModifiers(), n); } },
        { "key zone enabled", [] (Props& p, int n) { p.getKeyZone().setEnabled (true, n); } },
        { "lower note", [] (Props& p, int n) { p.getKeyZone().setLowerNote (3, n); } },
        { "upper note", [] (Props& p, int n) { p.getKeyZone().setUpperNote (3, n); } },
        { "reset range", [] (Props& p, int n) { p.getKeyZone().resetRange (n); } },
        { "key zone copy", [&other] (Props& p, int n) { p.getKeyZone().copyFrom (other.getKeyZone(), n); } },
        { "filter enabled", [] (Props& p, int n) { p.getFilter().setEnabled (true, n); } },
        { "add entry", [] (Props& p, int n) { p.getFilter().addEntry ({}, n); } },
        { "remove entry", [] (Props& p, int n) { p.getFilter().addEntry ({}, 0); p.getFilter().removeEntry (0, n); } },
        { "clear entries", [] (Props& p, int n) { p.getFilter().clear (n); } },
        { "filter copy", [&other] (Props& p, int n) { p.getFilter().copyFrom (other.getFilter(), n); } },
        { "copyFrom", [&other] (Props& p, int n) { p.copyFrom (other, n); } },
        { "copySelected", [&other] (Props& p, int n) { p.copySelected (other, true, true, true, true, true, true, n); } },
    };

    for (auto& c : cases)
    {
        for (const int notification : { 0, 1, 2 })
        {
            SCOPED_TRACE (juce::String (c.name) + " notification " + juce::String (notification));

            Props props;
            // The counter listens to the whole object, although many changes are made through its
            // modifiers, key zone or filter. Their broadcasts must come from the object that owns
            // them.
            ChangeCounter counter (props);

            c.change (props, notification);
            deliverPendingMessages();

            // Both 1 and 2 give exactly one broadcast, also for copyFrom and copySelected, which
            // touch several parts in one call.
            EXPECT_EQ (counter.count, notification != 0 ? 1 : 0);
        }
    }

    // the flags that the processor notifies for itself never broadcast here
    Props props;
    ChangeCounter counter (props);
    props.setMidiMuted (true);
    props.setMidiThru (true);
    props.requestNoteRelease();
    deliverPendingMessages();
    EXPECT_EQ (counter.count, 0);
}

TEST (ProcessorMidiProperties, ModifierChangesRequestNoteReleaseWhenAsked)
{
    using Props = ProcessorMidiProperties;

    // Broadcasts are switched off with 0 in each of these, so the release flag is tested on its
    // own.
    const std::function<void (Props&, bool)> changes[] = {
        [] (Props& p, bool release) { p.getModifiers().setEnabled (true, release, 0); },
        [] (Props& p, bool release) { p.getModifiers().setTranspose (5, release, 0); },
        [] (Props& p, bool release) { p.getModifiers().setChannelChange (5, release, 0); },
    };

    for (auto& change : changes)
    {
        for (const bool release : { false, true })
        {
            Props props;
            change (props, release);
            // A release is requested when the caller asked for it, and otherwise the flag stays
            // down. Without a release, notes played before a transpose would get note-offs with a
            // different number.
            EXPECT_EQ (props.consumeNoteReleaseRequest(), release);
        }
    }

    // invalid values change nothing and request nothing
    Props props;
    // A channel change may be 0 to 16, where 0 keeps the channel of the message. 17, -1 and a
    // transpose of 128 are refused before either the value or the request is touched.
    props.getModifiers().setChannelChange (17, true, 1);
    props.getModifiers().setChannelChange (-1, true, 1);
    props.getModifiers().setTranspose (128, true, 1);
    EXPECT_EQ (props.getModifiers().getChannelChange(), 0);
    EXPECT_EQ (props.getModifiers().getTranspose(), 0);
    EXPECT_FALSE (props.consumeNoteReleaseRequest());
}

//==============================================================================
TEST (ProcessorMidiProperties, KeyZoneLearnsNotesFromThePass)
{
    ProcessorMidiProperties props;
    props.prepare();

    juce::TextButton learnButton ("Learn");
    ChangeCounter counter (props);

    struct Case
    {
        int tag;
        std::vector<Event> block;
        int lower, upper;
    };

    // The cases share one object, so the zone carries over from row to row. The first row skips
    // the clock and the controller and takes 48, the first note, not 50. The second learns 40 as
    // the upper note, which pulls the lower one down from 48 to 40. The third raises the upper
    // note to 100 and leaves 40 in place. Note-offs teach a note too, including a note-on with
    // velocity 0.
    const Case cases[] = {
        { ProcessorMidiKeyZone::learnLowerNote, { clock (0), controller (1, 1, 7, 1), noteOn (2, 3, 48), noteOn (3, 3, 50) }, 48, 127 },
        { ProcessorMidiKeyZone::learnUpperNote, { event (0, juce::MidiMessage (0xfe)), noteOff (5, 1, 40) }, 40, 40 },
        { ProcessorMidiKeyZone::learnUpperNote, { noteOn (5, 1, 100, 0) }, 40, 100 },
    };

    for (auto& c : cases)
    {
        // The broadcast of the case before is still counted, so the count starts again here.
        counter.count = 0;
        props.getKeyZone().startLearning (c.tag, &learnButton);
        EXPECT_TRUE (props.getKeyZone().isLearning());
        // The button shows that the zone is listening, and gets its own text back once a note was
        // learned.
        EXPECT_EQ (learnButton.getButtonText(), "Listening..");

        runPass (props, c.block);

        // Learning may finish after the pass has returned, so the message loop has to run before
        // the new range is read.
        ASSERT_TRUE (velunor::test::pumpUntil ([&props] { return ! props.getKeyZone().isLearning(); }));
        deliverPendingMessages();

        EXPECT_EQ (props.getKeyZone().getLowerNote(), c.lower);
        EXPECT_EQ (props.getKeyZone().getUpperNote(), c.upper);
        EXPECT_EQ (learnButton.getButtonText(), "Learn");
        EXPECT_EQ (counter.count, 1);
    }

    // learning from another processor's sender
    ProcessorMidiProperties other;
    other.prepare();
    // No button is given this time, and the third argument names the sender whose notes are
    // learned.
    props.getKeyZone().startLearning (ProcessorMidiKeyZone::learnLowerNote, nullptr, &other.getLearnSender());
    // The lower note stands at 40 before this. Had the zone listened to its own processor, it
    // would take 10 here. It has to end at 20, the note played through the other one.
    runPass (props, { noteOn (0, 1, 10) });   // not the sender it learns from
    runPass (other, { noteOn (0, 1, 20) });
    ASSERT_TRUE (velunor::test::pumpUntil ([&props] { return ! props.getKeyZone().isLearning(); }));
    EXPECT_EQ (props.getKeyZone().getLowerNote(), 20);
}

//==============================================================================
TEST (ProcessorMidiPropertiesConcurrency, EditsWhileTheAudioPassRuns)
{
    ProcessorMidiProperties props;
    props.prepare();
    // All three parts are switched on, so the passes on the other thread read the values that the
    // loop below keeps changing.
    props.getFilter().setEnabled (true, 0);
    props.getKeyZone().setEnabled (true, 0);
    props.getModifiers().setEnabled (true, false, 0);

    ProcessorMidiProperties template_;
    // One entry for all controllers and one for note-ons from 0 to 60, so copying or reading the
    // template swaps in a filter that really drops part of the block.
    template_.getFilter().addEntry ({ 3, 2, 0, 0, 0 }, 0);
    template_.getFilter().addEntry ({ 0, 1, 0, 60, 0 }, 0);
    template_.getFilter().setEnabled (true, 0);
    template_.selectChannel (5, true, 0);

    juce::ValueTree stored ("midi");
    template_.writeToValueTree (stored);

    // Kept constant as a master copy. processMidi changes the buffer it is given, so the audio
    // thread refills its own from this one before each pass.
    const auto block = makeBuffer ({ noteOn (0, 1, 60), noteOn (1, 5, 61), controller (2, 3, 7, 1), programChange (3, 5, 0),
                                     sysEx (4), noteOff (5, 1, 60), noteOff (6, 5, 61), controller (7, 5, 64, 0) });

    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    // Counted on the audio thread and checked after it has been joined, which keeps the test's
    // verdict out of the loop.
    std::atomic<int> tornZones { 0 };

    std::thread audio ([&]
    {
        juce::MidiBuffer buffer;
        // Reserved before the guard starts. Clearing the buffer keeps the storage, so refilling it
        // inside the loop needs no new memory.
        buffer.ensureSize (8192);
        RealtimeGuard guard;

        while (! stop.load())
        {
            buffer.clear();

            for (const auto e : block)
                buffer.addEvent (e.data, e.numBytes, e.samplePosition);

            if (props.consumeNoteReleaseRequest())
                props.releaseHeldNotes();

            props.processMidi (buffer);

            int lower = 0, upper = 0;
            // Both ends are fetched in one call. Two separate getters could straddle an edit and
            // report a lower note above the upper one without any fault in the zone.
            props.getKeyZone().getRange (lower, upper);

            if (lower > upper)
                ++tornZones;

            ++passes;
        }
    });

    // The edits wait for the first pass. Otherwise the loop below could finish before the audio
    // thread had started, and nothing would overlap.
    while (passes.load() == 0)
        std::this_thread::yield();

    // The edits repeat at different intervals, so their combinations keep changing over the 4000
    // rounds.
    for (int i = 0; i < 4000; ++i)
    {
        props.selectChannel (1 + i % 16, i % 3 == 0, 0);

        if (i % 7 == 0)
            props.selectChannel (ProcessorMidiProperties::allChannels, true, 0);

        if (i % 13 == 0)
            props.setChannels (midiChannelList ({ 1, 5, i % 16 + 1 }), 0);

        // Types run from 0 to 7 and modes from 0 to 2. The range starts at 0 to 19 and ends at 20
        // to 119, so its start is below its end in each round.
        props.getFilter().addEntry ({ i % 8, i % 3, i % 20, 20 + i % 100, i % 128 }, 0);
        props.getFilter().setEnabled (i % 29 != 0, 0);

        // Keeps the list from growing without limit. It has more than 12 entries at this point, so
        // the index i % 12 exists.
        if (props.getFilter().getNumEntries() > 12)
            props.getFilter().removeEntry (i % 12, 0);

        if (i % 97 == 0)
            props.getFilter().clear (0);

        // Copies the channels and the filter and leaves the other parts alone.
        if (i % 53 == 0)
            props.copySelected (template_, true, false, true, false, false, false, 0);

        if (i % 101 == 0)
            props.readFromValueTree (stored);

        // The two ends often cross, which forces the zone to move both at once. In round 3 the
        // lower note goes to 111 and then the upper one to 177 - 128 = 49, which pulls the lower
        // one down to 49. A pass that saw 111 with 49 would count as torn.
        props.getKeyZone().setLowerNote ((i * 37) % 128, 0);
        props.getKeyZone().setUpperNote ((i * 59) % 128, 0);
        // Runs from -12 to 12, and asks for a note release in every fifth round.
        props.getModifiers().setTranspose (i % 25 - 12, i % 5 == 0, 0);
        props.getModifiers().setChannelChange (i % 17, false, 0);
        props.setMidiMuted (i % 11 == 0);
        props.setMidiThru (i % 2 == 0);

        // Learning starts every 50 rounds with the tag alternating between 1 and 2, and is stopped
        // 25 rounds later, so both ends of it meet running passes.
        if (i % 50 == 0)
            props.getKeyZone().startLearning (1 + (i / 50) % 2, nullptr);
        else if (i % 50 == 25)
            props.getKeyZone().stopLearning();

        if (i % 10 == 0)
            props.requestNoteRelease();
    }

    // The thread uses local objects by reference, so it must have ended before they are destroyed.
    stop = true;
    audio.join();

    EXPECT_GT (passes.load(), 0);
    EXPECT_EQ (tornZones.load(), 0);
}

//==============================================================================
// An editor changes a copy of the entries and hands it back through replaceEntries; the audio pass
// must see each list whole. Every list written here is one run of controller numbers from a
// multiple of 8, so a reader that saw two runs, or a run with a gap, saw a list being written.
TEST (ProcessorMidiFilterConcurrency, ReplacedListsReachTheAudioPassWhole)
{
    ProcessorMidiFilter filter;
    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    std::atomic<int> tornLists { 0 };

    std::thread audio ([&]
    {
        RealtimeGuard guard;

        while (! stop.load())
        {
            // One reader serves all 128 questions of a pass, so all the answers must come from the
            // same list. A new reader is made for each pass so that it picks up later lists.
            ProcessorMidiFilter::AudioReader reader (filter);
            int runs = 0;

            // Goes through the controller numbers in 16 groups of eight, the same groups that the
            // writer below uses.
            for (int base = 0; base < 128; base += 8)
            {
                int matched = 0;
                bool gap = false;

                for (int n = base; n < base + 8; ++n)
                {
                    if (reader.matches (juce::MidiMessage::controllerEvent (1, n, 0)))
                    {
                        // A complete run starts at the base and has no holes, so the count so far
                        // equals the offset of the next match. If base + 2 matches while just one
                        // number matched before it, 1 differs from 2 and there is a gap.
                        gap = gap || matched != n - base;
                        ++matched;
                    }
                }

                if (matched > 0)
                    ++runs;

                if (gap)
                    ++tornLists;
            }

            // Matches in two groups mean that entries of an old and a new list were seen together.
            if (runs > 1)
                ++tornLists;

            ++passes;
        }
    });

    while (passes.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 3000; ++i)
    {
        // Moves to the next group in each round, from 0 to 120 and back to 0, so two lists written
        // in a row don't share a number.
        const auto base = (i % 16) * 8;

        if (i % 3 == 0)
        {
            // the editor's way: change the copy, write it back
            auto entries = filter.getEntries();

            // Keeps each entry's offset within its group and moves it to the new base. Round 2
            // wrote 16, 17 and 18, and round 3 turns them into 24, 25 and 26, still one run
            // without a gap. In round 0 the list is empty and stays so.
            for (auto& e : entries)
                e.messageNumber = base + (e.messageNumber % 8);

            filter.replaceEntries (entries, 0);
        }
        else
        {
            std::vector<ProcessorMidiFilterEntry> entries;

            // Writes one to eight entries, so the length of the list changes along with its
            // numbers and a run stays inside its group.
            for (int j = 0; j < 1 + i % 8; ++j)
                entries.emplace_back (ProcessorMidiFilterEntry::controllerType, 0, 0, 127, base + j);

            filter.replaceEntries (entries, 0);
        }
    }

    stop = true;
    audio.join();

    EXPECT_GT (passes.load(), 0);
    EXPECT_EQ (tornLists.load(), 0);
}

TEST (ProcessorMidiProperties, MessagesShorterThanTheirStatusNeedsAreDroppedNeverReadPastTheirEnd)
{
    ProcessorMidiProperties props;
    props.prepare();
    // With the zone on, a pass has to look at note numbers, which is where a cut message would
    // tempt it to read on.
    props.getKeyZone().setLowerNote (60, 0);
    props.getKeyZone().setUpperNote (72, 0);
    props.getKeyZone().setEnabled (true, 0);

    // Each cut message sits before a complete one whose bytes a reader past its end would take
    // as its note and velocity (64 is inside the zone).
    struct Case { const char* what; std::vector<juce::uint8> cut; };
    // Notes, controllers, pitch wheel and song position need three bytes and a program change
    // needs two. Each row has at least one byte too few.
    const Case cases[] {
        { "note-on of one byte",       { 0x90 } },
        { "note-on of two bytes",      { 0x90, 0x40 } },
        { "note-off of two bytes",     { 0x80, 0x40 } },
        { "controller of two bytes",   { 0xb0, 0x07 } },
        { "pitch wheel of two bytes",  { 0xe0, 0x00 } },
        { "program change of one",     { 0xc0 } },
        { "song position of two",      { 0xf2, 0x01 } },
    };

    for (auto& c : cases)
    {
        const Event complete = noteOn (1, 1, 64);
        // The cut event is built from its bytes directly and sits at sample 0, right before the
        // complete note at sample 1. That note must come through unchanged, so dropping the one
        // must not disturb the other.
        const auto out = runPass (props, { Event { 0, c.cut }, complete });
        EXPECT_EQ (out, std::vector<Event> { complete }) << c.what;
    }
}
