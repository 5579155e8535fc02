// The cue model: uids and their stored form, the common stored properties, copies, names,
// progress, ramps, the factory of type ids, the time text, repaint requests and the triggers'
// stored forms.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/CueAction.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "cues/CueTime.h"

#include <limits>
#include <typeinfo>

namespace
{
    // Names come back in the order the tree holds them, so comparing the result with a StringArray
    // checks the order of the properties as well as which ones exist. A new property, or one
    // written earlier or later by save(), changes the result.
    juce::StringArray propertyNamesOf (const juce::ValueTree& tree)
    {
        juce::StringArray names;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());

        return names;
    }

    // Children are listed in order and without merging, so a child saved twice would show up twice
    // and fail the comparison.
    juce::StringArray childTypesOf (const juce::ValueTree& tree)
    {
        juce::StringArray types;

        for (const auto& child : tree)
            types.add (child.getType().toString());

        return types;
    }

    /** A cue reloaded from a tree that holds only this uid. */
    int uidAfterRoundTrip (int uid)
    {
        juce::ValueTree tree ("VNCue");
        tree.setProperty ("CueUid", CueIds::storeId (uid), nullptr);
        Cue cue;
        // false makes the cue take the uid from the tree; with true it would get a fresh one and
        // the round trip would prove nothing.
        cue.load (tree, false);
        return cue.getUid();
    }
}

