/*
 * Connects to a test client on this machine, has it prove that it knows the token, then carries
 * out the commands it sends. The constructor prepares the token and its file, startConnecting
 * starts the thread, and run connects, authenticates and reads lines through a LineReader. Each
 * line is posted to the message thread, where carryOut works on the components or asks the added
 * handlers, and the answer leaves through sendLine. Answers can thus be written while the reader
 * thread waits on the same socket; socketLock guards writing, replacing and closing it, but not
 * reading.
 */
#include "app/TestHarnessCentre.h"

#include "app/TestHarnessAuth.h"
#include "app/widgets/DraggableListBoxItem.h"
#include "storage/OwnerOnlyFile.h"
#include "project/BrokenPipeSignal.h"

namespace
{
    juce::Component* findInTree (juce::Component& root, const juce::String& id)
    {
        // Depth first, parent before children: when an id occurs twice, the first one met in child
        // order is found.
        if (root.getComponentID() == id)
            return &root;

        for (auto* child : root.getChildren())
            if (auto* found = findInTree (*child, id))
                return found;

        return nullptr;
    }

    juce::Component* findComponentById (const juce::String& id)
    {
        // A component has an empty id until one is set, so an empty search text would match the
        // first component without an id.
        if (id.isEmpty())
            return nullptr;

        auto& desktop = juce::Desktop::getInstance();

        // Counted down because the desktop lists its windows from back to front: of two windows
        // that hold the id, the one nearer the front wins.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* top = desktop.getComponent (i))
                if (auto* found = findInTree (*top, id))
                    return found;

        return nullptr;
    }

    /** The window a key press goes to when no component is named: the modal component's, the
        focused component's, the active window, or the frontmost visible window. */
    juce::Component* findKeyTarget()
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            return modal;

        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            return focused;

        if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
            return active;

        auto& desktop = juce::Desktop::getInstance();
        // Windows that are hidden or have no peer or no width are passed over, since the key press
        // is delivered through the peer.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* top = desktop.getComponent (i))
                if (top->isVisible() && top->getPeer() != nullptr && top->getWidth() > 0)
                    return top;

        return nullptr;
    }

    juce::String getComponentText (juce::Component& c)
    {
        // The first cast that fits decides; a component of another kind gives an empty text.
        if (auto* label = dynamic_cast<juce::Label*> (&c))          return label->getText();
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))    return editor->getText();
        if (auto* button = dynamic_cast<juce::Button*> (&c))        return button->getButtonText();
        if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))       return combo->getText();
        if (auto* row = dynamic_cast<DraggableListBoxItem*> (&c))   return row->getText();
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&c)) return window->getName();
        return {};
    }

    juce::var withValue (juce::var response, const juce::Identifier& name, const juce::var& value)
    {
        // A var refers to its object and does not copy it, so the property also shows in the
        // caller's var. A var without an object comes back unchanged.
        if (auto* object = response.getDynamicObject())
            object->setProperty (name, value);
        return response;
    }
}

//==============================================================================
class TestHarnessCentre::LineReader
{
public:
    // The caller's string is filled only with line. A socket error counts as closed too.
    enum class Result { line, timedOut, closed, tooLong, stopped };

    LineReader (juce::StreamingSocket& s, juce::Thread& t) : socket (s), thread (t) {}

