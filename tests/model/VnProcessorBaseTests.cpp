/*
 * Drives the processor base through a minimal concrete processor and checks what its setters do to
 * the state, the listeners, the controller feedback and the fades. Most tests build a fixture that
 * wires a processor to a counting listener, change something and compare the counters. Feedback
 * arrives through the message loop, so tests that look at it pump messages before they compare.
 * The last two tests use the processing state by itself, with an audio buffer or a second state.
 */
#include <gtest/gtest.h>

#include "control/ControlAssignment.h"
#include "control/ControllerTestRig.h"
#include "control/ControllerTransformOptions.h"
#include "cues/Cue.h"
#include "model/TestProcessor.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/ScriptedPrompts.h"

#include <cmath>
#include <functional>

using velunor::test::ListenerCounts;
using velunor::test::TestProcessor;
using P = VnProcessorBase;

namespace
{
    // The member order matters: members are destroyed in reverse, so the assigned controls, which
    // are made with a reference to the processor, go before it.
    struct Fixture
    {
        Fixture()
        {
            processor.setProcessorId (4711);
            processor.setName ("Strings", false);
            // Registered last, so that setting the id and the name leaves no trace and each test
            // starts with counters at zero.
            processor.addProcessorListener (&counts);
        }

        // The listener is taken off while both members still exist; the processor outlives the
        // counters and would otherwise be left with a pointer to a destroyed listener.
        ~Fixture() { processor.removeProcessorListener (&counts); }

        /** An assigned control on the parameter, so that state feedback is sent. */
        velunor::test::AssignedControl& watch (int parameterId)
        {
            // The array owns the control, so the returned reference is good for as long as the
            // fixture lives.
            return *assignments.add (new velunor::test::AssignedControl (processor, parameterId));
        }

        TestProcessor processor;
        ListenerCounts counts;
        juce::OwnedArray<velunor::test::AssignedControl> assignments;
    };
}

TEST (VnProcessorBase, SwitchSettersNotifyOnceAndSendFeedbackOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        int parameterId;
        std::function<void (P&, bool on, bool feedback)> set;
        std::function<bool (const P&)> get;
        bool defaultState;
        // True for setters that return without any call when the value is already set; the other
        // setters announce and send feedback again.
        bool ignoresUnchanged;
    };

    const Case cases[] {
        { "enable",     P::enableProcessingId, [] (P& p, bool on, bool fb) { p.setProcessingEnabled (on, fb); }, [] (const P& p) { return p.isProcessingEnabled(); }, true,  true },
        { "bypass",     P::bypassProcessingId, [] (P& p, bool on, bool fb) { p.setBypassed (on, fb); },          [] (const P& p) { return p.isBypassed(); },          false, true },
        { "audio mute", P::audioMuteId,        [] (P& p, bool on, bool fb) { p.setAudioMute (on, fb); },         [] (const P& p) { return p.isAudioMuted(); },        false, true },
        { "midi mute",  P::midiMuteId,         [] (P& p, bool on, bool fb) { p.setMidiMute (on, fb, false); },   [] (const P& p) { return p.isMidiMuted(); },         false, false },
        { "isolate",    P::isolateId,          [] (P& p, bool on, bool fb) { p.setIsolated (on, fb); },          [] (const P& p) { return p.isIsolated(); },          false, false },
    };

    for (auto& c : cases)
    {
        Fixture f;
        auto& assignment = f.watch (c.parameterId);
        ASSERT_EQ (c.get (f.processor), c.defaultState) << c.what;

        // Starting from the opposite of the default makes the first call a real change for every
        // switch: enable goes to false, the others to true.
        const bool target = ! c.defaultState;
        c.set (f.processor, target, true);
        c.set (f.processor, target, true);     // the same value again
        c.set (f.processor, ! target, false);  // back, without feedback

        // Waits for the expected number of feedback messages, then pumps a little longer, so that
        // one message too many would also have arrived before the counts are compared.
        velunor::test::pumpUntil ([&] { return assignment.getNumFeedbackReceived() >= (c.ignoresUnchanged ? 1 : 2); }, 1000);
        velunor::test::pumpFor (50);

        // Three calls are made. A setter that ignores the repeat announces 2 of them and sends
        // feedback once; one that does not announces all 3 and sends feedback twice. The last call
        // asks for no feedback in either case.
        const int expectedChanges = c.ignoresUnchanged ? 2 : 3;
        EXPECT_EQ (c.get (f.processor), ! target) << c.what;
        EXPECT_EQ (f.counts.changed, expectedChanges) << c.what;
        EXPECT_EQ (f.counts.state, expectedChanges) << c.what;
        EXPECT_EQ (f.counts.order[0], "changed") << c.what << ": processorChanged comes first";
        EXPECT_EQ (assignment.getNumFeedbackReceived(), c.ignoresUnchanged ? 1 : 2) << c.what;
        // The last feedback still carries the target value, although the switch is back at its
        // default by now, because the way back sent none.
        EXPECT_FLOAT_EQ (assignment.getLastFeedbackValue(), target ? 1.0f : 0.0f) << c.what;
    }
}

