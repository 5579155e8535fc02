// OSC destinations and OSC send cues: the destination list and its stored form, sending to a
// loopback receiver, the one-line text form of a message, the cue's stored form, and a fired cue
// reaching its destination with typed arguments.
#include <gtest/gtest.h>

#include "control/OscPeer.h"
#include "cues/CueListManager.h"
#include "cues/CueList.h"
#include "cues/OSCCueSender.h"
#include "cues/OSCsendCue.h"
#include "cues/CueTestHelpers.h"
#include "rig/ChangeCounter.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"

using namespace velunor::test;

namespace
{
    /** The arguments of a message as text: f0.500 i3 sstart. */
    juce::String oscArgumentsForSendTests (const juce::OSCMessage& message)
    {
        // The letter in front keeps the types apart: the int 5 gives i5 and the string "5" gives
        // s5, which the printed value alone would not show. An empty string gives a bare s, and a
        // message without arguments gives an empty text.
        juce::StringArray parts;

        for (const auto& a : message)
        {
            // Three decimals are enough for the values compared here, so 0.5 reads f0.500. Tests
            // that need the exact float compare getFloat32() instead.
            if (a.isFloat32())      parts.add ("f" + juce::String (a.getFloat32(), 3));
            else if (a.isInt32())   parts.add ("i" + juce::String (a.getInt32()));
            else if (a.isString())  parts.add ("s" + a.getString());
            else                    parts.add ("?");
        }

        return parts.joinIntoString (" ");
    }
}

TEST (OSCCueSender, DestinationsTheirTextAndStoredForm)
{
    OSCCueSender sender;
    EXPECT_EQ (sender.getNumDestinations(), 0);
    // Each getter answers an index outside the list in its own way: the text is "error", the
    // pointer is null and, further down, the name is empty.
    EXPECT_EQ (sender.getDestinationText (0), "error");
    EXPECT_EQ (sender.getDestination (0), nullptr);

    ChangeCounter changes (sender);
    sender.addDestination ("Lights", "192.168.1.20", 8000);
    EXPECT_EQ (changes.takeDispatched(), 1);
    EXPECT_EQ (sender.getDestinationText (0), "Lights - 192.168.1.20:8000");
    EXPECT_EQ (sender.getDestinationName (0), "Lights");
    EXPECT_EQ (sender.getDestinationName (3), "");

    // A negative uid is set by hand, because the stored form of such a uid is what the save and
    // load checks below depend on.
    sender.getDestination (0)->uid = -1;
    sender.addDestination ("Video", "10.0.0.2", 9000);
    // Takes the change made by adding Video out of the counter, so that the 0 expected below
    // speaks for removeDestination (5) alone.
    changes.takeDispatched();
    sender.removeDestination (5);
    EXPECT_EQ (changes.takeDispatched(), 0) << "an index outside the list changes nothing";
    EXPECT_EQ (sender.getNumDestinations(), 2);

    juce::ValueTree tree ("OSCdestinations");
    sender.saveToValueTree (tree);
    ASSERT_EQ (tree.getNumChildren(), 2);
    const auto first = tree.getChild (0);
    EXPECT_EQ (first.getType().toString(), "destination");
    EXPECT_EQ (first.getPropertyName (0).toString(), "name");
    EXPECT_EQ (first.getPropertyName (1).toString(), "port");
    EXPECT_EQ (first.getPropertyName (2).toString(), "ip");
    EXPECT_EQ (first.getPropertyName (3).toString(), "uid");
    // The uid is an int but is stored as its unsigned 32-bit value: -1 becomes 4294967296 - 1 =
    // 4294967295. Loading has to turn it back into -1, which is checked on the loaded list.
    EXPECT_EQ ((juce::int64) first["uid"], (juce::int64) 4294967295LL);

    // Loading appends; missing values read as uid 1, port 0.
    juce::ValueTree bare ("anything");
    // Only the ip is set, and the tree's type is not "destination": the loader goes by the
    // properties and fills in the rest.
    bare.setProperty ("ip", "127.0.0.1", nullptr);
    tree.appendChild (bare, nullptr);

    OSCCueSender loaded;
    // One entry is there before loading, so the order afterwards is Kept, Lights, Video and the
    // bare one, four in all. The invalid tree loaded after that adds nothing.
    loaded.addDestination ("Kept", "127.0.0.1", 1);
    loaded.loadFromValueTree (tree);
    loaded.loadFromValueTree (juce::ValueTree());
    ASSERT_EQ (loaded.getNumDestinations(), 4);
    EXPECT_EQ (loaded.getDestinationName (0), "Kept");
    EXPECT_EQ (loaded.getDestination (1)->uid, -1);
    EXPECT_EQ (loaded.getDestinationText (2), "Video - 10.0.0.2:9000");
    EXPECT_EQ (loaded.getDestination (3)->uid, 1);
    EXPECT_EQ (loaded.getDestination (3)->port, 0);

    loaded.clearDestinations();
    EXPECT_EQ (loaded.getNumDestinations(), 0);
}

