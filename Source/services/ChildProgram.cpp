/*
 * Runs one child program and tracks it until its end is seen. A successful start leaves a handle,
 * a juce::ChildProcess on Windows and a process id elsewhere. isRunning is where the end is
 * noticed and where ended and exitCode are then set. The other methods lean on that state: once
 * ended is set, the process id is no longer used, since the system may give it to another process.
 */
#include "services/ChildProgram.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <signal.h>
 #include <spawn.h>
 #include <sys/wait.h>

extern char** environ;
#endif

#include <string>
#include <vector>

ChildProgram::~ChildProgram()
{
   #if ! JUCE_WINDOWS
    // One look without waiting: a program that has ended is reaped now.
    if (processId > 0 && ! ended)
        isRunning();
   #endif
}

bool ChildProgram::start (const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    ended = false;
    exitCode = 0;

   #if JUCE_WINDOWS
    process = std::make_unique<juce::ChildProcess>();

    if (process->start (arguments, 0))
        return true;

    process.reset();
    return false;
   #else
    std::vector<std::string> texts;

    for (const auto& argument : arguments)
        texts.emplace_back (argument.toStdString());

    std::vector<char*> argv;

    // The pointers lead into the strings, so texts must be complete before this loop: a later
    // addition could move the strings and leave argv dangling.
    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    // The error number is the return value itself, not -1 with errno.
    const auto error = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (error != 0)
        return false;

    processId = (int) child;
    return true;
   #endif
}

bool ChildProgram::isRunning()
{
   #if JUCE_WINDOWS
    if (process == nullptr || ended)
        return false;

    if (process->isRunning())
        return true;

    exitCode = process->getExitCode();
    ended = true;
    return false;
   #else
    if (processId <= 0 || ended)
        return false;

    int status = 0;
    const auto result = waitpid ((pid_t) processId, &status, WNOHANG);

    if (result == 0)
        return true;

    ended = true;

    // A normal end keeps the program's own code, so exit (3) gives 3; an end by SIGKILL (9) gives
    // 128 + 9 = 137. When waitpid fails, exitCode stays 0.
    if (result == (pid_t) processId)
        exitCode = WIFEXITED (status) ? (juce::uint32) WEXITSTATUS (status)
                                      : WIFSIGNALED (status) ? (juce::uint32) (128 + WTERMSIG (status)) : 0u;

    return false;
   #endif
}

bool ChildProgram::kill()
{
   #if JUCE_WINDOWS
    return process != nullptr && ! ended && process->kill();
   #else
    return processId > 0 && ! ended && ::kill ((pid_t) processId, SIGKILL) == 0;
   #endif
}

bool ChildProgram::waitForProcessToFinish (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (isRunning())
    {
        // Checked after isRunning, so a timeout of 0 still takes one look.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}