TEST (VnProcessorBase, GainSettersClampToTheWorkingRangeAndIgnoreNonFiniteValues)
{
    struct Case { float requested; float expected; };
    // The gain starts at 0.5 in each case. Finite requests are limited to 0 to 4, so 6 gives 4 and
    // -1 gives 0; infinities are not limited but ignored, like NaN, and leave 0.5.
    const Case cases[] {
        { 0.5f, 0.5f }, { 4.0f, 4.0f }, { 6.0f, 4.0f }, { -1.0f, 0.0f },
        { std::nanf (""), 0.5f }, { INFINITY, 0.5f }, { -INFINITY, 0.5f },
    };

    for (auto& c : cases)
    {
        Fixture f;
        f.processor.setInputGain (0.5f, false);
        f.processor.setOutputGain (0.5f, false);
        // The two starting calls may already have been announced, so only the difference from here
        // on is compared.
        const auto gainCallsBefore = f.counts.gain;

        f.processor.setInputGain (c.requested, false);
        f.processor.setOutputGain (c.requested, false);

        EXPECT_FLOAT_EQ (f.processor.getInputGain(), c.expected) << c.requested;
        EXPECT_FLOAT_EQ (f.processor.getOutputGain(), c.expected) << c.requested;
        // A limited request is still announced, one call for each of the two gains; an ignored one
        // gives no call.
        EXPECT_EQ (f.counts.gain - gainCallsBefore, std::isfinite (c.requested) ? 2 : 0) << c.requested;
    }
}

TEST (VnProcessorBase, GainFeedbackIsAQuarterOfTheLinearGain)
{
    Fixture f;
    auto& input = f.watch (P::inputGainId);
    f.processor.setInputGain (2.0f, true);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return input.getNumFeedbackReceived() == 1; }));
    // The gain range 0 to 4 is sent as 0 to 1, so a gain of 2 arrives as 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ (input.getLastFeedbackValue(), 0.5f);
}

TEST (VnProcessorBase, SwitchFadesLastAbout1024SamplesInWholeBlocks)
{
    struct Case { int blockSize; bool ramps; int numSteps; };
    // The step count is 1024 divided by the block size: 256 gives 4 and 512 gives 2. A block
    // longer than the fade still gets one step, and with blocks of a single sample no fade is
    // started.
    const Case cases[] { { 256, true, 4 }, { 512, true, 2 }, { 2048, true, 1 }, { 1, false, 0 } };

    for (auto& c : cases)
    {
        Fixture f;
        // Preparing comes first, because the length of the fade depends on the block size.
        f.processor.prepareToPlay (48000.0, c.blockSize);
        f.processor.setAudioMute (true, false);

        auto& ramp = f.processor.getMuteRamp();
        EXPECT_EQ (ramp.rampActive.load(), c.ramps) << c.blockSize;
        EXPECT_TRUE (f.processor.isAudioMuted()) << "the switch itself is immediate";
        if (c.ramps)
        {
            EXPECT_EQ (ramp.numSteps.load(), c.numSteps) << c.blockSize;
            EXPECT_TRUE (ramp.fadingOut.load());
        }
    }
}