    /** Waits for the next line (without its line end); a negative timeout waits as long as the
        connection lives. */
    Result next (juce::String& line, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();

        for (;;)
        {
            // The buffer is searched before the socket is read, so two lines that arrived together
            // are handed out by two calls without waiting.
            const auto end = pending.indexOf ((char) '\n');

            // The line end itself does not count: a line of 65536 bytes passes, one of 65537 does
            // not.
            if (end > maxLineLength)
                return Result::tooLong;

            if (end >= 0)
            {
                // Decoded only when the line is whole, so a UTF-8 character split between two
                // reads is joined first. Trailing carriage returns go, for clients that end lines
                // with CR and LF.
                line = juce::String::fromUTF8 (pending.data(), end).trimCharactersAtEnd ("\r");
                pending.removeRange (0, end + 1);
                return Result::line;
            }

            // Bounds the buffer for a client that never ends its line: at most 65536 bytes are
            // held when the next read adds up to 4096, so it stays within 69632.
            if (pending.size() > maxLineLength)
                return Result::tooLong;

            if (thread.threadShouldExit())
                return Result::stopped;

            // The start time does not move when bytes arrive, so a client that sends its answer
            // byte by byte still has to finish in time.
            if (timeoutMs >= 0 && (int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
                return Result::timedOut;

            // Waits in slices of 100 ms, so that a stop request or the timeout is noticed even
            // when nothing arrives.
            const auto ready = socket.waitUntilReady (true, 100);
            if (ready < 0)
                return Result::closed;
            if (ready == 0)
                continue;

            char buffer[4096];
            // With false the read takes what has arrived; with true it would wait until all 4096
            // bytes were there.
            const auto numRead = socket.read (buffer, (int) sizeof (buffer), false);
            if (numRead <= 0)
                return Result::closed;

            pending.addArray (static_cast<const char*> (buffer), numRead);
        }
    }

private:
    juce::StreamingSocket& socket;
    juce::Thread& thread;
    // Bytes read but not yet handed out: one read may end inside a line or hold several lines.
    juce::Array<char> pending;
};

//==============================================================================
TestHarnessCentre::TestHarnessCentre (int testPort)
    : juce::Thread ("TestHarnessCentre"),
      port (testPort >= 1 && testPort <= 65535 ? testPort : 0)
{
    // A port out of range counts as none: 70000 has become 0, and neither token nor file is made.
    if (port <= 0)
        return;

    BrokenPipeSignal::ignore();
    token = TestHarnessAuth::createRandomHex (32);
    tokenFile = TestHarnessAuth::getTokenFile();

    if (token.isEmpty())
    {
        juce::Logger::writeToLog ("TestHarnessCentre: no secure random source; the test port stays closed");
        return;
    }

    if (! OwnerOnlyFile::write (tokenFile, token))
    {
        juce::Logger::writeToLog ("TestHarnessCentre: the token file could not be written; the test port stays closed");
        // The empty token is what keeps startConnecting from starting the thread; isEnabled looks
        // at the port alone and still returns true.
        token.clear();
    }
}

// A call while the thread already runs changes nothing.
void TestHarnessCentre::startConnecting()
{
    if (port > 0 && token.isNotEmpty() && ! isThreadRunning())
        startThread();
}

TestHarnessCentre::~TestHarnessCentre()
{
    // The thread ends before the socket goes, because its LineReader uses the socket without the
    // lock.
    stopThread (4000);

    {
        const juce::ScopedLock sl (socketLock);
        if (socket != nullptr)
            socket->close();
        socket.reset();
    }

    // Without a port the file was never set, and there is nothing to delete.
    if (tokenFile != juce::File())
        tokenFile.deleteFile();
}

// Handlers are plain pointers that are not owned, so each must be removed before it is deleted.
// The list has no lock and carryOut reads it on the message thread, so it may be changed only
// there.
void TestHarnessCentre::addCommandHandler (CommandHandler* handler)      { handlers.addIfNotAlreadyThere (handler); }
void TestHarnessCentre::removeCommandHandler (CommandHandler* handler)   { handlers.removeFirstMatchingValue (handler); }

// The var shares ownership of the reference-counted object; withValue can add more properties to
// it afterwards.
juce::var TestHarnessCentre::makeSuccess()
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("success", true);
    return juce::var (object);
}

juce::var TestHarnessCentre::makeFailure (const juce::String& message)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("success", false);
    object->setProperty ("error", message);
    return juce::var (object);
}

//==============================================================================
bool TestHarnessCentre::connectToClient()
{
    // Attempts repeat for up to 10 seconds, so a client that begins to listen a little later is
    // still found.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) handshakeTimeoutMs;

    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
    {
        // Each attempt has a new socket, which becomes the member only once connected; sendLine
        // never sees one that is still connecting.
        auto candidate = std::make_unique<juce::StreamingSocket>();

        if (candidate->connect ("127.0.0.1", port, 1000))
        {
            const juce::ScopedLock sl (socketLock);
            socket = std::move (candidate);
            return true;
        }

        // Unlike a plain sleep, this pause ends early when the thread is told to stop.
        wait (100);
    }

    return false;
}