//==============================================================================
TEST (CueUid, RandomPartPlusHundredThousandPlusTheClockInThirtyTwoBits)
{
    // The uid is randomPart + 100000 + milliseconds, cut to 32 bits and read as signed. For the
    // first row that is 5 + 100000 + 1000 = 101005.
    struct Case { const char* name; int randomPart; juce::int64 milliseconds; int expected; };

    // In the third row the 2^32 in the clock falls away and leaves 7 + 100000 = 100007. In the
    // fourth, 2147483647 + 199999 = 2147683646 is above the largest int, so it reads as
    // -2147283650. The sums are written in unsigned arithmetic because a signed int overflow would
    // be undefined.
    const Case cases[] {
        { "small clock",                  5,     1000,                 101005 },
        { "same millisecond, other draw", 6,     1000,                 101006 },
        { "clock beyond 32 bits",         0,     0x100000000LL + 7,    100007 },
        { "top bit set: negative",        99999, 0x7FFFFFFFLL,         (int) (juce::uint32) (0x7FFFFFFFu + 199999u) },
        { "a real clock reading",         12345, 1767225600000LL,      (int) (juce::uint32) (1767225600000ULL + 112345ULL) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (makeCueUid (c.randomPart, c.milliseconds), c.expected);
    }

    // The expected value in the table goes through the same kind of cast, so the sign is stated
    // once more on its own: uids may be negative, and code must not take a negative one as "none".
    EXPECT_LT (makeCueUid (99999, 0x7FFFFFFFLL), 0);
}

TEST (CueUid, RoundTripsThroughCueUidAsAnUnsignedValue)
{
    // A negative uid is stored as uid + 2^32, so -1 becomes 4294967295 and the smallest int
    // becomes 2147483648. The stored column is 64 bits wide because these values don't fit an int.
    struct Case { int uid; juce::int64 stored; };

    const Case cases[] {
        { 0,                                    0 },
        { 1,                                    1 },
        { 2147483647,                           2147483647LL },
        { -1,                                   4294967295LL },
        { std::numeric_limits<int>::min(),      2147483648LL },
        { -123456,                              4294967296LL - 123456 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.uid);
        EXPECT_EQ ((juce::int64) CueIds::storeId (c.uid), c.stored);
        EXPECT_EQ (uidAfterRoundTrip (c.uid), c.uid);
    }

    // A stored value beyond 32 bits keeps only its low 32 bits.
    juce::ValueTree wide ("VNCue");
    // 0x1FFFFFFFE loses its bit 32 and leaves 0xFFFFFFFE, which is -2 as a signed int.
    wide.setProperty ("CueUid", (juce::int64) 0x1FFFFFFFELL, nullptr);
    Cue cue;
    cue.load (wide, false);
    EXPECT_EQ (cue.getUid(), -2);
}

TEST (Cue, StoredFormHoldsTheCommonPropertiesThenTheThreeTriggers)
{
    Cue cue;
    cue.setName ("Intro");
    cue.setCueNumber ("2.1");
    cue.setPreWait (1500);
    cue.setPostWait (2500);
    cue.updateDefaultName();
    cue.setTriggerActive (CueTrigger::oscKind, true);
    cue.getOscTrigger().setAddress ("/intro");

    juce::ValueTree tree ("VNCue");
    cue.save (tree);

    // The order is part of the expectation. CueFadeTime is written even though this test never
    // sets a fade time.
    EXPECT_EQ (propertyNamesOf (tree), (juce::StringArray { "CueName", "CueNumber", "CueTypeId", "CueUid",
                                                             "CuePostWait", "CuePreWait", "CueFadeTime", "DefaultName" }));
    // All three triggers are saved, although only the OSC one was made active.
    EXPECT_EQ (childTypesOf (tree), (juce::StringArray { "MidiTrigger", "OscTrigger", "TcTrigger" }));
    EXPECT_EQ ((int) tree["CueTypeId"], 0);
    EXPECT_EQ ((juce::int64) tree["CuePreWait"], 1500);
    EXPECT_EQ (tree["DefaultName"].toString(), "Generic Cue");

    Cue same;
    same.load (tree, false);
    EXPECT_EQ (same.getUid(), cue.getUid());
    EXPECT_EQ (same.getName(), "Intro");
    EXPECT_EQ (same.getCueNumber(), "2.1");
    EXPECT_EQ (same.getPreWait(), 1500);
    EXPECT_EQ (same.getPostWait(), 2500);
    EXPECT_EQ (same.getDefaultName(), "Generic Cue");
    EXPECT_TRUE (same.getOscTrigger().isActive());
    EXPECT_EQ (same.getOscTrigger().getAddressPattern().toString(), "/intro");
    // The trigger keeps its own copy of the cue's uid, which has to agree with the uid the cue has
    // just loaded.
    EXPECT_EQ (same.getOscTrigger().getCueId(), cue.getUid());

    // Without "CueUid" the uid reads as 0, unless a fresh one is asked for.
    tree.removeProperty ("CueUid", nullptr);
    // Both cues load the same tree and differ only in the second argument, so the flag alone
    // explains the different uids.
    Cue withoutUid, fresh;
    withoutUid.load (tree, false);
    fresh.load (tree, true);
    EXPECT_EQ (withoutUid.getUid(), 0);
    EXPECT_NE (fresh.getUid(), 0);
    // The MidiTrigger child in the tree still holds the uid of the saved cue in its cueId. The
    // fresh uid has to win over it, or the trigger would name another cue than its owner.
    EXPECT_EQ (fresh.getMidiTrigger().getCueId(), fresh.getUid());

    // Missing properties keep what the cue had.
    Cue keeps;
    keeps.setPreWait (700);
    // The uid is the exception to this rule: the load without CueUid above gave 0 instead of
    // keeping the old value.
    keeps.load (juce::ValueTree ("VNCue"), false);
    EXPECT_EQ (keeps.getPreWait(), 700);
}

TEST (Cue, CloneIsTheSameKindWithAFreshUidThatItsTriggersCarry)
{
    struct Case { const char* name; std::unique_ptr<Cue> original; };
    // Case owns its cue through a unique_ptr and can't be copied, so the rows are moved in one by
    // one; an initializer list would need copies.
    std::vector<Case> cases;
    cases.push_back ({ "plain", std::make_unique<Cue>() });
    cases.push_back ({ "group", std::make_unique<CueGroup>() });
    cases.push_back ({ "audio", std::make_unique<AudioCue>() });
    cases.push_back ({ "audio fade", std::make_unique<AudioFadeCue>() });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.original->setName ("A");
        c.original->setPostWait (40);
        c.original->setTriggerActive (CueTrigger::midiKind, true);

        const auto copy = c.original->clone();
        // typeid on the dereferenced pointers compares the dynamic types. It catches a subclass
        // that inherits clone() and so returns its base class, even if the type id was carried
        // over.
        EXPECT_TRUE (typeid (*copy) == typeid (*c.original));
        EXPECT_EQ (copy->getTypeId(), c.original->getTypeId());
        EXPECT_NE (copy->getUid(), c.original->getUid());
        EXPECT_EQ (copy->getName(), "A");
        EXPECT_EQ (copy->getPostWait(), 40);
        EXPECT_TRUE (copy->getMidiTrigger().isActive());

        // The casts to the base class let three different trigger types share one list. Both links
        // must lead to the copy: a back pointer taken over from the original would dangle once the
        // original is deleted.
        for (CueTrigger* trigger : { (CueTrigger*) &copy->getMidiTrigger(), (CueTrigger*) &copy->getOscTrigger(), (CueTrigger*) &copy->getTcTrigger() })
        {
            EXPECT_EQ (trigger->getCueId(), copy->getUid());
            EXPECT_EQ (trigger->getCue(), copy.get());
        }
    }
}

