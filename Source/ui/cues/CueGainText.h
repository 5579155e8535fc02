#pragma once

#include <juce_core/juce_core.h>

/** The level text of a linear gain on the cue pages: 20 × log10 (gain) with two decimals, "-oo"
    for a gain of 0 or below, and with the unit "dB" appended directly ("-6.02dB", "-oodB"). The
    same text as the processors' gain labels. */
juce::String gainToText (double gain, bool withUnit);
