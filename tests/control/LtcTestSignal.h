#pragma once

// Linear timecode for the timecode reader's tests, encoded by libltc: the audio of a run of
// consecutive frames, and the frames themselves.
#include "control/LTCreader.h"

#include <ltc.h>

#include <cstring>
#include <vector>

namespace velunor::test
{
    /** The frame that follows t at that frame rate (non-drop). */
    inline LTCreader::Timecode nextTimecode (LTCreader::Timecode t, int framesPerSecond)
    {
        if (++t.frames < framesPerSecond)
            return t;

        t.frames = 0;

        if (++t.seconds < 60)
            return t;

        t.seconds = 0;

        if (++t.minutes < 60)
            return t;

        t.minutes = 0;
        t.hours = (t.hours + 1) % 24;
        return t;
    }

    /** numFrames frames of LTC from start on, at that frame rate (24, 25 or 30) and sample rate,
        as floats of peak amplitude 0.5. */
    struct LtcTestSignal
    {
        LtcTestSignal (int framesPerSecond, double sampleRate, LTCreader::Timecode start, int numFrames)
        {
            const auto standard = framesPerSecond == 25 ? LTC_TV_625_50
                                : framesPerSecond == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60;
            auto* encoder = ltc_encoder_create (sampleRate, framesPerSecond, standard, 0);

            SMPTETimecode time {};
            std::strcpy (time.timezone, "+0000");
            time.hours = (unsigned char) start.hours;
            time.mins = (unsigned char) start.minutes;
            time.secs = (unsigned char) start.seconds;
            time.frame = (unsigned char) start.frames;
            ltc_encoder_set_timecode (encoder, &time);

            auto t = start;

            for (int i = 0; i < numFrames; ++i)
            {
                ltc_encoder_encode_frame (encoder);

                ltcsnd_sample_t* encoded = nullptr;
                const auto length = ltc_encoder_get_bufferptr (encoder, &encoded, 1);

                // 8-bit unsigned samples, 128 is zero; the encoder's own level is -3 dBFS.
                for (int n = 0; n < length; ++n)
                    samples.push_back (((float) encoded[n] - 128.0f) / 180.0f);

                frames.push_back (t);
                t = nextTimecode (t, framesPerSecond);
                ltc_encoder_inc_timecode (encoder);
            }

            ltc_encoder_free (encoder);
        }

        std::vector<float> samples;
        std::vector<LTCreader::Timecode> frames;
    };
}
