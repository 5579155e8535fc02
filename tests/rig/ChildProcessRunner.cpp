#include "rig/ChildProcessRunner.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

namespace velunor::test
{
    bool ChildProcessRunner::start (const juce::StringArray& args, int keepFd)
    {
        stop();

        std::vector<std::string> storage;
        for (auto& a : args)
            storage.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        const auto parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // A test process that crashes or is killed takes its helper with it: a jackd left
            // running would keep one of the test servers' names taken.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (127);

            // the helper's chatter would only clutter the test output
            const int devNull = open ("/dev/null", O_RDWR);
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);

            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keepFd)
                    close (fd);

            setpgid (0, 0);
            execvp (argv[0], argv.data());
            _exit (127);
        }
        return pid > 0;
    }

    bool ChildProcessRunner::isRunning() const
    {
        if (pid <= 0)
            return false;
        int status = 0;
        return waitpid (pid, &status, WNOHANG) == 0;
    }

    void ChildProcessRunner::stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);
        for (int i = 0; i < 100; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) != 0)
            {
                pid = -1;
                return;
            }
            usleep (20000);
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}
