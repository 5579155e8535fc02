#pragma once

#include <juce_events/juce_events.h>

/** The keep-alive timer of a controller: while enabled it sends a change message every interval,
    and the controller answers each with its ping (VnController::sendPing). The message type and
    start value are interpreted by the OSC controller; the count flag is only stored.

    Change messages are delivered asynchronously, so two ticks that come before the first message
    is handled give one ping. Message thread only.
*/
class PingSender final : public juce::Timer,
                         public juce::ChangeBroadcaster
{
public:
    static constexpr int defaultIntervalMs = 500;

    PingSender() = default;
    ~PingSender() override;

    /** Starts the timer with the interval, or stops it. */
    void setEnabled (bool shouldRun);
    bool isEnabled() const noexcept                  { return isTimerRunning(); }

    /** Stores the period; a running timer restarts with it. Values below 1 ms are ignored. */
    void setInterval (int milliseconds);
    int getInterval() const noexcept                 { return interval; }

    void setMessageType (int type) noexcept          { messageType = type; }
    int getMessageType() const noexcept              { return messageType; }

    void setStartValue (float value) noexcept        { startValue = value; }
    float getStartValue() const noexcept             { return startValue; }

    void setCount (bool shouldCount) noexcept        { count = shouldCount; }
    bool getCount() const noexcept                   { return count; }

private:
    void timerCallback() override;

    int interval = defaultIntervalMs;
    int messageType = 0;
    float startValue = 0.0f;
    bool count = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PingSender)
};
