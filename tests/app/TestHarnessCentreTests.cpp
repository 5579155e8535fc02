// The test port: only with its option, only to 127.0.0.1, only for a client that proves it can
// read the owner-only token file, and with bounded lines.
#include <gtest/gtest.h>

#include "app/TestHarnessAuth.h"
#include "app/TestHarnessCentre.h"
#include "rig/MessagePump.h"
#include "rig/TestPortClient.h"

#include <atomic>
#include <future>
#include <sys/stat.h>

using velunor::test::TestPortClient;

namespace
{
    /** Runs the client's side on another thread while this (the message) thread pumps. */
    template <typename Fn>
    auto whilePumping (Fn&& clientSide)
    {
        // launch::async makes sure the client gets a thread of its own; a deferred task would
        // never become ready. The future is polled with a zero wait, so this thread goes on
        // dispatching messages, which the centre needs to answer. If the time limit passes, get()
        // still blocks until the client's own timeouts end it.
        auto result = std::async (std::launch::async, std::forward<Fn> (clientSide));
        velunor::test::pumpUntil ([&] { return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 30000);
        return result.get();
    }

    // Gives an empty text when the file isn't there, so it has to be called while a centre with a
    // port exists.
    juce::String readToken()
    {
        return TestHarnessAuth::getTokenFile().loadFileAsString();
    }
}

TEST (TestHarnessCentre, WithoutAPortItWritesNoToken)
{
    // Zero, a negative number and one above 65535, none of which can be a port to connect to.
    for (int port : { 0, -5, 70000 })
    {
        TestHarnessCentre withoutPort (port);
        EXPECT_FALSE (withoutPort.isEnabled()) << port;
        EXPECT_FALSE (TestHarnessAuth::getTokenFile().exists()) << "no port, no token";
    }
}

TEST (TestHarnessAuth, ProofIsHmacSha256)
{
    // RFC 4231, test case 2.
    EXPECT_EQ (TestHarnessAuth::computeProof ("Jefe", "what do ya want for nothing?"),
               "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    // The two mismatches differ in length only: a proof that lacks its first character and an
    // empty one. Neither may count as a match.
    const auto proof = TestHarnessAuth::computeProof ("token", "nonce");
    EXPECT_TRUE (TestHarnessAuth::proofsMatch (proof, proof));
    EXPECT_FALSE (TestHarnessAuth::proofsMatch (proof, proof.substring (1)));
    EXPECT_FALSE (TestHarnessAuth::proofsMatch (proof, {}));
    EXPECT_NE (TestHarnessAuth::createRandomHex (32), TestHarnessAuth::createRandomHex (32));
    // The argument counts bytes, and each byte is two hexadecimal digits, so 32 gives 64.
    EXPECT_EQ (TestHarnessAuth::createRandomHex (32).length(), 64);
}

TEST (TestHarnessCentre, AClientWithTheTokenDrivesItAndTheTokenNeverCrossesTheWire)
{
    // The client is the listening side and picks the port. It has to exist before the centre,
    // which is given that port and connects to it.
    TestPortClient client;
    ASSERT_GT (client.getPort(), 0);
    auto centre = std::make_unique<TestHarnessCentre> (client.getPort());
    centre->startConnecting();

    struct stat info {};
    ASSERT_EQ (stat (TestHarnessAuth::getTokenFile().getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps the nine permission bits. 0600 lets the owner read and write and gives group
    // and others nothing.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    const auto token = readToken();
    ASSERT_EQ (token.length(), 64);

    // The replies are collected here and checked on the test's thread afterwards. If the centre
    // never connects, the list comes back empty and the size check stops the test before any reply
    // is read.
    const auto replies = whilePumping ([&]
    {
        juce::Array<juce::var> r;
        if (! client.acceptConnection (10000))
            return r;

        const auto challenge = client.readObject (10000);
        r.add (challenge);
        // The proof is computed over the nonce from this very challenge, so the token itself is
        // not sent and a proof from another connection would not fit.
        client.sendRaw ("{\"type\":\"auth\",\"proof\":\"" + TestHarnessAuth::computeProof (token, challenge.getProperty ("nonce", {})) + "\"}\n");
        r.add (client.readObject (10000));
        r.add (client.send ("no-such-command"));
        // Valid JSON but not an object, so it has no type to look up. It must be answered with a
        // failure and leave the connection usable, as the next command shows.
        client.sendRaw ("[1, 2]\n");
        r.add (client.readObject (10000));
        r.add (client.send ("get-component-state", TestPortClient::args ({ { "component-id", "nothing-here" } })));
        return r;
    });

    ASSERT_EQ (replies.size(), 5);
    EXPECT_EQ (replies[0]["type"].toString(), "challenge");
    EXPECT_FALSE (juce::JSON::toString (replies[0]).contains (token));
    EXPECT_EQ (replies[1]["type"].toString(), "accepted");
    EXPECT_EQ (replies[2]["error"].toString(), "unknown command \"no-such-command\"");
    EXPECT_FALSE ((bool) replies[3]["success"]);
    EXPECT_TRUE ((bool) replies[4]["success"]);
    EXPECT_FALSE ((bool) replies[4]["exists"]);

    // Destroyed by hand, ahead of the end of the test, so that the file can be checked while the
    // test still runs.
    centre.reset();
    EXPECT_FALSE (TestHarnessAuth::getTokenFile().exists()) << "the token goes with the port";
}

TEST (TestHarnessCentre, RefusesAClientWithoutTheTokenAndCarriesOutNothing)
{
    struct Case { const char* name; juce::String firstLine; };
    // The bad proof is well formed but made with another key and another nonce. The over-long line
    // has no line end, so the limit has to act on what has arrived so far and can't wait for the
    // line to be complete.
    const Case cases[] =
    {
        { "missing token: a command in place of the proof", "{\"id\":1,\"type\":\"key-press\",\"args\":{\"key\":\"ctrl + Q\"}}\n" },
        { "bad token",                                      "{\"type\":\"auth\",\"proof\":\"" + TestHarnessAuth::computeProof ("guess", "nonce") + "\"}\n" },
        { "empty proof",                                    "{\"type\":\"auth\",\"proof\":\"\"}\n" },
        { "over-long line",                                 juce::String::repeatedString ("x", TestHarnessCentre::maxLineLength + 10) },
        { "not JSON",                                       "hello\n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs a new client and centre, because a refusal closes the connection.
        TestPortClient client;
        TestHarnessCentre centre (client.getPort());
        centre.startConnecting();

        const auto [reply, closed, afterwards] = whilePumping ([&]
        {
            std::tuple<juce::var, bool, juce::var> r;
            if (! client.acceptConnection (10000))
                return r;
            // Reads the challenge away, so that the next object read is the answer to the first
            // line.
            client.readObject (10000);
            client.sendRaw (c.firstLine);
            std::get<0> (r) = client.readObject (10000);
            // Sent after the refusal and before waiting for the close. No reply within the time
            // given leaves a void var, which is what the test expects.
            std::get<2> (r) = client.send ("get-component-state", {}, 1000);
            std::get<1> (r) = client.waitForClose (5000);
            return r;
        });

        EXPECT_EQ (reply["type"].toString(), "refused");
        EXPECT_TRUE (closed);
        EXPECT_TRUE (afterwards.isVoid()) << "no command is answered after a refusal";
    }
}

TEST (TestHarnessCentre, AnOverLongCommandLineEndsTheConnection)
{
    TestPortClient client;
    TestHarnessCentre centre (client.getPort());
    centre.startConnecting();
    const auto token = readToken();

    const auto [accepted, reply, closed] = whilePumping ([&]
    {
        std::tuple<bool, juce::var, bool> r;
        if (! client.acceptConnection (10000))
            return r;
        std::get<0> (r) = client.authenticate (token);
        // The name alone is as long as a whole line may be, so the JSON around it takes the line
        // over the limit. The client has signed in by then: the limit holds for accepted clients
        // too.
        client.sendRaw ("{\"type\":\"" + juce::String::repeatedString ("y", TestHarnessCentre::maxLineLength) + "\"}\n");
        std::get<1> (r) = client.readObject (10000);
        std::get<2> (r) = client.waitForClose (5000);
        return r;
    });

    EXPECT_TRUE (accepted);
    EXPECT_EQ (reply["error"].toString().substring (0, 40), "line too long");
    EXPECT_TRUE (closed);
}

TEST (TestHarnessCentreConcurrency, CommandsStillQueuedWhenThePortGoesAreDropped)
{
    TestPortClient client;
    auto centre = std::make_unique<TestHarnessCentre> (client.getPort());
    centre->startConnecting();
    const auto token = readToken();

    std::atomic<bool> signedIn { false };
    // Sends without reading any reply, so that commands pile up. It returns 0 when signing in
    // fails, which the last check reports. The future is declared after the client and waits for
    // its thread when destroyed, so the references stay valid even if an assertion leaves the test
    // early.
    auto sender = std::async (std::launch::async, [&]
    {
        if (! client.acceptConnection (10000) || ! client.authenticate (token))
            return 0;

        signedIn = true;
        int sent = 0;
        // Sending may fail as soon as the port is gone, so the loop ends there, and the count may
        // be anything up to 300.
        for (; sent < 300; ++sent)
            if (! client.sendRaw ("{\"id\":" + juce::String (sent) + ",\"type\":\"get-component-state\",\"args\":{\"component-id\":\"x\"}}\n"))
                break;
        return sent;
    });

    // Some commands are answered, then the port goes while others wait on the message queue.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return signedIn.load(); }, 20000));
    // Kept short so that the centre goes while commands are likely still queued.
    velunor::test::pumpFor (5);
    centre.reset();
    // Dispatches what was left in the message queue after the centre was destroyed. A queued
    // command that still reached for the centre would do so here.
    velunor::test::pumpFor (200);

    EXPECT_GT (sender.get(), 0);
}
