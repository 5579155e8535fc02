// The Mackie Control surface on a test output port: its 56 controls and their messages, the
// reset sequence, the welcome and the names on their countdowns, strip texts in 7-bit
// characters, encoder rings, fader feedback and the stored form.
#include <gtest/gtest.h>

#include "control/FrontEndTestHelpers.h"

#include "control/ControlAssignment.h"
#include "control/ControllerIds.h"
#include "control/MackieMCU.h"
#include "control/MidiControl.h"
#include "model/TestProcessor.h"

using namespace velunor::test;

namespace mackie_tests
{
    using Written = std::vector<std::vector<juce::uint8>>;

    /** A surface on input "Keys" (10) and output "Surface" (64), its reset and welcome already
        sent and taken, so each test sees only what it causes. */
    struct MackieRig : FakeMidiRig
    {
        // Passing false leaves the output unchosen, for tests that check the state before the
        // reset or follow the reset sequence itself.
        explicit MackieRig (bool settled = true)
        {
            surface = std::make_unique<MackieMCU> (nullptr, &handler);
            surface->setInputDevice (10);

            if (settled)
            {
                surface->setOutputDevice (64);
                // Sixty ticks outlast the whole countdown that follows the choice of the output:
                // the welcome comes on the 11th tick and the names on the 31st and 32nd. With
                // fewer than 32 the names would turn up among the messages a test expects.
                runTicks (60);
                takeWritten();
            }
        }

        void runTicks (int count)
        {
            for (int i = 0; i < count; ++i)
                surface->tick();
        }

        std::unique_ptr<MackieMCU> surface;
    };

    /** The SysEx F0 00 00 66 14 12, position, text, F7 of one LCD write. */
    std::vector<juce::uint8> lcd (int position, const juce::String& text)
    {
        // The position is one byte counting cells from 0: the upper row has 0 to 55, the lower row
        // 56 to 111. A strip is seven cells wide, so strip s (from 0) starts at s * 7, plus 56 in
        // the lower row.
        auto result = rawBytes ({ 0xf0, 0x00, 0x00, 0x66, 0x14, 0x12, position });

        // Each character is narrowed to one byte, so expected texts must be plain ASCII, with '?'
        // already in place of anything the surface replaces.
        for (auto c : text)
            result.push_back ((juce::uint8) c);

        result.push_back (0xf7);
        return result;
    }

    juce::String blanks (int count)   { return juce::String::repeatedString (" ", count); }

    /** What the LCD writes in order would show on the strips of both rows. */
    Written namesOf (const juce::StringArray& upper, const juce::StringArray& lower, bool encodersFirst)
    {
        // Written compares element by element, so the order of the sixteen messages counts as much
        // as their contents. Each row is collected on its own and the two are joined at the end.
        Written upperRow, lowerRow;

        for (int i = 0; i < 8; ++i)
        {
            // An index past the end of a StringArray gives an empty string, so strips without an
            // entry are expected as seven blanks. paddedRight does not shorten, so a name here
            // must have at most seven characters.
            upperRow.push_back (lcd (i * 7, upper[i].paddedRight (' ', 7)));
            lowerRow.push_back (lcd (56 + i * 7, lower[i].paddedRight (' ', 7)));
        }

        // The countdown writes the lower row, with the encoders, first; an assignment writes the
        // upper row, with the faders, first.
        auto& first = encodersFirst ? lowerRow : upperRow;
        auto& second = encodersFirst ? upperRow : lowerRow;
        first.insert (first.end(), second.begin(), second.end());
        return first;
    }
}

using namespace mackie_tests;

