#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Keeps the program to one running instance per user on Linux and hands a second start's
    command line to the running one (JUCE's own mechanism covers Windows and macOS; on Linux
    its lock is machine-wide and the command line is not delivered).

    The running instance holds an exclusive lock on a lock file and listens on a Unix-domain
    socket, both in the application-data folder; the socket is made readable and writable by
    its owner only, and a connection from another user is refused whatever the file's mode.
    A start that gets the lock replaces whatever socket file a crashed run left behind, so a
    stale socket never blocks a start. A start that does not get the lock sends its command line
    (at most maxCommandLineBytes) to the socket and waits for the running instance to confirm.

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

    /** Called on the message thread with each command line another start hands over. */
    using CommandLineCallback = std::function<void (const juce::String&)>;

    InstanceSocket (const juce::File& socketFile, const juce::File& lockFile);

    /** Stops listening and removes the socket file (when this instance serves it). */
    ~InstanceSocket() override;

    /** Becomes the running instance or hands the command line over; waits up to
        handOverTimeoutMs for a running instance that is still starting. */
    StartResult start (const juce::String& commandLine, CommandLineCallback onCommandLine);

    /** Sends a command line to the instance listening on the socket file; true when it
        confirmed. Refuses a socket served by another user. */
    static bool sendCommandLine (const juce::File& socketFile, const juce::String& commandLine, int timeoutMs);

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
