#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The end-to-end test port: lets a test client on the same machine drive the program.

    It exists only when an argument of the command line is "--e2e-test-port=" followed by a port
    number (CommandLineArguments::getTestPort).
    It then connects to that port on 127.0.0.1 (never another address; the program listens on
    nothing), and speaks JSON, one object per line in each direction, each line at most
    maxLineLength bytes:

    1. The program sends {"type":"challenge","nonce":<64 hex digits>}.
    2. The client answers {"type":"auth","proof":<HMAC-SHA256 hex, see TestHarnessAuth>}, keyed
       with the token the program wrote to the owner-only file "TestPortToken" in the
       application-data folder at start. The token itself is never sent.
    3. The program answers {"type":"accepted"}, or {"type":"refused","error":...} and closes the
       connection for good. A client that does not answer within 10 seconds is refused too.
    4. Commands: {"id":<any>,"type":<text>,"args":{...}}; each gets one response
       {"id":<the same>,"success":true|false,"error":<text when false>, ...}. An over-long line
       is answered with a failure and ends the connection.

    Every command is carried out on the message thread: first by the standard commands below,
    then by each added handler in order (the first that gives a response answers):
    - "click-component" {"component-id"}: clicks the button with that component id;
    - "key-press" {"key", optional "component-id"}: delivers the key press (a JUCE key
      description such as "ctrl + Q") to the window of the component, or of the modal or focused
      component, or to the frontmost window, as the keyboard would; answers "key-used";
    - "get-component-state" {"component-id"}: "exists", "visible", "showing", "enabled", "text"
      (label, text editor, button or combo box text), "toggled" and "focused" (it has the keyboard
      focus in a window that has the window system's);
    - "get-screenshot" {optional "component-id"}: "image", a base64 PNG of the component or of
      the frontmost window.

    The connection runs on its own thread; the object is created and deleted on the message
    thread, and no posted command runs after it is deleted.
*/
class TestHarnessCentre final : private juce::Thread
{
public:
    /** Answers commands that the standard ones leave; message thread. */
    class CommandHandler
    {
    public:
        virtual ~CommandHandler() = default;

        /** A response (success or failure object) for the command, or a void var when this
            handler does not know the command. */
        virtual juce::var handleCommand (const juce::String& type, const juce::var& args) = 0;
    };

    /** Writes the token file when the port is 1 to 65535; with 0 does nothing. */
    explicit TestHarnessCentre (int testPort);

    /** Connects to the client and serves it (the application calls it once start-up is over,
        so that no command runs in a half-built program). */
    void startConnecting();

    /** Ends the connection and deletes the token file. */
    ~TestHarnessCentre() override;

    /** True when a port was given. */
    bool isEnabled() const noexcept   { return port > 0; }

    void addCommandHandler (CommandHandler* handler);
    void removeCommandHandler (CommandHandler* handler);

    static juce::var makeSuccess();
    static juce::var makeFailure (const juce::String& message);

    static constexpr int maxLineLength = 65536;
    static constexpr int handshakeTimeoutMs = 10000;

private:
    class LineReader;

    void run() override;
    bool connectToClient();
    bool authenticate (LineReader&);
    bool sendLine (const juce::var& object);
    void handleLineOnMessageThread (const juce::String& line);
    juce::var carryOut (const juce::String& type, const juce::var& args);

    const int port;
    juce::String token;
    juce::File tokenFile;

    juce::CriticalSection socketLock;
    std::unique_ptr<juce::StreamingSocket> socket;

    juce::Array<CommandHandler*> handlers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TestHarnessCentre)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestHarnessCentre)
};
