#pragma once

/** One frame of linear timecode as the timecode reader hands it on: hours, minutes, seconds,
    frames and the frame rate (always 30, the rate of the incoming code is not reported).

    It stands apart from the reader so that what only receives timecode (the cue lists, their
    timecode triggers, the trigger editor) does not include the reader's processor.
*/
struct LtcTimecode
{
    static constexpr int recordFrameRate = 30;

    int hours = 0, minutes = 0, seconds = 0, frames = 0, frameRate = recordFrameRate;

    /** Receives every decoded frame, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The record is valid during the call only. */
        virtual void timecodeReceived (const LtcTimecode& timecode) = 0;
    };
};
