/*
 * Runs one child process at a time through fork and exec. Both start overloads lead to launch,
 * which first stops the child of an earlier start. The child's end is noticed only when reap calls
 * waitpid: isRunning, waitForExit and stop all go through it, and it stores the result in ended
 * and exitStatus for later calls.
 */
#include "rig/ChildProcessRunner.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace velunor::test
{
    bool ChildProcessRunner::start (const juce::StringArray& args, int keepFd)
    {
        return launch (args, keepFd, {}, -1);
    }

    bool ChildProcessRunner::start (const juce::StringArray& args, const juce::StringArray& environment, const juce::File& outputFile)
    {
        // If the file can't be opened, fd is -1 and launch sends the output to /dev/null instead.
        const int fd = open (outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const bool started = launch (args, -1, environment, fd);
        if (fd >= 0)
            close (fd);
        return started;
    }

    bool ChildProcessRunner::launch (const juce::StringArray& args, int keepFd, const juce::StringArray& environment, int outputFd)
    {
        stop();

        // Everything the child needs is prepared before fork: after it only system calls run.
        std::vector<std::string> storage;
        for (auto& a : args)
            storage.push_back (a.toStdString());

        // argv holds pointers into storage's strings, so storage must not change from here on.
        // envp depends on envStorage in the same way.
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        // Keyed by name so that a passed entry replaces the inherited one: "HOME=/tmp/a"
        // overwrites whatever was stored under "HOME", and the child gets a single HOME.
        std::map<std::string, std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            variables[entry.substr (0, entry.find ('='))] = entry;
        }
        for (auto& e : environment)
            variables[e.upToFirstOccurrenceOf ("=", false, false).toStdString()] = e.toStdString();

        std::vector<std::string> envStorage;
        for (auto& [name, entry] : variables)
            envStorage.push_back (entry);

        std::vector<char*> envp;
        for (auto& s : envStorage)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        const auto parent = getpid();
        ended = false;
        exitStatus = -1;
        pid = fork();
        if (pid == 0)
        {
            // A test process that crashes or is killed takes its helper with it: a jackd left
            // running would keep one of the test servers' names taken.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            // The parent may have died before prctl took effect, and then no signal would come; a
            // changed parent id shows that.
            if (getppid() != parent)
                _exit (127);

            // the helper's chatter would only clutter the test output
            const int devNull = open ("/dev/null", O_RDWR);
            dup2 (devNull, STDIN_FILENO);
            dup2 (outputFd >= 0 ? outputFd : devNull, STDOUT_FILENO);
            dup2 (outputFd >= 0 ? outputFd : devNull, STDERR_FILENO);

            // keepFd keeps its number across exec, so the caller can name it in args. The other
            // descriptors from 3 to 1023 are closed, devNull and outputFd included, as their
            // duplicates on 0 to 2 remain.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keepFd)
                    close (fd);

            // In a process group of its own, the child doesn't get a Ctrl+C typed at the test's
            // terminal.
            setpgid (0, 0);
            execvpe (argv[0], argv.data(), envp.data());
            // Reached only when exec fails. start has returned true by then, so the failure shows
            // as exit code 127.
            _exit (127);
        }
        return pid > 0;
    }

    bool ChildProcessRunner::reap (bool block) const
    {
        // A reaped child must not be waited for again: its id may already belong to another
        // process.
        if (pid <= 0 || ended)
            return ended;

        int status = 0;
        if (waitpid (pid, &status, block ? 0 : WNOHANG) != pid)
            return false;

        ended = true;
        // Exit code 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
        exitStatus = WIFEXITED (status) ? WEXITSTATUS (status)
                   : WIFSIGNALED (status) ? 128 + WTERMSIG (status) : -1;
        return true;
    }

    bool ChildProcessRunner::isRunning() const
    {
        return pid > 0 && ! reap (false);
    }

    int ChildProcessRunner::waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! reap (false))
        {
            if (pid <= 0 || juce::Time::getMillisecondCounter() >= end)
                return -1;
            usleep (10000);
        }
        return exitStatus;
    }

    void ChildProcessRunner::sendSignal (int signal)
    {
        if (pid > 0 && ! ended)
            kill (pid, signal);
    }

    void ChildProcessRunner::stop()
    {
        if (pid <= 0)
            return;

        if (! ended)
        {
            kill (pid, SIGTERM);
            // Up to 100 polls 20 ms apart, so about two seconds to end before SIGKILL.
            for (int i = 0; i < 100 && ! reap (false); ++i)
                usleep (20000);

            if (! ended)
            {
                kill (pid, SIGKILL);
                reap (true);
            }
        }

        pid = -1;
    }
}