// The uid Lights holds is made equal to the sender's next draw, so adding Video has to meet the
// clash and draw once more.
TEST (OSCCueSender, ANewDestinationsUidIsDrawnAgainWhileAnotherHasIt)
{
    // The draws the sender will see, known in advance from the same seed.
    constexpr juce::int64 seed = 0x5eed;
    // juce::Random gives the same sequence for the same seed, so these two draws are the ones the
    // sender makes after it is seeded below.
    juce::Random draws (seed);
    const auto first = draws.nextInt();
    const auto second = draws.nextInt();
    // With two equal draws the second would clash as well, and the expected uid would be wrong.
    ASSERT_NE (first, second);

    OSCCueSender sender;
    sender.addDestination ("Lights", "127.0.0.1", 8000);
    sender.getDestination (0)->uid = first;

    // Seeded only after Lights was added, so that the first draw of the sequence falls to Video
    // and not to an earlier destination.
    sender.getUidRandom().setSeed (seed);
    sender.addDestination ("Video", "127.0.0.1", 9000);
    EXPECT_EQ (sender.getDestination (1)->uid, second) << "the uid of Lights was drawn first and drawn again";

    // Edited in place: a port outside 1 to 65535 is kept as it was, the rest taken.
    EXPECT_FALSE (sender.editDestination (*sender.getDestination (1), "Wall", "127.0.0.2", 0));
    // The edit returned false for port 0, yet the name and the ip are the new ones; only the port
    // stays at 9000. A false result therefore does not mean that nothing changed.
    EXPECT_EQ (sender.getDestinationText (1), "Wall - 127.0.0.2:9000");
    EXPECT_TRUE (sender.editDestination (*sender.getDestination (1), "Wall", "127.0.0.2", 9001));
    EXPECT_EQ (sender.getDestination (1)->port, 9001);
    // A destination that is not in the sender's list is refused even though its new values are
    // valid.
    OscDestination stranger;
    EXPECT_FALSE (sender.editDestination (stranger, "x", "127.0.0.1", 1));
    EXPECT_EQ (sender.indexOfDestination (&stranger), -1);
}