TEST (VnProcessorBase, BypassingADisabledProcessorStartsNoFadeAndEnablingFadesIn)
{
    Fixture f;
    f.processor.prepareToPlay (48000.0, 512);
    f.processor.setProcessingEnabled (false, false);

    auto& ramp = f.processor.getProcessRamp();
    ramp.rampActive = false;   // as if the fade-out had run to its end

    f.processor.setBypassed (true, false);
    EXPECT_TRUE (f.processor.isBypassed());
    EXPECT_FALSE (ramp.rampActive.load());
    // Both switches count: processing is needed only while the processor is enabled and not
    // bypassed, so ending the bypass below is not enough until it is enabled again.
    EXPECT_FALSE (f.processor.needsProcessing());

    f.processor.setBypassed (false, false);
    EXPECT_FALSE (ramp.rampActive.load());

    f.processor.setProcessingEnabled (true, false);
    // The bypass is off by now, so enabling really brings the sound back, and the fade runs
    // upwards: active, but not fading out.
    EXPECT_TRUE (ramp.rampActive.load());
    EXPECT_FALSE (ramp.fadingOut.load());
    EXPECT_TRUE (f.processor.needsProcessing());
}

TEST (VnProcessorBase, SwitchingOffOrBypassingRequestsANoteRelease)
{
    Fixture f;
    auto& midi = f.processor.getMidiProperties();

    f.processor.setBypassed (true, false);
    // Consuming also clears the request. Each check therefore sees only what the switch just
    // before it asked for.
    EXPECT_TRUE (midi.consumeNoteReleaseRequest());

    f.processor.setProcessingEnabled (false, false);
    EXPECT_TRUE (midi.consumeNoteReleaseRequest());

    f.processor.setAudioMute (true, false);
    // Holds only because the request from disabling was consumed above; muting the audio adds no
    // request of its own.
    EXPECT_FALSE (midi.consumeNoteReleaseRequest());
}

TEST (VnProcessorBase, ParameterValuesAndNames)
{
    Fixture f;
    f.processor.setInputGain (2.0f, false);
    f.processor.setOutputGain (1.0f, false);
    f.processor.setAudioMute (true, false);

    struct Case { int id; float value; juce::String name; };
    // Switches read as 0 or 1 and gains as a quarter of the linear gain: 2.0 gives 0.5 and 1.0
    // gives 0.25. An id without a value gives -1. Only the mute and the gains add a word to the
    // name; the others end in the bare separating space, which the comparison includes.
    const Case cases[] {
        { P::enableProcessingId, 1.0f,  "Strings " },
        { P::bypassProcessingId, 0.0f,  "Strings " },
        { P::audioMuteId,        1.0f,  "Strings Mute" },
        { P::midiMuteId,         0.0f,  "Strings " },
        { P::inputGainId,        0.5f,  "Strings Input" },
        { P::outputGainId,       0.25f, "Strings Output" },
        { P::isolateId,          0.0f,  "Strings " },
        { P::selectId,           0.0f,  "Strings " },
        { P::listenId,           -1.0f, "Strings " },
        { 42,                    -1.0f, "Strings " },
    };

    for (auto& c : cases)
    {
        EXPECT_FLOAT_EQ (f.processor.getParameterValue (c.id), c.value) << c.id;
        EXPECT_EQ (f.processor.getParameterName (c.id), c.name) << c.id;
        EXPECT_TRUE (f.processor.getParameterText (c.id).isEmpty());
    }

    EXPECT_EQ (f.processor.getControllableId(), "Processor4711");
    EXPECT_EQ (f.processor.findControllable ("Processor4711"), &f.processor);
    // The id has to match as a whole; the beginning of another id finds nothing.
    EXPECT_EQ (f.processor.findControllable ("Processor47"), nullptr);
}