TEST (MackieMCU, ANewSurfaceHasItsFiftySixControlsWithTheProtocolsMessages)
{
    MackieRig rig (false);
    auto& surface = *rig.surface;
    ASSERT_EQ (surface.getNumControls(), 56);
    EXPECT_EQ (surface.getName(), "Mackie MCU");
    EXPECT_EQ (surface.getControllerType(), 1);

    const char* names[] = { "Fader ", "Rec Enable ", "Solo ", "Mute ", "Select ", "Enc-Sw ", "Encoder " };

    // Controls lie in groups of eight, one per strip. Index 49 is in group 49 / 8 = 6, "Encoder ",
    // at 49 % 8 + 1 = 2, so it is "Encoder 2". The ids follow the surface's own without a gap, up
    // to its id + 56.
    for (int i = 0; i < 56; ++i)
    {
        const auto* control = surface.getControl (i);
        EXPECT_EQ (control->getName(), names[i / 8] + juce::String (i % 8 + 1));
        EXPECT_EQ (control->getId(), surface.getId() + i + 1);
    }

    struct Case
    {
        int index;
        std::vector<juce::uint8> message;
    };

    // A button's note is its index minus 8, as the eight faders come first: index 8 gives note 0,
    // 39 gives 31 and 40 gives 32. The last byte is 0 because no control has a value yet.
    const Case cases[] = {
        { 2, rawBytes ({ 0xe2, 0, 0 }) },     // Fader 3: pitch wheel on channel 3
        { 8, rawBytes ({ 0x90, 0, 0 }) },     // Rec Enable 1: note 0
        { 39, rawBytes ({ 0x90, 31, 0 }) },   // Select 8: note 31
        { 40, rawBytes ({ 0x90, 32, 0 }) },   // Enc-Sw 1: note 32
        { 49, rawBytes ({ 0xb0, 17, 0 }) },   // Encoder 2: controller 17
    };

    // The cast is unchecked and relies on the surface creating nothing but MidiControl objects.
    for (const auto& c : cases)
        EXPECT_EQ (midiBytesOf (static_cast<MidiControl*> (surface.getControl (c.index))->getMidiMessage()), c.message) << c.index;

    const auto& button = surface.getControl (8)->getTransform();
    EXPECT_TRUE (button.isToggle());
    EXPECT_FLOAT_EQ (button.getMaxInputValue(), 1.0f);

    const auto& encoder = surface.getControl (49)->getTransform();
    EXPECT_EQ (encoder.getRelativeInputMode(), 3);
    EXPECT_FALSE (encoder.isToggle());
    EXPECT_TRUE (surface.getControl (0)->getTransform().isExpCurve());

    EXPECT_EQ (surface.getNumStripControls (MackieMCU::Strip::fader), 8);
    EXPECT_EQ (surface.getNumStripControls (MackieMCU::Strip::select), 8);
    // Lookup by strip and lookup by index must give the same object: encoder strip 1 is 6 * 8 + 1
    // = 49.
    EXPECT_EQ (surface.getStripControl (MackieMCU::Strip::encoder, 1), surface.getControl (49));
    EXPECT_TRUE (rig.takeWritten().empty()) << "nothing is sent before the output is chosen";
}

TEST (MackieMCU, FadersButtonsAndEncodersMoveOnTheirOwnMessages)
{
    MackieRig rig;
    FrontEndControlListener fader3, rec1, select8, encoder2;
    rig.surface->getStripControl (MackieMCU::Strip::fader, 2)->addControlListener (&fader3);
    rig.surface->getStripControl (MackieMCU::Strip::rec, 0)->addControlListener (&rec1);
    rig.surface->getStripControl (MackieMCU::Strip::select, 7)->addControlListener (&select8);
    rig.surface->getStripControl (MackieMCU::Strip::encoder, 1)->addControlListener (&encoder2);

    // JUCE counts channels from 1, so channel 3 is status 0xe2 and moves the fader at strip index
    // 2. 16383 is the largest 14-bit value and must arrive as 1.0. The wheel on channel 4 belongs
    // to a fader nobody listens to here, so a second value at fader3 would mean that channels are
    // mixed up.
    ASSERT_EQ (rig.ports->send ("Keys", { juce::MidiMessage::pitchWheel (3, 16383), juce::MidiMessage::pitchWheel (4, 0),
                                          juce::MidiMessage (0x90, 0, 127), juce::MidiMessage (0x90, 31, 127),
                                          juce::MidiMessage::controllerEvent (1, 17, 1),
                                          juce::MidiMessage (0x90, 104, 127) }), 6);   // a fader touch: no control
    rig.surface->tick();

    EXPECT_EQ (fader3.values, std::vector<float> { 1.0f });
    EXPECT_EQ (rec1.values, std::vector<float> { 1.0f });
    EXPECT_EQ (select8.values, std::vector<float> { 1.0f });
    // Only the number of values is checked: the encoder's message carries a relative step, not a
    // position.
    EXPECT_EQ (encoder2.values.size(), 1u);
}