TEST (OSCCueSender, APortOutside1To65535IsRefusedWithAMessage)
{
    OscPeer receiver;
    OSCCueSender sender;

    // 0 and 65536 lie directly outside the range; 1 and 65535, added after the loop, are its two
    // ends.
    for (const int port : { 0, -1, 65536, 100000 })
    {
        SCOPED_TRACE (port);
        EXPECT_FALSE (sender.addDestination ("Lights", "127.0.0.1", port));
        EXPECT_EQ (sender.getNumDestinations(), 0);
        const auto& asked = ScriptedPrompts::current().getRequests();
        // Stops the test here if no prompt was shown, since back() on an empty list is undefined.
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back().kind, ModalPrompts::Kind::message);
        EXPECT_EQ (asked.back().title, "OSC Destination");
        EXPECT_TRUE (asked.back().message.contains ("The port " + juce::String (port) + " cannot be used"));
    }

    EXPECT_TRUE (sender.addDestination ("Low", "127.0.0.1", 1));
    EXPECT_TRUE (sender.addDestination ("High", "127.0.0.1", 65535));

    // From a file: kept (and saved back as it was), never sent to, and the log says why.
    juce::ValueTree tree ("OSCdestinations");
    juce::ValueTree stored ("destination");
    stored.setProperty ("name", "Video", nullptr);
    // addDestination would refuse this port, but loading keeps it, so a saved show does not lose
    // the entry.
    stored.setProperty ("port", 70000, nullptr);
    stored.setProperty ("ip", "127.0.0.1", nullptr);
    stored.setProperty ("uid", 5, nullptr);
    tree.appendChild (stored, nullptr);

    OSCCueSender loaded;
    loaded.loadFromValueTree (tree);
    ASSERT_EQ (loaded.getNumDestinations(), 1);
    EXPECT_EQ (loaded.getDestination (0)->port, 70000);
    EXPECT_TRUE (CapturingLogger::current().getLines().joinIntoString ("\n")
                   .contains ("OSC destination Video: the port 70000 is outside 1 to 65535; nothing will be sent to it"));
    // The uid 5 does match the loaded destination, so the false comes from its port and not from a
    // missing destination.
    EXPECT_FALSE (loaded.send (juce::OSCMessage ("/go"), 5));

    juce::ValueTree saved ("OSCdestinations");
    loaded.saveToValueTree (saved);
    EXPECT_EQ ((int) saved.getChild (0)["port"], 70000);
}

TEST (OSCCueSender, AHostNameIsResolvedOffTheMessageThreadAndALookupThatNeverAnswersHoldsNothing)
{
    // A resolver that knows one name and never answers for another, as a name server that
    // does not reply would.
    juce::WaitableEvent answerAtLast;
    // Atomic because the resolver changes it off the message thread while the test reads it.
    std::atomic<int> lookupsHanging { 0 };
    // The lambda refers to the event and the counter on this test's stack. Each lookup must have
    // ended, and the resolver must be taken out again, before the test returns.
    OscHostLookup::setResolver ([&] (const juce::String& host) -> juce::String
    {
        if (host == "desk.show")
            return "127.0.0.1";

        ++lookupsHanging;
        // -1 waits without a time limit, so the lookup for "never.answers" stays open until the
        // test signals the event.
        answerAtLast.wait (-1);
        --lookupsHanging;
        return {};
    });

    OscPeer receiver;
    ManualTick tick;
    auto& sender = tick.manager.getOscSender();
    // Both destinations use the receiver's port, so whether a message arrives depends only on its
    // host name being resolved.
    ASSERT_TRUE (sender.addDestination ("Desk", "desk.show", receiver.getPort()));
    ASSERT_TRUE (sender.addDestination ("Dead", "never.answers", receiver.getPort()));
    // Fixed uids replace the drawn ones, so the cues below can name their destination as 1 or 2.
    sender.getDestination (0)->uid = 1;
    sender.getDestination (1)->uid = 2;

    ASSERT_TRUE (pumpUntil ([&] { return sender.getDestination (0)->lookup->getState() == OscHostLookup::State::resolved; }));
    // Waits until the second lookup is really inside the resolver; only then does firing the cue
    // meet a lookup that hangs.
    ASSERT_TRUE (pumpUntil ([&] { return lookupsHanging.load() == 1; }));

    // Cues to both: the one whose name never resolves drops its message at once and says so;
    // the message thread goes on to the next.
    auto& list = *tick.manager.addCueList();
    auto* dead = new OSCsendCue();
    list.insertCue (dead, -1, false);
    dead->setMessageFromText ("/dead 1");
    dead->setDestination (2);
    auto* live = new OSCsendCue();
    list.insertCue (live, -1, false);
    live->setMessageFromText ("/live 2");
    live->setDestination (1);

    // The dead cue goes first: if sending waited for its lookup, the live cue behind it would
    // never get its turn.
    list.fireCue (dead, false);
    list.fireCue (live, false);
    tick.passes (0, 20);

    EXPECT_TRUE (dead->isActionDone());
    ASSERT_TRUE (pumpUntil ([&] { return ! receiver.getReceived().empty(); }));
    EXPECT_EQ (receiver.getReceived()[0].getAddressPattern().toString(), "/live");
    // Checked after /live has arrived, to prove that it got through during the hanging lookup and
    // not after it.
    EXPECT_EQ (lookupsHanging.load(), 1) << "the lookup still hangs";
    EXPECT_EQ (sender.getDestination (1)->lookup->getState(), OscHostLookup::State::running);
    EXPECT_TRUE (CapturingLogger::current().getLines().joinIntoString ("\n")
                   .contains ("OSC destination Dead: never.answers is not resolved yet; the message to /dead is dropped"));

    // The hanging lookup holds nothing of the sender: it may go before the lookup ends.
    sender.clearDestinations();
    // Signalled only after the destinations are cleared, so that the lookup finishes with its
    // destination already gone.
    answerAtLast.signal();
    // Waits for the lookup to leave the resolver, which still uses the event and the counter of
    // this test.
    EXPECT_TRUE (pumpUntil ([] { return OscHostLookup::getNumLookupsInFlight() == 0; }));
    // The resolver is set for the whole process, so it would otherwise stay in place for later
    // tests.
    OscHostLookup::setResolver (nullptr);
}

