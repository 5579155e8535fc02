/*
 * Listens on a loopback port, takes one connection from the program and exchanges newline-ended
 * JSON with it. The order is acceptConnection, then authenticate, then send; both of the latter
 * read through readObject. Bytes that arrive beyond one line stay in pending for the next read.
 * Failures show as false or a void var, and a missing connection is treated the same way.
 */
#include "rig/TestPortClient.h"

#include "app/TestHarnessAuth.h"

#include <csignal>

namespace velunor::test
{
    TestPortClient::TestPortClient()
        : listener (std::make_unique<juce::StreamingSocket>())
    {
        // Writing to a program that closed the connection is an error to report, not a signal.
        std::signal (SIGPIPE, SIG_IGN);

        // Port 0 lets the system pick a free one, which getBoundPort then reports. If listening
        // fails, port stays 0 and acceptConnection gives up at once.
        if (listener->createListener (0, "127.0.0.1"))
            port = listener->getBoundPort();
    }

    TestPortClient::~TestPortClient()
    {
        if (connection != nullptr)
            connection->close();
        listener->close();
    }

    bool TestPortClient::acceptConnection (int timeoutMs)
    {
        // waitUntilReady gives 1 when a connection waits, 0 on time-out and -1 on an error, so
        // only 1 goes on.
        if (port == 0 || listener->waitUntilReady (true, timeoutMs) != 1)
            return false;

        connection.reset (listener->waitForNextConnection());
        return connection != nullptr;
    }

    bool TestPortClient::sendRaw (const juce::String& text)
    {
        // The length is counted in UTF-8 bytes, not characters, since that is what write() takes
        // and returns. A partial write counts as a failure.
        const auto size = (int) text.getNumBytesAsUTF8();
        return connection != nullptr && connection->write (text.toRawUTF8(), size) == size;
    }

    juce::var TestPortClient::readObject (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (connection != nullptr)
        {
            // Lines received earlier are served first, before the clock or the socket is looked
            // at.
            const auto* data = static_cast<const char*> (pending.getData());
            for (size_t i = 0; i < pending.getSize(); ++i)
            {
                if (data[i] == '\n')
                {
                    const auto line = juce::String::fromUTF8 (data, (int) i);
                    // The line end goes too. With "{}\n{" pending, i is 2: two bytes are parsed,
                    // three are removed and "{" waits for the rest of its line.
                    pending.removeSection (0, i + 1);
                    // A line that is not valid JSON also gives a void var, so callers cannot tell
                    // it from a time-out.
                    return juce::JSON::parse (line);
                }
            }

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return {};

            if (connection->waitUntilReady (true, (int) (end - now)) != 1)
                return {};

            char buffer[65536];
            // Without blocking, this takes whatever has arrived, which may be part of a line or
            // several. Zero bytes after the socket was ready means that the other side closed it.
            const auto got = connection->read (buffer, (int) sizeof (buffer), false);
            if (got <= 0)
                return {};

            pending.append (buffer, (size_t) got);
        }
        return {};
    }

    bool TestPortClient::waitForClose (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (connection != nullptr && juce::Time::getMillisecondCounter() < end)
        {
            // Waits in slices of 100 ms so that the deadline is looked at again. Data that still
            // arrives is read and dropped, because a close only shows once everything before it
            // has been read.
            const auto ready = connection->waitUntilReady (true, 100);
            if (ready < 0)
                return true;
            if (ready == 0)
                continue;

            char buffer[4096];
            if (connection->read (buffer, (int) sizeof (buffer), false) <= 0)
                return true;
        }
        return false;
    }

    bool TestPortClient::authenticate (const juce::String& token)
    {
        const auto challenge = readObject (10000);
        if (challenge.getProperty ("type", {}).toString() != "challenge")
            return false;

        // The proof is computed from the token and the nonce of this challenge, so it has to wait
        // until the challenge has been read.
        const auto proof = token.isEmpty() ? juce::String ("0") : TestHarnessAuth::computeProof (token, challenge.getProperty ("nonce", {}).toString());
        sendRaw ("{\"type\":\"auth\",\"proof\":\"" + proof + "\"}\n");

        lastReply = readObject (10000);
        return lastReply.getProperty ("type", {}).toString() == "accepted";
    }

    bool TestPortClient::authenticateWithTokenFile (const juce::File& tokenFile, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // Waits for content, not just for the file, since it may exist before the token is in it.
        // If the time runs out, authenticate gets an empty token and sends the wrong proof.
        while (tokenFile.loadFileAsString().trim().isEmpty() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);

        return authenticate (tokenFile.loadFileAsString().trim());
    }

    juce::var TestPortClient::send (const juce::String& type, const juce::var& arguments, int timeoutMs)
    {
        const auto id = nextId++;
        auto* command = new juce::DynamicObject();
        command->setProperty ("id", id);
        command->setProperty ("type", type);
        // Anything but an object, such as the default void var, becomes an empty object, so "args"
        // is present in every command.
        command->setProperty ("args", arguments.isObject() ? arguments : juce::var (new juce::DynamicObject()));

        // The true asks for JSON on a single line; a line break inside it would end the message
        // early for a reader that works by lines.
        if (! sendRaw (juce::JSON::toString (juce::var (command), true) + "\n"))
            return {};

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return {};

            const auto response = readObject ((int) (end - now));
            if (response.isVoid())
                return {};

            // Lines with another id are dropped, such as a late answer to a command that timed
            // out. A line without an id counts as 0, which matches no command because ids start at
            // 1.
            if ((int) response.getProperty ("id", 0) == id)
                return response;
        }
    }

    juce::var TestPortClient::args (std::initializer_list<std::pair<juce::String, juce::var>> values)
    {
        auto* object = new juce::DynamicObject();
        for (auto& [name, value] : values)
            object->setProperty (name, value);
        return juce::var (object);
    }
}