TEST (MackieMCU, ChoosingTheOutputResetsTheSurfaceThenShowsTheWelcomeAndTheNamesOnTheirTicks)
{
    MackieRig rig (false);
    FrontEndControlListener cutoff ("Cutoff"), level ("Level");
    rig.surface->getStripControl (MackieMCU::Strip::fader, 0)->addControlListener (&level);
    rig.surface->getStripControl (MackieMCU::Strip::encoder, 3)->addControlListener (&cutoff);
    // The listeners and their names are in place before the output is chosen, so the countdown
    // finds them when it comes to write the names. Whatever was written up to here is dropped.
    rig.surface->refreshControlNames();
    rig.takeWritten();

    rig.surface->setOutputDevice (64);
    // The four reset messages must come at once, without a tick, and in this order.
    EXPECT_EQ (rig.takeWritten(), (Written { rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x03, 0x00, 0xf7 }),
                                             rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x08, 0x00, 0xf7 }),
                                             rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x61, 0xf7 }),
                                             rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x62, 0xf7 }) }));

    // The count starts at the reset: ten silent ticks, then the welcome on the eleventh.
    rig.runTicks (10);
    EXPECT_TRUE (rig.takeWritten().empty());

    rig.surface->tick();   // the eleventh tick, about 0.5 s after the reset
    // Each line is padded to the full 56 cells, 7 + 49 and 8 + 48, so it overwrites whatever the
    // row showed before.
    EXPECT_EQ (rig.takeWritten(), (Written { lcd (56, "Velunor" + blanks (49)), lcd (0, "2026.3.0" + blanks (48)) }));

    rig.runTicks (19);
    EXPECT_TRUE (rig.takeWritten().empty());

    // The empty strings only hold places: "Cutoff" is on encoder 4 and so must show in the fourth
    // strip of the lower row.
    const juce::StringArray faders { "Level" }, encoders { "", "", "", "Cutoff" };
    rig.surface->tick();   // twenty ticks after the welcome
    EXPECT_EQ (rig.takeWritten(), namesOf (faders, encoders, true));
    rig.surface->tick();
    EXPECT_EQ (rig.takeWritten(), namesOf (faders, encoders, true)) << "written again on the next tick";

    // After the second writing of the names the countdown rests, and no further tick may write to
    // the display.
    rig.runTicks (100);
    EXPECT_TRUE (rig.takeWritten().empty());
    EXPECT_EQ (rig.surface->getCountdown(), MackieMCU::countdownIdle);
}

TEST (MackieMCU, ARebuiltSetupResetsTheSurfaceOnItsNewNodeWhereFadersAndLedsGoOn)
{
    MackieRig rig;
    const Written reset { rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x03, 0x00, 0xf7 }),
                          rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x08, 0x00, 0xf7 }),
                          rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x61, 0xf7 }),
                          rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x62, 0xf7 }) };

    // A weak pointer, since a shared one would keep the old device alive and expired() could not
    // become true.
    const std::weak_ptr<MidiOutputDevice> before = rig.handler.getOutputDeviceList().getDevice (0);

    rig.rebuildSetup();
    ASSERT_TRUE (before.expired()) << "a new node with the same id";

    // Marks where the messages to the new node begin, so that writersFrom leaves out the threads
    // that served the old one.
    const auto first = rig.taken;
    rig.surface->tick();
    EXPECT_EQ (rig.takeWritten(), reset) << "the surface on the new node starts from scratch";
    // The tick that notices the new node sends the reset and also counts down one step, which is
    // why the countdown is already one below its start.
    EXPECT_EQ (rig.surface->getCountdown(), MackieMCU::countdownAfterReset - 1) << "the welcome follows";

    rig.surface->getStripControl (MackieMCU::Strip::fader, 0)->sendFeedback (1.0f);
    rig.surface->getStripControl (MackieMCU::Strip::mute, 2)->sendFeedback (1.0f);
    // 1.0 is 16383 in 14 bits, sent as two halves of seven bits, 0x7f and 0x7f. The mute buttons
    // start at note 16, so strip index 2 has note 18.
    EXPECT_EQ (rig.takeWritten(), (Written { rawBytes ({ 0xe0, 0x7f, 0x7f }), rawBytes ({ 0x90, 18, 127 }) }));

    const auto writers = rig.writersFrom (first);
    ASSERT_EQ (writers.size(), 1u);
    EXPECT_NE (*writers.begin(), juce::Thread::getCurrentThreadId()) << "written by the new port's send thread";

    // Lets the welcome and the names run out first, so that the last tick would show a second
    // reset and nothing else.
    rig.runTicks (60);
    rig.takeWritten();
    rig.surface->tick();
    EXPECT_TRUE (rig.takeWritten().empty()) << "one reset per new node";
}