TEST (OSCCueSender, SendsToTheLastDestinationWithTheUidOnly)
{
    OscPeer earlier, later;
    OSCCueSender sender;
    sender.addDestination ("A", "127.0.0.1", earlier.getPort());
    sender.addDestination ("B", "127.0.0.1", later.getPort());
    // Both get the uid 7, which addDestination itself would not give out twice. The message must
    // then go to B, the later one, and not to both.
    sender.getDestination (0)->uid = 7;
    sender.getDestination (1)->uid = 7;

    EXPECT_FALSE (sender.send (juce::OSCMessage ("/nobody"), 8));
    EXPECT_TRUE (sender.send (juce::OSCMessage ("/go", 1), 7));

    ASSERT_TRUE (pumpUntil ([&] { return ! later.getReceived().empty(); }, 2000));
    // The condition is never true, so this just keeps pumping until its limit runs out. It gives a
    // second copy, or a message to the earlier peer, time to show up before the checks.
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (later.getReceived().size(), 1u);
    EXPECT_EQ (later.getReceived()[0].getAddressPattern().toString(), "/go");
    EXPECT_TRUE (earlier.getReceived().empty());
}

TEST (OSCsendCue, TextFormParsesAndPrintsBack)
{
    struct Case
    {
        const char* line;
        const char* address;
        // Written in the form of oscArgumentsForSendTests, so that a wrong type fails even where
        // the printed text would look the same.
        const char* arguments;
        const char* printed;
    };

    // An address gains a missing leading slash, loses a trailing one and is cut at a *. The number
    // 1,5 reads as 1.0 and 1.2.3 as 1.2, while a lone - is a string. Two spaces hold an empty
    // argument between them, which reads as the int 0. Floats print with at least two decimals.
    // Strings are quoted where the bare text would be read differently, as "5" and "" are, and
    // also where they hold a point, as in "x.y".
    const Case cases[] {
        { "/light/1/level 0.5 3 start", "/light/1/level", "f0.500 i3 sstart",    "/light/1/level 0.50 3 start" },
        { "light/1/",                   "/light/1",       "",                  "/light/1" },
        { "/a \"two words\"",           "/a",             "stwo words",        "/a \"two words\"" },
        { "/a 'single' x\"",            "/a",             "ssingle sx",        "/a single x" },
        { "/a -1 1,5 1.2.3 -",          "/a",             "i-1 f1.000 f1.200 s-",    "/a -1 1.00 1.20 -" },
        { "/a -2.5 \"5\" '' 0.125",      "/a",             "f-2.500 s5 s f0.125",     "/a -2.50 \"5\" \"\" 0.125" },
        { "/a  7",                      "/a",             "i0 i7",             "/a 0 7" },
        { "/a 1.234",                   "/a",             "f1.234",            "/a 1.234" },
        { "/go* 1",                     "/go",            "i1",                "/go 1" },
        { "/a 1.5 \"x.y\"",             "/a",             "f1.500 sx.y",         "/a 1.50 \"x.y\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        OSCsendCue cue;
        cue.setMessageFromText (c.line);
        EXPECT_EQ (cue.getMessage().getAddressPattern().toString(), c.address);
        EXPECT_EQ (oscArgumentsForSendTests (cue.getMessage()), c.arguments);
        EXPECT_EQ (cue.getMessageText(), c.printed);
    }

    // The printed text parses back to the same message, floats to the bit; refused addresses
    // and an empty line leave the cue as it was.
    OSCsendCue cue;
    // These values are hard to print: 0.1 has no exact float, 123456.789 needs many digits,
    // 0.000001 needs many decimals, and the string "-7" would come back as an int without its
    // quotes.
    cue.setMessageFromText ("/a 1.234 0.1 123456.789 0.000001 \"-7\" x");
    const auto printed = cue.getMessageText();
    // A copy, since parsing the printed text replaces the message in the cue.
    const auto first = cue.getMessage();
    cue.setMessageFromText (printed);
    ASSERT_EQ (cue.getMessage().size(), first.size());
    for (int i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (cue.getMessage()[i].getType(), first[i].getType()) << printed;
        if (first[i].isFloat32())
        {
            // Compared exactly and not within a tolerance: the printed text must hold enough
            // digits to give the same float again.
            EXPECT_EQ (cue.getMessage()[i].getFloat32(), first[i].getFloat32()) << printed;
        }
    }
    EXPECT_EQ (cue.getMessageText(), printed);

    cue.setMessageFromText ("/a 1.234");
    for (const auto* refused : { "/with#hash 1", "" })
    {
        cue.setMessageFromText (refused);
        EXPECT_EQ (cue.getMessageText(), "/a 1.234") << refused;
    }

    EXPECT_FALSE (cue.setAddress ("/x y"));
    // An empty address is taken and becomes "/". The text afterwards is "/" alone, so the argument
    // 1.234 is gone too.
    EXPECT_TRUE (cue.setAddress (""));
    EXPECT_EQ (cue.getMessageText(), "/");
    EXPECT_EQ (cue.getDefaultName(), "OSC: /");
}

TEST (OSCsendCue, StoredFormAndDefaultName)
{
    OSCsendCue fresh;
    EXPECT_EQ (fresh.getTypeId(), 34);
    EXPECT_EQ (fresh.getDefaultName(), "OSC: /");
    EXPECT_EQ (fresh.getDestination(), 0);

    OSCsendCue cue;
    cue.setMessageFromText ("/mixer/fader 0.75 12 \"main mix\"");
    // A negative destination is stored like a negative uid, as its unsigned 32-bit value:
    // 4294967296 - 2 = 4294967294.
    cue.setDestination (-2);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    EXPECT_EQ (tree["address"].toString(), "/mixer/fader");
    EXPECT_EQ ((juce::int64) tree["destination"], (juce::int64) 4294967294LL);
    const auto parameters = tree.getChildWithName ("parameters");
    ASSERT_EQ (parameters.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1), parameters) << "after the trigger children";
    EXPECT_EQ (parameters.getChild (0)["type"].toString(), "float");
    // The float is stored as a number and not as text, so loading does not depend on how it is
    // printed.
    EXPECT_TRUE (parameters.getChild (0)["value"].isDouble());
    EXPECT_EQ (parameters.getChild (1)["type"].toString(), "int");
    EXPECT_EQ (parameters.getChild (2)["value"].toString(), "main mix");

    // A stored int -4, an argument without type (a string) and one of an unknown type.
    juce::ValueTree negative ("oscargument");
    negative.setProperty ("type", "int", nullptr);
    negative.setProperty ("value", -4, nullptr);
    juce::ValueTree untyped ("whatever");
    untyped.setProperty ("value", "plain", nullptr);
    // Loading drops this one without a replacement: three saved arguments and the two added above
    // make the five expected below.
    juce::ValueTree unknown ("oscargument");
    unknown.setProperty ("type", "blob", nullptr);
    tree.getChildWithName ("parameters").appendChild (negative, nullptr);
    tree.getChildWithName ("parameters").appendChild (untyped, nullptr);
    tree.getChildWithName ("parameters").appendChild (unknown, nullptr);

    OSCsendCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getDestination(), -2);
    EXPECT_EQ (oscArgumentsForSendTests (loaded.getMessage()), "f0.750 i12 smain mix i-4 splain");
    EXPECT_EQ (loaded.getMessageText(), "/mixer/fader 0.75 12 \"main mix\" -4 plain");
    EXPECT_EQ (loaded.getDefaultName(), "OSC: /mixer/fader") << "the address only";
    EXPECT_NE (loaded.getUid(), cue.getUid());

    // Parsed again, -4 is the same int.
    loaded.setMessageFromText (loaded.getMessageText());
    EXPECT_EQ (oscArgumentsForSendTests (loaded.getMessage()), "f0.750 i12 smain mix i-4 splain");

    // Missing properties: "/" and destination 0; the clone is the same cue with a new uid.
    OSCsendCue empty;
    empty.load (juce::ValueTree ("VNCue"), false);
    EXPECT_EQ (empty.getMessageText(), "/");
    const auto copy = cue.clone();
    // The static_cast below checks nothing, so the test stops here if the clone is of another
    // type.
    ASSERT_NE (dynamic_cast<OSCsendCue*> (copy.get()), nullptr);
    EXPECT_EQ (static_cast<OSCsendCue*> (copy.get())->getMessageText(), cue.getMessageText());
}

