#pragma once

#include "services/ChildProgram.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** Starts programs that go on by themselves once started (the file manager that shows a
    plug-in's folder) and waits for them in the background: each one is reaped when it ends,
    instead of staying behind as a zombie process for as long as the program runs.

    A process is started from an argument list, never through a shell. The processes still running
    when the program quits are left to run. Message thread only.
*/
class BackgroundProcesses final : private juce::Timer,
                                  private juce::DeletedAtShutdown
{
public:
    /** Starts the program (arguments[0]) with its arguments; false when it could not start. */
    static bool start (const juce::StringArray& arguments);

    /** The processes started here that have not been seen to end yet. */
    static int getNumRunning();

    ~BackgroundProcesses() override;

    JUCE_DECLARE_SINGLETON (BackgroundProcesses, true)

private:
    BackgroundProcesses() = default;
    void timerCallback() override;

    std::vector<std::unique_ptr<ChildProgram>> processes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundProcesses)
};
