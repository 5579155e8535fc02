/*
 * Decides at start whether this process serves or passes its arguments on, with a file lock as the
 * judge and a Unix socket as the channel. The lock's holder binds the socket and starts a thread
 * whose run() takes one request per connection: a 32-bit length, the encoded arguments, then a
 * one-byte reply. Accepted arguments are posted to the message thread for the callback. A process
 * without the lock repeats sendCommandLine() until it is confirmed or time runs out. Shutdown runs
 * in a fixed order: thread, socket, lock.
 */
#include "app/InstanceSocket.h"

#include "app/ApplicationGlobals.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/file.h>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
 #include <cstring>
#endif

#if JUCE_LINUX
namespace
{
    /** True when the process at the other end of a connected Unix socket runs as this user. */
    bool peerIsThisUser (int fd)
    {
        struct ucred credentials {};
        socklen_t length = sizeof (credentials);
        // A failed query counts as another user, so the connection is refused.
        return getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
               && credentials.uid == geteuid();
    }

    bool makeAddress (const juce::File& file, sockaddr_un& address)
    {
        const auto path = file.getFullPathName().toStdString();
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;

        // The path needs room for its closing zero: with Linux's 108-byte field, 107 bytes is the
        // longest that fits.
        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    /** Waits for the descriptor to become readable (or writable); false on time-out or error. */
    bool waitFor (int fd, short events, int timeoutMs)
    {
        pollfd p { fd, events, 0 };
        // poll() also reports hang-ups and errors nobody asked for, hence the test of the
        // requested events.
        return poll (&p, 1, timeoutMs) == 1 && (p.revents & events) != 0;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            // send() may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL
            // turns a closed peer into an error return instead of a signal that would end the
            // process.
            const auto written = send (fd, bytes, size, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            bytes += written;
            size -= (size_t) written;
        }
        return true;
    }

    // The time-out applies to each wait for more data, not to the whole read. A peer that closes
    // early makes recv() return 0, which is a failure here.
    bool readAll (int fd, void* data, size_t size, int timeoutMs)
    {
        auto* bytes = static_cast<char*> (data);
        while (size > 0)
        {
            if (! waitFor (fd, POLLIN, timeoutMs))
                return false;
            const auto got = recv (fd, bytes, size, 0);
            if (got <= 0)
                return false;
            bytes += got;
            size -= (size_t) got;
        }
        return true;
    }

    constexpr char confirmation = 'k';
}
#endif

//==============================================================================
InstanceSocket::InstanceSocket (const juce::File& socket, const juce::File& lock)
    : juce::Thread ("InstanceSocket"),
      socketFile (socket),
      lockFile (lock)
{
}

InstanceSocket::~InstanceSocket()
{
    // The thread polls listenFd, so it must end before the descriptor is closed. While idle it
    // checks for the exit request about every 200 ms.
    stopThread (2000);

   #if JUCE_LINUX
    // Set only in an instance that listens, so a second start never deletes the running instance's
    // socket file.
    if (listenFd >= 0)
    {
        close (listenFd);
        unlink (socketFile.getFullPathName().toRawUTF8());
    }

    // Closing gives up the lock. It comes last, so that a new instance cannot create its socket
    // just before the unlink above.
    if (lockFd >= 0)
        close (lockFd);
   #endif
}

juce::File InstanceSocket::getDefaultSocketFile()   { return getAppDataFile ("instance.socket"); }
juce::File InstanceSocket::getDefaultLockFile()     { return getAppDataFile ("instance.lock"); }

// The arguments "a" and "bc" become five bytes: a, zero, b, c, zero. An empty argument is a lone
// zero and so survives the trip; an empty list is no bytes at all.
std::string InstanceSocket::encodeArguments (const juce::StringArray& arguments)
{
    std::string bytes;

    for (const auto& argument : arguments)
    {
        bytes.append (argument.toRawUTF8(), argument.getNumBytesAsUTF8());
        bytes.push_back ('\0');
    }

    return bytes;
}

bool InstanceSocket::decodeArguments (const std::string& bytes, juce::StringArray& arguments)
{
    arguments.clear();

    // With a zero as the last byte, the find() below succeeds in every round. Empty input is valid
    // and gives no arguments.
    if (! bytes.empty() && bytes.back() != '\0')
        return false;

    size_t start = 0;

    while (start < bytes.size())
    {
        const auto end = bytes.find ('\0', start);
        arguments.add (juce::String::fromUTF8 (bytes.data() + start, (int) (end - start)));
        start = end + 1;
    }

    return true;
}

InstanceSocket::StartResult InstanceSocket::start (const juce::StringArray& arguments, CommandLineCallback onCommandLine)
{
   #if JUCE_LINUX
    callback = std::move (onCommandLine);

    if (takeLock())
    {
        // A failure to listen still counts as serving, because the lock is held; only the
        // hand-over is lost.
        if (! listen())
            juce::Logger::writeToLog ("InstanceSocket: cannot listen on " + socketFile.getFullPathName()
                                      + "; a second start cannot hand over its command line");
        return StartResult::serving;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) handOverTimeoutMs;

    // The lock's holder may not be listening yet, so a refused attempt is repeated after 100 ms.
    // At least one attempt is made.
    do
    {
        if (sendCommandLine (socketFile, arguments, 2000))
            return StartResult::handedOver;

        juce::Thread::sleep (100);
    }
    while (juce::Time::getMillisecondCounter() < deadline);

    return StartResult::failed;
   #else
    juce::ignoreUnused (arguments, onCommandLine);
    return StartResult::notSupported;
   #endif
}

bool InstanceSocket::takeLock()
{
   #if JUCE_LINUX
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends. The system drops the lock when the process dies, so the file
    // itself can stay.
    lockFd = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (lockFd >= 0 && flock (lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;

    if (lockFd >= 0)
        close (lockFd);

    lockFd = -1;
   #endif
    return false;
}

bool InstanceSocket::listen()
{
   #if JUCE_LINUX
    sockaddr_un address;
    if (! makeAddress (socketFile, address))
        return false;

    // Holding the lock, this is the one instance: whatever is at the path is left from a run
    // that ended without removing it.
    unlink (address.sun_path);

    listenFd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return false;

    // bind() creates the socket file and nobody can connect before listen(), so the mode is in
    // place ahead of the first connection. The :: picks the system call over the member function.
    if (bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || chmod (address.sun_path, S_IRUSR | S_IWUSR) != 0
        || ::listen (listenFd, 8) != 0)
    {
        close (listenFd);
        // Reset so that the destructor neither closes the descriptor again nor removes a file this
        // instance does not serve.
        listenFd = -1;
        unlink (address.sun_path);
        return false;
    }

    startThread();
    return true;
   #else
    return false;
   #endif
}

void InstanceSocket::run()
{
   #if JUCE_LINUX
    const juce::WeakReference<InstanceSocket> weakThis (this);

    while (! threadShouldExit())
    {
        if (! waitFor (listenFd, POLLIN, 200))
            continue;

        const auto connection = accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;

        juce::uint32 length = 0;
        std::string text;
        juce::StringArray arguments;

        // The order matters: the user is checked before anything is read, and the length before
        // text grows to it, so an oversized claim allocates nothing. The length is in native byte
        // order, as both ends run on one machine.
        const bool received = peerIsThisUser (connection)
                              && readAll (connection, &length, sizeof (length), 2000)
                              && length <= (juce::uint32) maxCommandLineBytes
                              && (text.resize (length), readAll (connection, text.data(), length, 2000))
                              && decodeArguments (text, arguments);

        // Confirms receipt, not that the callback has run. A refused request gets no reply, and
        // the sender sees the connection close.
        if (received)
            writeAll (connection, &confirmation, 1);

        close (connection);

        if (received)
        {
            // This object may be gone when the message loop gets here; the weak reference is then
            // null and the arguments are dropped.
            juce::MessageManager::callAsync ([weakThis, arguments]
            {
                if (auto* self = weakThis.get())
                    if (self->callback)
                        self->callback (arguments);
            });
        }
    }
   #endif
}

bool InstanceSocket::sendCommandLine (const juce::File& file, const juce::StringArray& arguments, int timeoutMs)
{
   #if JUCE_LINUX
    sockaddr_un address;
    const auto text = encodeArguments (arguments);

    if (! makeAddress (file, address) || text.size() > (size_t) maxCommandLineBytes)
        return false;

    const auto fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    const auto length = (juce::uint32) text.size();
    char reply = 0;

    // Nothing is written until the listener is known to run as this user. If nobody listens,
    // connect() fails and start() tries again.
    const bool confirmed = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                           && peerIsThisUser (fd)
                           && writeAll (fd, &length, sizeof (length))
                           && writeAll (fd, text.data(), text.size())
                           && readAll (fd, &reply, 1, timeoutMs)
                           && reply == confirmation;
    close (fd);
    return confirmed;
   #else
    juce::ignoreUnused (file, arguments, timeoutMs);
    return false;
   #endif
}