TEST (OSCsendCue, AFiredCueSendsItsTypedMessageToItsDestination)
{
    OscPeer receiver;
    ManualTick tick;
    auto& sender = tick.manager.getOscSender();
    sender.addDestination ("Desk", "127.0.0.1", receiver.getPort());
    const auto uid = sender.getDestination (0)->uid;

    auto& list = *tick.manager.addCueList();
    auto* cue = new OSCsendCue();
    list.insertCue (cue, -1, false);
    cue->setMessageFromText ("/light/1/level 0.5 3 start");
    cue->setDestination (uid);

    // This cue keeps the default destination 0, which names no entry, so firing it must send
    // nothing.
    auto* noDestination = new OSCsendCue();
    list.insertCue (noDestination, -1, false);

    list.fireCue (cue, false);
    list.fireCue (noDestination, false);
    tick.passes (0, 20);

    ASSERT_TRUE (pumpUntil ([&] { return ! receiver.getReceived().empty(); }, 2000));
    // Goes on pumping after the first message, so that one wrongly sent by the cue without a
    // destination would be counted below.
    pumpUntil ([] { return false; }, 100);
    const auto received = receiver.getReceived();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].getAddressPattern().toString(), "/light/1/level");
    EXPECT_EQ (oscArgumentsForSendTests (received[0]), "f0.500 i3 sstart");
    EXPECT_FALSE (list.isRunningCue (cue)) << "the action ends on its first step";

    // A new cue sends "/" without arguments.
    noDestination->setDestination (uid);
    list.fireCue (noDestination, false);
    tick.passes (25, 40);
    // The receiver still holds the first message, so two in all means that one new message has
    // come.
    ASSERT_TRUE (pumpUntil ([&] { return receiver.getReceived().size() == 2; }, 2000));
    EXPECT_EQ (receiver.getReceived()[1].getAddressPattern(), juce::OSCAddressPattern ("/"));
    EXPECT_EQ (receiver.getReceived()[1].size(), 0);

    // The root address goes out as "/" itself (the OSC library would write an empty address).
    juce::OSCMessage root { juce::OSCAddressPattern ("/") };
    root.addInt32 (1);
    root.addString ("ab");
    // OSC ends strings with a zero and pads them to a multiple of four bytes, and writes ints high
    // byte first. So "/" takes 4 bytes, the type tags ",is" take 4, the int 1 takes 4 as 0 0 0 1,
    // and "ab" takes 4: 16 bytes in all.
    const juce::uint8 expected[] { '/', 0, 0, 0, ',', 'i', 's', 0, 0, 0, 0, 1, 'a', 'b', 0, 0 };
    EXPECT_EQ (OSCCueSender::encodeRootMessage (root), juce::MemoryBlock (expected, sizeof (expected)));
}
