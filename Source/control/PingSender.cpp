#include "PingSender.h"

PingSender::~PingSender()
{
    stopTimer();
}

void PingSender::setEnabled (bool shouldRun)
{
    if (shouldRun)
        startTimer (interval);
    else
        stopTimer();
}

void PingSender::setInterval (int milliseconds)
{
    // A stored or hand-edited interval of 0 or less would make a timer that never runs while the
    // controller still shows its ping as enabled.
    if (milliseconds < 1)
        return;

    interval = milliseconds;

    if (isTimerRunning())
        startTimer (interval);
}

void PingSender::timerCallback()
{
    sendChangeMessage();
}