bool TestHarnessCentre::sendLine (const juce::var& object)
{
    // True asks for JSON on a single line, which the protocol needs since a line break ends the
    // message.
    const auto text = juce::JSON::toString (object, true) + "\n";
    // Held through the write, so that lines from the two threads do not mix and the socket is not
    // closed halfway.
    const juce::ScopedLock sl (socketLock);

    if (socket == nullptr || ! socket->isConnected())
        return false;

    const auto numBytes = (int) text.getNumBytesAsUTF8();
    return socket->write (text.toRawUTF8(), numBytes) == numBytes;
}

bool TestHarnessCentre::authenticate (LineReader& reader)
{
    // A fresh nonce for each connection: a proof given on an earlier one does not fit this one.
    const auto nonce = TestHarnessAuth::createRandomHex (32);

    if (nonce.isEmpty())
        return false;

    auto* challenge = new juce::DynamicObject();
    challenge->setProperty ("type", "challenge");
    challenge->setProperty ("nonce", nonce);

    if (! sendLine (juce::var (challenge)))
        return false;

    juce::String line;
    // These 10 seconds start when the challenge has been sent and do not include the time spent
    // connecting.
    const auto result = reader.next (line, handshakeTimeoutMs);

    juce::String error;
    if (result == LineReader::Result::tooLong)
        error = "line too long";
    else if (result != LineReader::Result::line)
        error = "no answer to the challenge";
    else
    {
        const auto answer = juce::JSON::parse (line);
        // Text that is not JSON parses to a void var whose properties read as their defaults, so
        // it ends here as a bad proof.
        if (answer.getProperty ("type", {}).toString() != "auth"
            || ! TestHarnessAuth::proofsMatch (TestHarnessAuth::computeProof (token, nonce), answer.getProperty ("proof", {}).toString()))
            error = "bad proof";
    }

    // Sent in both cases, so a refused client learns the reason before run closes the socket.
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("type", error.isEmpty() ? "accepted" : "refused");
    if (error.isNotEmpty())
        reply->setProperty ("error", error);

    sendLine (juce::var (reply));
    return error.isEmpty();
}

void TestHarnessCentre::run()
{
    if (! connectToClient())
        return;

    // The reference stays valid while this thread runs: only the destructor resets the socket,
    // after it has stopped the thread.
    LineReader reader (*socket, *this);

    if (authenticate (reader))
    {
        // A line still queued when this object is deleted finds a null pointer and is dropped.
        const juce::WeakReference<TestHarnessCentre> weakThis (this);

        for (;;)
        {
            juce::String line;
            const auto result = reader.next (line, -1);

            if (result == LineReader::Result::tooLong)
            {
                // This answer carries no id, because the line was never parsed.
                sendLine (makeFailure ("line too long"));
                break;
            }

            if (result != LineReader::Result::line)
                break;

            // Blank lines are skipped without an answer.
            if (line.trim().isEmpty())
                continue;

            // The reader does not wait for the result, so several commands may be queued; the id
            // tells the client which answer belongs to which.
            juce::MessageManager::callAsync ([weakThis, line]
            {
                if (auto* centre = weakThis.get())
                    centre->handleLineOnMessageThread (line);
            });
        }
    }

    const juce::ScopedLock sl (socketLock);
    // Commands still queued are carried out after this, but sendLine finds the socket unconnected
    // and drops their answers.
    socket->close();
}

//==============================================================================
void TestHarnessCentre::handleLineOnMessageThread (const juce::String& line)
{
    const auto command = juce::JSON::parse (line);
    auto response = command.isObject() ? carryOut (command.getProperty ("type", {}).toString(), command.getProperty ("args", {}))
                                       : makeFailure ("not a JSON object");

    // The id goes back as it came, be it a number or a text; for a line that is not an object it
    // is void.
    response = withValue (response, "id", command.getProperty ("id", {}));
    sendLine (response);
}

