#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The number at the start of a text the user typed: blanks, an optional sign, then digits with
    an optional fraction ("0.25", "-6 dB", ".5"); nothing when the text begins with no number
    ("abc", "", "-", "x5"). A field that reads its text with this leaves its stored value alone
    and shows it again when nothing comes back, instead of taking "no number" as 0. */
std::optional<double> readTypedNumber (const juce::String& text);

/** The same for a whole number ("12", "-3"; a fraction is cut: "2.9" is 2). */
std::optional<juce::int64> readTypedWholeNumber (const juce::String& text);
