#include "engine/TempoTapper.h"


TempoTapper::TempoTapper() = default;

TempoTapper::~TempoTapper()
{
    stopTimer();
}

double TempoTapper::now() const
{
    return timeSource != nullptr ? timeSource() : juce::Time::getMillisecondCounterHiRes();
}

void TempoTapper::setTimeSource (TimeSource newTimeSource)
{
    timeSource = std::move (newTimeSource);
}

double TempoTapper::tap()
{
    startTimer (tapTimeoutMs);
    const auto tapTime = now();
    tapping = true;

    if (! (lastTapTime > 0.0))
    {
        sendChangeMessage();
        lastTapTime = tapTime;
        return 0.0;
    }

    const auto interval = tapTime - lastTapTime;

    // A tap at the same moment as the previous one (or before it, should the clock go back)
    // measures no interval; its tempo would be infinite and spoil the mean, so it counts as a
    // repeat of the previous tap.
    if (! (interval > 0.0))
        return 0.0;

    tapTempos.add (60000.0 / interval);

    int maxTapCount = 4;
    int useAllTaps = 0;

    if (tapSettings != nullptr)
    {
        maxTapCount = tapSettings->getIntValue ("MaxTapCount", 4);
        useAllTaps = tapSettings->getIntValue ("UseAllTaps", 0);
    }

    // Below 1 the list would be emptied and its mean undefined.
    maxTapCount = juce::jmax (1, maxTapCount);

    if (tapTempos.size() > maxTapCount)
        tapTempos.remove (0);

    double sum = 0.0;

    for (auto t : tapTempos)
        sum += t;

    tempo = sum / (double) tapTempos.size();
    ++tapCount;
    lastTapTime = tapTime;
    sendChangeMessage();

    if (tapCount >= maxTapCount - 1)
        return tempo;

    return useAllTaps != 0 ? 0.0 : tempo;
}

void TempoTapper::timerCallback()
{
    stopTimer();
    tapTempos.clear();
    tapCount = 0;
    lastTapTime = 0.0;
    tapping = false;
    sendChangeMessage();
}
