/*
 * Keeps started child programs in a list owned by a singleton and polls them from a timer: a
 * successful start adds one and runs the timer, each tick drops those that have ended, and an
 * empty list stops the timer until the next start.
 */
#include "services/BackgroundProcesses.h"

JUCE_IMPLEMENT_SINGLETON (BackgroundProcesses)

BackgroundProcesses::~BackgroundProcesses()
{
    clearSingletonInstance();
}

bool BackgroundProcesses::start (const juce::StringArray& arguments)
{
    auto* self = getInstance();

    if (self == nullptr)
        return false;

    auto process = std::make_unique<ChildProgram>();

    if (! process->start (arguments))
        return false;

    self->processes.push_back (std::move (process));
    self->startTimer (500);
    return true;
}

int BackgroundProcesses::getNumRunning()
{
    // Asking for the count must not create the singleton; without one, nothing is being tracked.
    auto* self = getInstanceWithoutCreating();
    return self != nullptr ? (int) self->processes.size() : 0;
}

void BackgroundProcesses::timerCallback()
{
    // isRunning waits for a process that has ended (without blocking), which reaps it.
    processes.erase (std::remove_if (processes.begin(), processes.end(),
                                     [] (const auto& process) { return ! process->isRunning(); }),
                     processes.end());

    if (processes.empty())
        stopTimer();
}