TEST (MackieMCU, ARebuiltSetupGetsTheResetThenTheCurrentValuesOnItsNewNodeAndTheNamesAfterTheWelcome)
{
    using Base = VnProcessorBase;
    using Strip = MackieMCU::Strip;
    MackieRig rig;

    // Declared after the rig and before the assignments, which hold its address: locals are
    // destroyed in reverse order, so the assignments go first, then the processor, then the
    // surface.
    TestProcessor strings;
    strings.setProcessorId (5);
    strings.setName ("Strings", false);
    strings.setParameterValue (Base::outputGainId, 0.5f, nullptr, nullptr);
    strings.setParameterValue (Base::audioMuteId, 1.0f, nullptr, nullptr);
    strings.setParameterValue (Base::inputGainId, 0.25f, nullptr, nullptr);

    // Fader 1, the mute button of strip 3 and encoder 2, in the surface's control order.
    struct Assigned { Strip kind; int strip; int parameterId; };
    // The order matters: the values are sent again in the order of the control indices, here 0, 26
    // and 49, and the messages recorded below are compared in that order.
    const Assigned assigned[] { { Strip::fader, 0, Base::outputGainId }, { Strip::mute, 2, Base::audioMuteId },
                                { Strip::encoder, 1, Base::inputGainId } };
    std::vector<std::unique_ptr<ControlAssignment>> assignments;

    for (const auto& a : assigned)
    {
        assignments.push_back (std::make_unique<ControlAssignment> (rig.surface->getStripControl (a.kind, a.strip), &strings, a.parameterId));
        assignments.back()->attach();
    }

    // What the surface shows of the show: each value (and the value text of fader and encoder).
    rig.takeWritten();

    // The messages are recorded rather than spelled out, so the test does not depend on how a
    // parameter formats its value text.
    for (auto& assignment : assignments)
        assignment->sendCurrentValue (nullptr);

    const auto shown = rig.takeWritten();
    ASSERT_EQ (shown.size(), 6u) << "pitch wheel and text; note; controller, ring and text";

    rig.rebuildSetup();
    const auto first = rig.taken;
    rig.surface->tick();

    Written expected { rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x03, 0x00, 0xf7 }),
                       rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x08, 0x00, 0xf7 }),
                       rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x61, 0xf7 }),
                       rawBytes ({ 0xf0, 0, 0, 0x66, 0x14, 0x62, 0xf7 }) };
    // The values must follow the reset on the new node and come within the same tick.
    expected.insert (expected.end(), shown.begin(), shown.end());
    EXPECT_EQ (rig.takeWritten(), expected) << "the reset, then the values, on the new node";
    EXPECT_EQ (rig.writersFrom (first).size(), 1u);

    // The display: the welcome, then the names of the assigned parameters.
    const auto stripText = [&] (Strip kind, int strip)
    {
        // Shortens a name as the surface does for its strips: blanks removed, then at most six
        // characters. namesOf adds the seventh cell as a blank.
        return rig.surface->getStripControl (kind, strip)->getDisplayText().removeCharacters (" ").substring (0, 6);
    };

    // Nine ticks and not ten, because the tick that sent the reset was already the first of the
    // eleven.
    rig.runTicks (9);
    EXPECT_TRUE (rig.takeWritten().empty());
    rig.surface->tick();
    EXPECT_EQ (rig.takeWritten(), (Written { lcd (56, "Velunor" + blanks (49)), lcd (0, "2026.3.0" + blanks (48)) }));
    rig.runTicks (19);
    EXPECT_TRUE (rig.takeWritten().empty());
    rig.surface->tick();
    const juce::StringArray faders { stripText (Strip::fader, 0) }, encoders { "", stripText (Strip::encoder, 1) };
    // An empty name would be expected as blanks, and the comparison below would then pass without
    // a name on the display.
    EXPECT_FALSE (faders[0].isEmpty());
    EXPECT_EQ (rig.takeWritten(), namesOf (faders, encoders, true));

    // A second tick on the same node neither resets nor sends the values again.
    rig.runTicks (60);
    // Drops the second writing of the names, which falls into the sixty ticks.
    rig.takeWritten();
    rig.surface->tick();
    EXPECT_TRUE (rig.takeWritten().empty());
}