TEST (VnProcessorBase, ParameterTreeHoldsOneProcessingStateGroupInOrder)
{
    Fixture f;
    juce::ValueTree root ("Root");
    f.processor.fillParameterTree (root);

    ASSERT_EQ (root.getNumChildren(), 1);
    const auto group = root.getChild (0);
    EXPECT_EQ (group.getType().toString(), "ControllerMapNode");
    EXPECT_EQ (group["ctrl_ParameterName"].toString(), "Processing State");
    // The group is a heading and no parameter of its own, hence -1; the ids that can be assigned
    // are on its children.
    EXPECT_EQ ((int) group["ctrl_ParameterId"], -1);

    // The order of the entries is not the order of the numbers: Select (12295) comes first and
    // Isolate (12294) stands before the gains (12292, 12293). Sorting by id would break this.
    const int expectedIds[] { 12295, 12288, 12289, 12290, 12291, 12294, 12292, 12293 };
    const char* expectedNames[] { "Select", "Enable Processing", "Bypass Processing", "Audio Mute",
                                  "Midi Mute", "Isolate", "Input Gain", "Output Gain" };
    ASSERT_EQ (group.getNumChildren(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ ((int) group.getChild (i)["ctrl_ParameterId"], expectedIds[i]);
        EXPECT_EQ (group.getChild (i)["ctrl_ParameterName"].toString(), expectedNames[i]);
        EXPECT_EQ (group.getChild (i)["ctrl_ControllableId"].toString(), "Processor4711");
    }
}

TEST (VnProcessorBase, ControllerValuesDriveSwitchesAndGains)
{
    struct Case
    {
        const char* what;
        int id;
        float value;
        // Select mode lets a value through only when the processor is selected, so the selection
        // is set for each case before the value is sent.
        bool selectMode, toggle, selected;
        std::function<bool (const P&)> check;
    };

    const Case cases[] {
        { "value above the minimum switches on",     P::audioMuteId,   1.0f,  false, false, false, [] (const P& p) { return p.isAudioMuted(); } },
        { "zero switches off",                       P::bypassProcessingId, 0.0f, false, false, false, [] (const P& p) { return ! p.isBypassed(); } },
        { "toggle flips at the maximum",             P::isolateId,     1.0f,  false, true,  false, [] (const P& p) { return p.isIsolated(); } },
        { "select mode ignores unselected",          P::bypassProcessingId, 1.0f, true, false, false, [] (const P& p) { return ! p.isBypassed(); } },
        { "select mode acts on the selected",        P::bypassProcessingId, 1.0f, true, false, true,  [] (const P& p) { return p.isBypassed(); } },
        { "input gain is value × 4",                 P::inputGainId,   0.75f, false, false, false, [] (const P& p) { return juce::approximatelyEqual (p.getInputGain(), 3.0f); } },
        { "output gain is value × 4",                P::outputGainId,  0.0f,  false, false, false, [] (const P& p) { return juce::approximatelyEqual (p.getOutputGain(), 0.0f); } },
        { "midi mute is never exclusive",            P::midiMuteId,    1.0f,  false, false, false, [] (const P& p) { return p.isMidiMuted(); } },
    };

    for (auto& c : cases)
    {
        Fixture f;
        f.processor.setSelected (c.selected);
        ControllerTransformOptions transform;
        transform.setSelectMode (c.selectMode);
        transform.setToggle (c.toggle);

        // The result says that the id belongs to the processor, not that something changed: the
        // unselected case returns true as well, although the value is ignored.
        EXPECT_TRUE (f.processor.setParameterValue (c.id, c.value, &transform, nullptr)) << c.what;
        EXPECT_TRUE (c.check (f.processor)) << c.what;
    }

    Fixture f;
    ControllerTransformOptions transform;
    EXPECT_FALSE (f.processor.setParameterValue (12320, 1.0f, &transform, nullptr)) << "not a processor parameter";
}

TEST (VnProcessorBase, AToggleThatLeavesTheStateAloneResendsIt)
{
    Fixture f;
    auto& assignment = f.watch (P::audioMuteId);
    ControllerTransformOptions transform;
    transform.setToggle (true);

    // a release message (value 0) does not flip a toggle: the lamp must show the real state again
    f.processor.setParameterValue (P::audioMuteId, 0.0f, &transform, nullptr);
    // The state did not change, so without a deliberate resend no message would come and this wait
    // would run out.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return assignment.getNumFeedbackReceived() == 1; }));
    EXPECT_FALSE (f.processor.isAudioMuted());
    EXPECT_FLOAT_EQ (assignment.getLastFeedbackValue(), 0.0f);
}

TEST (VnProcessorBase, AListenerAddedTwiceIsCalledOnce)
{
    Fixture f;
    f.processor.addProcessorListener (&f.counts);
    // A stored null would be called by the rename that follows, so it has to be refused when it is
    // added.
    f.processor.addProcessorListener (nullptr);
    f.processor.setName ("Brass", true);
    EXPECT_EQ (f.counts.name, 1);
    // An announced rename makes two calls, one for the name and one for the general change; each
    // arrives once although the listener was added twice.
    EXPECT_EQ (f.counts.changed, 1);

    f.processor.setName ("Quiet", false);
    EXPECT_EQ (f.counts.name, 1);
    EXPECT_EQ (f.processor.getName(), "Quiet");
}

TEST (VnProcessorBase, TheLatestCueTakesControlAndCancelsThePreviousOne)
{
    Fixture f;
    // On the heap, so that it can be deleted below while the processor still refers to it.
    auto first = std::make_unique<Cue>();
    Cue second;

    f.processor.setTriggeringCue (first.get());
    // Setting the same cue again must not count as a takeover, or the cue would stop itself.
    f.processor.setTriggeringCue (first.get());
    EXPECT_FALSE (first->isStopRequested());

    f.processor.setTriggeringCue (&second);
    EXPECT_TRUE (first->isStopRequested());
    EXPECT_EQ (f.processor.getTriggeringCue(), &second);

    // Clearing the cue takes away its control without asking it to stop; only another cue does
    // that.
    f.processor.setTriggeringCue (nullptr);
    EXPECT_FALSE (second.isStopRequested());
    EXPECT_EQ (f.processor.getTriggeringCue(), nullptr);

    f.processor.setTriggeringCue (first.get());
    first.reset();
    EXPECT_EQ (f.processor.getTriggeringCue(), nullptr) << "a deleted cue reads as none";
}

TEST (VnProcessorBase, RenameBoxRenamesOnOkAndLeavesTheNameOnCancel)
{
    auto& prompts = velunor::test::ScriptedPrompts::current();
    Fixture f;

    // The answer has to be queued before the dialog opens. Its first value is the button, 1 for
    // OK, 0 for Cancel and 2 for Next; the second is the text the user leaves in the box.
    prompts.expect (ModalPrompts::Kind::renameBox, { 1, "Pads", {} });
    f.processor.showRenameDialog();
    EXPECT_EQ (f.processor.getName(), "Pads");
    EXPECT_EQ (f.counts.name, 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Rename Plugin");
    // The box opened with the name as it was before the rename.
    EXPECT_EQ (prompts.getRequests().back().text, "Strings");

    prompts.expect (ModalPrompts::Kind::renameBox, { 0, "Nope", {} });
    f.processor.showRenameDialog();
    // The typed text came back with Cancel and is dropped, so the name from the first round stays.
    EXPECT_EQ (f.processor.getName(), "Pads");

    // "Next" on a processor that no manager holds renames it and stops
    prompts.expect (ModalPrompts::Kind::renameBox, { 2, "Last", {} });
    f.processor.showRenameDialog();
    EXPECT_EQ (f.processor.getName(), "Last");
}

TEST (VnProcessorBase, PreparingSizesTheMetersAndTheFadeLength)
{
    Fixture f;
    // The buses are enabled before preparing, so that the two channels in each direction are there
    // when the sizes are taken.
    f.processor.enableAllBuses();
    f.processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (f.processor.getNumChannels (true), 2);
    EXPECT_EQ (f.processor.getNumChannels (false), 2);
    EXPECT_EQ (f.processor.getBlockSize(), 256);
    EXPECT_GE (f.counts.layout, 1) << "enabling the buses changed the layout";
}

TEST (VnProcessorBase, BusChannelCountsAreLimitedAndRePrepareTheProcessor)
{
    Fixture f;
    const auto layoutCalls = f.counts.layout;

    // Asks for one channel on the first input bus; the arguments are the count, the bus index and
    // the direction.
    EXPECT_TRUE (f.processor.setBusChannelCountByIndex (1, 0, true));
    EXPECT_EQ (f.processor.getTotalNumInputChannels(), 1);
    EXPECT_GT (f.counts.layout, layoutCalls);
    EXPECT_EQ (f.processor.getBlockSize(), 512) << "no audio device: 48000 and 512";
    // The processor must not be left suspended after it has been prepared again, or it would stay
    // silent.
    EXPECT_FALSE (f.processor.isSuspended());

    EXPECT_FALSE (f.processor.setBusChannelCountByIndex (2, 5, true)) << "no such bus";
}

TEST (ProcessingState, GainsGlideOverOneBlockThenHold)
{
    ProcessingState state;
    juce::AudioBuffer<float> buffer (2, 4);

    auto fillOnes = [&] { for (int ch = 0; ch < 2; ++ch) juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 4); };

    // The last applied gain starts at 1.0, so the first block has a distance to cover.
    state.inputGain = 0.5f;
    fillOnes();
    {
        velunor::test::RealtimeGuard guard;
        state.applyInputGain (buffer);
    }
    // applyGainRamp: from 1.0 towards 0.5 in four steps of 0.125
    const float expectedRamp[] { 1.0f, 0.875f, 0.75f, 0.625f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), expectedRamp[i]);
    EXPECT_FLOAT_EQ (state.lastAppliedInputGain, 0.5f);

    fillOnes();
    {
        velunor::test::RealtimeGuard guard;
        state.applyInputGain (buffer);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), 0.5f);

    state.outputGain = 2.0f;
    // Clearing sets the buffer's own cleared flag, which asking for a write pointer would reset.
    // The gain therefore has to leave the samples alone.
    buffer.clear();
    {
        velunor::test::RealtimeGuard guard;
        state.applyOutputGain (buffer);
    }
    EXPECT_TRUE (buffer.hasBeenCleared()) << "a cleared buffer stays cleared";
    // The gain counts as applied even though there was no sound, so the next block starts at 2.0
    // instead of gliding there from 1.0.
    EXPECT_FLOAT_EQ (state.lastAppliedOutputGain, 2.0f);
}

TEST (ProcessingState, CopyTakesSwitchesGainsAndIsolateOnly)
{
    ProcessingState a, b;
    a.enabled = false;
    a.bypassed = true;
    a.audioMute = true;
    a.isolate = true;
    a.inputGain = 0.25f;
    a.outputGain = 3.0f;
    a.muteAffectsInput = true;
    a.lastAppliedInputGain = 0.1f;

    b.copyFrom (a);
    EXPECT_FALSE (b.enabled.load());
    EXPECT_TRUE (b.bypassed.load());
    EXPECT_TRUE (b.audioMute.load());
    EXPECT_TRUE (b.isolate);
    EXPECT_FLOAT_EQ (b.inputGain.load(), 0.25f);
    EXPECT_FLOAT_EQ (b.outputGain.load(), 3.0f);
    EXPECT_FALSE (b.muteAffectsInput.load());
    // The last applied gain belongs to the audio that b itself has played. Copying it would make
    // b's next block start from a gain it never had, and jump.
    EXPECT_FLOAT_EQ (b.lastAppliedInputGain, 1.0f);
}
