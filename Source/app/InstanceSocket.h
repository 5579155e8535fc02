#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <string>

/** Keeps the program to one running instance per user on Linux and hands a second start's
    command line to the running one (JUCE's own mechanism covers Windows and macOS; on Linux
    its lock is machine-wide and the command line is not delivered).

    The running instance holds an exclusive lock on a lock file and listens on a Unix-domain
    socket, both in the application-data folder; the socket is made readable and writable by
    its owner only, and a connection from another user is refused whatever the file's mode.
    A start that gets the lock replaces whatever socket file a crashed run left behind, so a
    stale socket never blocks a start. A start that does not get the lock sends its command line
    to the socket and waits for the running instance to confirm. The command line travels as the
    list of arguments it is (each in UTF-8 followed by a zero byte, at most maxCommandLineBytes
    in all), so the running instance reads the same arguments the second start was given.

    Elsewhere than on Linux nothing happens: start() gives notSupported.
*/
class InstanceSocket final : private juce::Thread
{
public:
    enum class StartResult
    {
        serving,        // this is the running instance: command lines arrive through the callback
        handedOver,     // the running instance took the command line: this process may end
        failed,         // another instance holds the lock but took nothing
        notSupported
    };

    /** Called on the message thread with the arguments of each command line another start
        hands over. */
    using CommandLineCallback = std::function<void (const juce::StringArray&)>;

    InstanceSocket (const juce::File& socketFile, const juce::File& lockFile);

    /** Stops listening and removes the socket file (when this instance serves it). */
    ~InstanceSocket() override;

    /** Becomes the running instance or hands the command line over; waits up to
        handOverTimeoutMs for a running instance that is still starting. */
    StartResult start (const juce::StringArray& arguments, CommandLineCallback onCommandLine);

    /** Sends a command line's arguments to the instance listening on the socket file; true when
        it confirmed. Refuses a socket served by another user. */
    static bool sendCommandLine (const juce::File& socketFile, const juce::StringArray& arguments, int timeoutMs);

    /** The bytes the arguments travel as, and back; false for bytes that are not such a list. */
    static std::string encodeArguments (const juce::StringArray& arguments);
    static bool decodeArguments (const std::string& bytes, juce::StringArray& arguments);

    /** The program's files: "instance.socket" and "instance.lock" in the application-data folder. */
    static juce::File getDefaultSocketFile();
    static juce::File getDefaultLockFile();

    static constexpr int maxCommandLineBytes = 65536;
    static constexpr int handOverTimeoutMs = 10000;

private:
    void run() override;
    bool takeLock();
    bool listen();

    const juce::File socketFile, lockFile;
    int lockFd = -1;
    int listenFd = -1;
    CommandLineCallback callback;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstanceSocket)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceSocket)
};