TEST (MackieMCU, StripTextsShowSixCharactersWithoutBlanksInSevenBitCharacters)
{
    MackieRig rig;

    struct Case
    {
        int strip, row;
        juce::String text;
        std::vector<juce::uint8> sent;
    };

    // "-12.5 dB" loses its blank and is cut to six characters, "-12.5d"; the seventh cell stays
    // blank and separates the strips. An empty text still writes seven blanks, which erases the
    // strip; row 1, strip 2 starts at 56 + 14 = 70. Each character outside ASCII becomes one '?',
    // not one per UTF-8 byte, and so does a tab. The literal is split before "e" because the hex
    // escape would otherwise take that letter in as a further digit.
    const Case cases[] = {
        { 0, 0, "-12.5 dB", lcd (0, "-12.5d ") },
        { 2, 1, "", lcd (70, blanks (7)) },
        { 7, 0, "Hi", lcd (49, "Hi     ") },
        { 1, 1, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), lcd (63, "Gr??e  ") },
        { 3, 0, "a\tb", lcd (21, "a?b    ") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        rig.surface->writeStripText (c.strip, c.row, c.text);
        EXPECT_EQ (rig.takeWritten(), Written { c.sent });
    }

    // writeLine fills a whole row: four characters and 52 blanks make 56.
    rig.surface->writeLine (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), 1);
    const auto line = rig.takeWritten();
    ASSERT_EQ (line.size(), 1u);
    EXPECT_EQ (line[0], lcd (56, "Caf?" + blanks (52)));

    // The first and last byte, F0 and F7, frame the message and are the only ones allowed to have
    // the top bit set. A larger byte in between would be read as a status byte and break the SysEx
    // off.
    for (size_t i = 1; i + 1 < line[0].size(); ++i)
        EXPECT_LT (line[0][i], 0x80) << "a SysEx body byte at " << i;
}

TEST (MackieMCU, EncoderFeedbackAlsoSetsItsRingAndFaderFeedbackIsThePitchWheel)
{
    MackieRig rig;
    auto* encoder4 = rig.surface->getStripControl (MackieMCU::Strip::encoder, 3);
    auto* fader2 = rig.surface->getStripControl (MackieMCU::Strip::fader, 1);
    auto* mute1 = rig.surface->getStripControl (MackieMCU::Strip::mute, 0);

    encoder4->sendFeedback (1.0f);
    // One feedback value gives two messages, first the encoder's own controller, 16 + 3 = 19, then
    // its ring, 48 + 3 = 51. The full value is 127 on the one and 11 on the other.
    EXPECT_EQ (rig.takeWritten(), (Written { rawBytes ({ 0xb0, 19, 127 }), rawBytes ({ 0xb0, 51, 11 }) }));

    encoder4->sendFeedback (0.5f);
    // The middle value pins down the rounding of both: 64 of 127 and 5 of 11.
    EXPECT_EQ (rig.takeWritten(), (Written { rawBytes ({ 0xb0, 19, 64 }), rawBytes ({ 0xb0, 51, 5 }) }));

    fader2->sendFeedback (0.5f);
    // Half of 16383 is 8191.5, sent as 8191: low seven bits 0x7f, high seven bits 0x3f. Fader 2 is
    // on channel 2, status 0xe1.
    EXPECT_EQ (rig.takeWritten(), Written { rawBytes ({ 0xe1, 0x7f, 0x3f }) });

    mute1->sendFeedback (1.0f);
    EXPECT_EQ (rig.takeWritten(), Written { rawBytes ({ 0x90, 16, 127 }) }) << "the button's LED";
}

TEST (MackieMCU, AValueTextShowsOnItsStripAndTheNamesReturnTwoSecondsAfterTheLastOne)
{
    MackieRig rig;
    FrontEndControlListener gain ("Gain");
    auto* fader1 = rig.surface->getStripControl (MackieMCU::Strip::fader, 0);
    fader1->addControlListener (&gain);
    rig.takeWritten();

    rig.surface->sendFeedbackText (fader1, "-3 dB");
    EXPECT_EQ (rig.takeWritten(), Written { lcd (0, "-3dB   ") });
    // A value text restarts the countdown from 0, whatever it stood at before.
    EXPECT_EQ (rig.surface->getCountdown(), 0);

    // These twenty ticks lie between two value texts. If the second text did not restart the
    // count, the names would come back twenty ticks too early.
    rig.runTicks (20);
    rig.surface->sendFeedbackText (rig.surface->getStripControl (MackieMCU::Strip::encoder, 1), "50%");
    EXPECT_EQ (rig.takeWritten(), Written { lcd (63, "50%    ") });

    // No tick passes between the encoder's text and this one, so the ticks counted below run from
    // the encoder's text in either case.
    rig.surface->sendFeedbackText (rig.surface->getStripControl (MackieMCU::Strip::mute, 1), "On");
    EXPECT_TRUE (rig.takeWritten().empty()) << "buttons show nothing";

    // Forty silent ticks, then the names on the forty-first.
    rig.runTicks (40);
    EXPECT_TRUE (rig.takeWritten().empty());
    rig.surface->tick();
    // Both rows are written in full, so "Gain" replaces "-3dB" and blanks replace "50%" on the
    // encoder without a name.
    EXPECT_EQ (rig.takeWritten(), namesOf ({ "Gain" }, {}, true));
}