TEST (Cue, NameIsTheGivenOneOrTheDefaultName)
{
    Cue plain;
    CueAction action (CueTypeIds::comment);
    plain.updateDefaultName();
    action.updateDefaultName();

    EXPECT_EQ (plain.getName(), "Generic Cue");
    EXPECT_EQ (action.getName(), "Empty Cue Action");

    plain.setName ("Band in");
    EXPECT_EQ (plain.getName(), "Band in");
    // Clearing the name brings the default back, so a given name hides the default name without
    // overwriting it.
    plain.setName ({});
    EXPECT_EQ (plain.getName(), "Generic Cue");

    EXPECT_EQ (CueGroup().getName(), "Cue");
}

TEST (Cue, ProgressIsZeroOutsideTheRunningAction)
{
    // Gives the test write access to elapsedAction, so a point within the action can be chosen
    // without running any ticks.
    struct ProgressCue final : public CueAction
    {
        ProgressCue() : CueAction (CueTypeIds::gainChange) {}
        void setElapsed (juce::int64 ms) { elapsedAction = ms; }
    };

    struct Case { juce::int64 fade, elapsed; float expected; };
    // Progress is elapsed / fade, so 250 of 1000 ms gives 0.25. It drops back to 0 once elapsed
    // reaches the fade time and never reports 1 here; a fade of 0 gives 0 as well, not a division
    // by zero.
    const Case cases[] {
        { 1000, 0,    0.0f },      // before the action
        { 1000, 250,  0.25f },
        { 1000, 995,  0.995f },
        { 1000, 1000, 0.0f },      // at the end
        { 0,    5,    0.0f },      // no duration
    };

    for (const auto& c : cases)
    {
        ProgressCue cue;
        cue.setFadeTime (c.fade);
        cue.setElapsed (c.elapsed);
        EXPECT_FLOAT_EQ (cue.getProgress(), c.expected) << c.fade << " / " << c.elapsed;
    }

    EXPECT_EQ (Cue().getProgress(), 0.0f);
}

TEST (CueAction, RampStepSpreadsTheChangeOverFiveMillisecondSteps)
{
    // The step is (target - current) divided by the whole number of 5 ms steps in the fade. 1000
    // ms makes 200 steps, so a change of 1.0 gives 0.005; 1002 ms still makes 200. 3 ms makes
    // none, and the full difference 1.0 - 0.25 = 0.75 is returned.
    struct Case { juce::int64 fade; double target, current, expected; };
    // The expected steps are float literals widened to double because the result has float
    // precision; a plain 0.005 would differ by more than EXPECT_DOUBLE_EQ allows.
    const Case cases[] {
        { 1000, 5.0, 5.0, 0.0 },                    // nothing to do
        { 0,    0.8, 0.2, 0.8 },                    // no fade: the target itself
        { 1000, 1.0, 0.0, (double) 0.005f },        // 200 steps
        { 1000, 0.0, 1.0, (double) -0.005f },
        { 1002, 1.0, 0.0, (double) 0.005f },        // whole steps only
        { 3,    1.0, 0.25, 0.75 },                  // under one step: reach it at once
    };

    for (const auto& c : cases)
    {
        CueAction cue (CueTypeIds::gainChange);
        cue.setFadeTime (c.fade);
        EXPECT_DOUBLE_EQ (cue.getRampStep (c.target, c.current), c.expected) << "fade " << c.fade;
    }

    CueAction three (CueTypeIds::gainChange);
    three.setFadeTime (3);
    // Exact equality works here because 0.25, 0.75 and 1.0 all have exact float forms.
    EXPECT_EQ (rampTowards (0.25f, 1.0f, (float) three.getRampStep (1.0, 0.25)), 1.0f);
}

