#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velunor::test
{
    /** The test side of the program's test port (Source/app/TestHarnessCentre.h): it listens on
        127.0.0.1 on a free port, waits for the program started with "--e2e-test-port=" to
        connect, proves it holds the program's token (read from the token file in the program's
        application-data folder) and then sends commands and reads their responses, one JSON
        object per line. */
    class TestPortClient
    {
    public:
        TestPortClient();
        ~TestPortClient();

        /** The port to pass to the program; 0 when no port could be opened. */
        int getPort() const noexcept   { return port; }

        /** The command-line option that points the program here. */
        juce::String getOption() const { return "--e2e-test-port=" + juce::String (port); }

        /** Waits for the program's connection. */
        bool acceptConnection (int timeoutMs = 20000);

        /** Reads the challenge and answers it with the token (an empty token sends a wrong
            proof); true when the program accepted. The program's reply ends up in lastReply. */
        bool authenticate (const juce::String& token);

        /** As above with the token read from the file (it waits for the file to appear). */
        bool authenticateWithTokenFile (const juce::File& tokenFile, int timeoutMs = 10000);

        /** Sends a command and waits for its response; a void var on time-out or when the
            connection ended. */
        juce::var send (const juce::String& type, const juce::var& args = {}, int timeoutMs = 15000);

        /** Sends raw text (a line end is not added). */
        bool sendRaw (const juce::String& text);

        /** The next line from the program, parsed; void on time-out or end of connection. */
        juce::var readObject (int timeoutMs);

        /** True once the program has closed the connection (checked by a read). */
        bool waitForClose (int timeoutMs);

        juce::var lastReply;

        /** A command's arguments in one call: args ({ { "component-id", "btnOk" } }). */
        static juce::var args (std::initializer_list<std::pair<juce::String, juce::var>> values);

    private:
        std::unique_ptr<juce::StreamingSocket> listener, connection;
        juce::MemoryBlock pending;
        int port = 0;
        int nextId = 1;
    };
}