juce::var TestHarnessCentre::carryOut (const juce::String& type, const juce::var& args)
{
    // Missing arguments, or arguments that are not an object, read as an empty id.
    const auto id = args.getProperty ("component-id", {}).toString();

    if (type == "click-component")
    {
        auto* component = findComponentById (id);
        if (component == nullptr)
            return makeFailure ("no component with id \"" + id + "\"");

        auto* button = dynamic_cast<juce::Button*> (component);
        if (button == nullptr)
            return makeFailure ("component \"" + id + "\" is not a button");

        // The click is posted and not run here, so success means it was queued; its effect may
        // come after the answer.
        button->triggerClick();
        return makeSuccess();
    }

    if (type == "key-press")
    {
        const auto key = juce::KeyPress::createFromDescription (args.getProperty ("key", {}).toString());
        if (! key.isValid())
            return makeFailure ("not a key: \"" + args.getProperty ("key", {}).toString() + "\"");

        auto* target = id.isNotEmpty() ? findComponentById (id) : findKeyTarget();
        auto* peer = target != nullptr ? target->getPeer() : nullptr;

        if (peer == nullptr)
            return makeFailure ("no window to send the key to");

        // The peer offers a key to the focused component first; without this step the key could go
        // to another component of the same window.
        if (target != &peer->getComponent() && target->getWantsKeyboardFocus())
            target->grabKeyboardFocus();

        // A key that nothing used is still a success, with key-used false.
        return withValue (makeSuccess(), "key-used", peer->handleKeyPress (key));
    }

    if (type == "get-component-state")
    {
        auto response = makeSuccess();
        auto* component = findComponentById (id);
        // An unknown id is no failure here: the answer is a success with exists false, so a test
        // can ask until a component appears.
        response = withValue (response, "exists", component != nullptr);

        if (component != nullptr)
        {
            response = withValue (response, "visible", component->isVisible());
            response = withValue (response, "showing", component->isShowing());
            response = withValue (response, "enabled", component->isEnabled());
            response = withValue (response, "text", getComponentText (*component));

            const auto screen = component->getScreenBounds();
            // Position and size as four numbers with spaces between them, such as "100 50 300 20".
            response = withValue (response, "screen-bounds", juce::String (screen.getX()) + " " + juce::String (screen.getY()) + " "
                                                              + juce::String (screen.getWidth()) + " " + juce::String (screen.getHeight()));

            if (auto* button = dynamic_cast<juce::Button*> (component))
                response = withValue (response, "toggled", button->getToggleState());

            if (auto* list = dynamic_cast<juce::ListBox*> (component))
            {
                response = withValue (response, "rows", list->getModel() != nullptr ? list->getModel()->getNumRows() : 0);
                // The row is -1 when nothing is selected.
                response = withValue (response, "selected-row", list->getSelectedRow());
            }

            // Where the keyboard goes: the component has the focus inside a window that has the
            // window system's focus (what a key typed on the display reaches).
            auto* peer = component->getPeer();
            response = withValue (response, "focused", component->hasKeyboardFocus (false) && peer != nullptr && peer->isFocused());
        }

        return response;
    }

    if (type == "get-screenshot")
    {
        auto* component = id.isNotEmpty() ? findComponentById (id) : findKeyTarget();
        // The key target may be a focused child such as a text field; without an id the picture
        // shows its whole window.
        if (component != nullptr && id.isEmpty())
            component = component->getTopLevelComponent();

        if (component == nullptr || component->getWidth() <= 0 || component->getHeight() <= 0)
            return makeFailure ("nothing to take a picture of");

        const auto image = component->createComponentSnapshot (component->getLocalBounds());
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return withValue (makeSuccess(), "image", juce::Base64::toBase64 (png.getData(), png.getDataSize()));
    }

    // Reached only by types that none of the branches above took, so a handler cannot replace a
    // built-in command.
    for (auto* handler : handlers)
    {
        const auto response = handler->handleCommand (type, args);
        if (! response.isVoid())
            return response;
    }

    return makeFailure ("unknown command \"" + type + "\"");
}