TEST (CueAction, RampTowardsNeverPassesTheTarget)
{
    struct Case { float current, target, step, expected; };
    // The sum is clamped in the direction of travel: 0.9 + 0.25 = 1.15 stops at 1.0, and 0.1 - 0.3
    // = -0.2 stops at 0.0. The second row stays short of its target and is left at 0.7.
    const Case cases[] {
        { 0.9f, 1.0f,  0.25f, 1.0f },
        { 1.0f, 0.0f, -0.3f,  0.7f },
        { 0.1f, 0.0f, -0.3f,  0.0f },
        { 0.5f, 0.5f,  0.0f,  0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (rampTowards (c.current, c.target, c.step), c.expected) << c.current << " -> " << c.target;
}

TEST (CueFactory, MakesTheKindThatTheTypeIdNames)
{
    struct Case { int typeId; bool made; };
    // Id 0 and every id from 16 to 34 make a cue. The false rows sit on the edges of these ranges,
    // where the factory must return null; a new type id needs its row here.
    const Case cases[] { { 0, true }, { 16, true }, { 31, true }, { 33, true },
                         { 17, true }, { 18, true }, { 19, true }, { 20, true }, { 21, true },
                         { 22, true }, { 24, true }, { 25, true }, { 26, true }, { 27, true },
                         { 28, true }, { 29, true }, { 30, true }, { 23, true }, { 32, true }, { 34, true },
                         { -1, false }, { 1, false }, { 15, false }, { 35, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typeId);
        const auto cue = createCueForType (c.typeId);
        // A mismatch ends the whole test, so later rows don't run.
        ASSERT_EQ (cue != nullptr, c.made);

        if (cue != nullptr)
        {
            EXPECT_EQ (cue->getTypeId(), c.typeId);

            // The kinds that act on the rig clone into their own kind, with a new uid.
            if (c.typeId >= CueTypeIds::pluginSnapshot)
            {
                const auto copy = cue->clone();
                ASSERT_NE (copy, nullptr);
                EXPECT_EQ (copy->getTypeId(), c.typeId);
                EXPECT_NE (copy->getUid(), cue->getUid());
            }
        }
    }

    // The type id alone doesn't prove the class, so these three are cast as well. The temporary
    // cue lives until the end of the full expression, long enough for the cast and the comparison
    // with null.
    EXPECT_NE (dynamic_cast<CueGroup*> (createCueForType (16).get()), nullptr);
    EXPECT_NE (dynamic_cast<AudioCue*> (createCueForType (31).get()), nullptr);
    EXPECT_NE (dynamic_cast<AudioFadeCue*> (createCueForType (33).get()), nullptr);
}

TEST (CueTime, TextWithAndWithoutHours)
{
    struct Case { juce::int64 ms; bool withHours; const char* expected; };
    // The last field counts hundredths of a second: 61500 ms is 1 min 1 s and 50 hundredths.
    // Without hours the hour part is dropped, not added to the minutes, so 3723000 ms (1 h 2 min 3
    // s) reads "02:03:00". Hours may grow past two digits, as 363600000 / 3600000 = 101 shows.
    const Case cases[] {
        { 0,        false, "00:00:00" },
        { 0,        true,  "00:00:00:00" },
        { 61500,    true,  "00:01:01:50" },
        { 61500,    false, "01:01:50" },
        { 3723000,  true,  "01:02:03:00" },
        { 3723000,  false, "02:03:00" },
        { 45750,    false, "00:45:75" },
        { 363600000, true, "101:00:00:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cueTimeToString (c.ms, c.withHours), c.expected) << c.ms;
}

TEST (Cue, NeedsRepaintWhileNextAndOtherwiseAsOftenAsAsked)
{
    Cue cue;
    cue.setIsNext (true);

    // Asking doesn't use up the mark: a cue that is next answers true however often it is asked.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (cue.needsRepaint());

    cue.setIsNext (false);   // one repaint to clear the mark
    EXPECT_TRUE (cue.needsRepaint());
    EXPECT_FALSE (cue.needsRepaint());

    // Each tick of a plain cue asks for one repaint and each true answer uses one up, so two ticks
    // give two true answers and then false. needsRepaint() therefore changes state, and a second
    // caller would take repaints from the first.
    cue.tickAction (nullptr, nullptr);
    cue.tickAction (nullptr, nullptr);
    EXPECT_TRUE (cue.needsRepaint());
    EXPECT_TRUE (cue.needsRepaint());
    EXPECT_FALSE (cue.needsRepaint());
}

TEST (Cue, StopAndCancelEndTheRun)
{
    Cue cue;
    cue.start (nullptr);
    EXPECT_TRUE (cue.isActive());
    EXPECT_FALSE (cue.isActionDone());
    EXPECT_FALSE (cue.isRunning()) << "not stepped yet";

    // cancel() ends only the action: the cue stays active and keeps its stop request, while stop()
    // below ends the whole run and clears that request too.
    cue.cancel();
    EXPECT_TRUE (cue.isStopRequested());
    EXPECT_TRUE (cue.isActionDone());
    EXPECT_TRUE (cue.isActive()) << "its waits still run";

    cue.stop();
    EXPECT_FALSE (cue.isActive());
    EXPECT_FALSE (cue.isStopRequested());
    EXPECT_TRUE (cue.isActionDone());

    cue.start (nullptr);
    EXPECT_FALSE (cue.isActionDone()) << "a new run starts from the beginning";
}

//==============================================================================
TEST (CueTrigger, StoredFormsOfTheThreeTriggers)
{
    Cue cue;
    cue.getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (3, 7, 127));
    cue.getOscTrigger().setAddress ("/cue/1");
    cue.getTcTrigger().setTimecode ({ 1, 2, 3, 4, 30 });
    cue.setTriggerActive (CueTrigger::timecodeKind, true);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);

    const auto midi = tree.getChildWithName ("MidiTrigger");
    // Each trigger writes active and cueId first and its own properties after them.
    EXPECT_EQ (propertyNamesOf (midi), (juce::StringArray { "active", "cueId", "triggerMessage" }));
    EXPECT_EQ (propertyNamesOf (tree.getChildWithName ("OscTrigger")), (juce::StringArray { "active", "cueId", "Address" }));
    EXPECT_EQ (propertyNamesOf (tree.getChildWithName ("TcTrigger")),
               (juce::StringArray { "active", "cueId", "tc_hours", "tc_min", "tc_sec", "tc_frames", "tc_framerate" }));
    // getBinaryData() returns null when the property isn't binary, and the next line dereferences
    // it, so the test must end here in that case.
    ASSERT_NE (midi["triggerMessage"].getBinaryData(), nullptr);
    EXPECT_EQ (midi["triggerMessage"].getBinaryData()->getSize(), 3u);

    Cue loaded;
    loaded.load (tree, true);
    EXPECT_TRUE (loaded.getMidiTrigger().getMessage().isControllerOfType (7));
    EXPECT_EQ (loaded.getMidiTrigger().getMessage().getControllerValue(), 127);
    EXPECT_EQ (loaded.getOscTrigger().getAddressPattern().toString(), "/cue/1");
    EXPECT_EQ (loaded.getTcTrigger().getTimecode().seconds, 3);
    EXPECT_EQ (loaded.getTcTrigger().getTimecode().frames, 4);
    EXPECT_TRUE (loaded.getTcTrigger().isActive());
    EXPECT_FALSE (loaded.getMidiTrigger().isActive());

    // Damaged or missing trigger properties: defaults, never a crash.
    juce::ValueTree damaged ("MidiTrigger");
    // The single byte 0x40 has its top bit clear, so it is a MIDI data byte without the status
    // byte that a message must start with.
    damaged.setProperty ("triggerMessage", juce::var (juce::MemoryBlock ("\x40", 1)), nullptr);
    CueMidiTrigger midiTrigger (1, nullptr);
    midiTrigger.load (damaged);
    // The size is compared with that of a default message instead of a fixed number, so the check
    // doesn't depend on what JUCE puts into one.
    EXPECT_EQ (midiTrigger.getMessage().getRawDataSize(), juce::MidiMessage().getRawDataSize());

    CueTCTrigger tcTrigger (1, nullptr);
    tcTrigger.load (juce::ValueTree ("TcTrigger"));
    // With tc_framerate missing, the rate must stay at 30 and not read as 0.
    EXPECT_EQ (tcTrigger.getTimecode().frameRate, 30);
}

TEST (CueOscTrigger, AddressLosesWildcardsAndTrailingSlashes)
{
    struct Case { const char* entered; const char* stored; };
    // Wildcard characters, brackets and braces are removed, trailing slashes are cut and a missing
    // leading slash is added: "go*" becomes "go" and then "/go". When nothing is left, the address
    // is "/".
    const Case cases[] {
        { "/cue/1/",   "/cue/1" },
        { "go*",       "/go" },
        { "/a/{b}[c]", "/a/bc" },
        { "",          "/" },
        { "///",       "/" },
        { "/with space", "/before" },   // not an address: the previous one stays
    };

    for (const auto& c : cases)
    {
        CueOscTrigger trigger (1, nullptr);
        // A known address is set first so that a rejected entry can be told from one stored as
        // something else.
        trigger.setAddress ("/before");
        trigger.setAddress (c.entered);
        // The expected text goes through OSCAddressPattern too, so any change that class makes to
        // its text applies to both sides.
        EXPECT_EQ (trigger.getAddressPattern().toString(), juce::OSCAddressPattern (c.stored).toString()) << c.entered;
    }
}