TEST (MackieMCU, AnAssignmentOnAnyControlZeroesTheRingsOfEveryUnassignedEncoder)
{
    MackieRig rig;
    FrontEndControlListener pan ("Pan");
    auto* encoder1 = rig.surface->getStripControl (MackieMCU::Strip::encoder, 0);
    // The listener is what makes encoder 1 count as assigned; the other seven encoders have none.
    encoder1->addControlListener (&pan);
    rig.takeWritten();

    rig.surface->controlAssigned (encoder1);
    const auto written = rig.takeWritten();

    Written expected;

    // The rings are controllers 48 to 55. The loop starts at 1 because encoder 1 keeps its ring.
    for (int i = 1; i < 8; ++i)
        expected.push_back (rawBytes ({ 0xb0, 48 + i, 0 }));

    // An assignment shows the names at once, without the countdown, and writes the upper row
    // first.
    const auto names = namesOf ({}, { "Pan" }, false);
    expected.insert (expected.end(), names.begin(), names.end());
    EXPECT_EQ (written, expected);
    EXPECT_EQ (rig.surface->getEncoderNames()[0], "Pan");
}

TEST (MackieMCU, ALoadedSurfaceHasExactlyItsStoredControlsInItsStrips)
{
    MackieRig rig;
    auto& original = *rig.surface;

    // Runs backwards, since removing a control moves those after it down by one; a forward loop
    // would skip the next one.
    for (int i = original.getNumControls(); --i >= 0;)
    {
        const auto& tag = original.getControl (i)->getTag();

        if (tag != "Fader" && tag != "Encoder")
            original.removeControl (original.getControl (i));
    }

    juce::ValueTree node (ControllerIds::hardwareController);
    original.writeState (node);
    EXPECT_EQ (node[ControllerIds::controllerType].toString(), "MackieMCU");
    EXPECT_EQ ((int) node[ControllerIds::midiControllerType], 1);

    // A new surface starts with all 56 controls, so reading must replace them and not add to them.
    MackieMCU loaded (nullptr, &rig.handler);
    loaded.readState (node, false);

    EXPECT_EQ (loaded.getNumControls(), 16);
    EXPECT_EQ (loaded.getNumStripControls (MackieMCU::Strip::fader), 8);
    EXPECT_EQ (loaded.getNumStripControls (MackieMCU::Strip::encoder), 8);
    EXPECT_EQ (loaded.getNumStripControls (MackieMCU::Strip::mute), 0);
    // Encoder 8 was the last of the 56 and keeps its id although only sixteen controls are left:
    // ids come from the stored state, not from the position.
    EXPECT_EQ (loaded.getStripControl (MackieMCU::Strip::encoder, 7)->getId(), original.getId() + 56);
    EXPECT_EQ (loaded.getOutputDeviceId(), 64);
    EXPECT_EQ (loaded.getCountdown(), MackieMCU::countdownAfterReset) << "the devices were set again";
}

TEST (MackieMCU, DeletingTheSurfaceClearsTheDisplayAndSaysGoodbye)
{
    MackieRig rig;
    // The surface writes its farewell while it is being destroyed; the rig's handler and ports
    // outlive it here, so the messages can still be collected.
    rig.surface.reset();
    const auto written = rig.takeWritten();

    // Two rows on each of eight strips and the goodbye: 2 * 8 + 1 = 17.
    ASSERT_EQ (written.size(), 17u);

    // The display is cleared strip by strip, upper then lower cell, and not row by row as the
    // names are written.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (written[(size_t) i * 2], lcd (i * 7, blanks (7)));
        EXPECT_EQ (written[(size_t) i * 2 + 1], lcd (56 + i * 7, blanks (7)));
    }

    // Shortened like any strip text: the blank goes and six characters remain. It must come last,
    // or the clearing of strip 1 would erase it.
    EXPECT_EQ (written[16], lcd (0, "Seeyou "));
}
