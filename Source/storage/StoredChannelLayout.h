#pragma once

#include <juce_core/juce_core.h>

/** Checks of channel counts and speaker arrangements read from stored trees, before they size
    buses, buffers and delay lines.

    An arrangement is the text juce::AudioChannelSet::getSpeakerArrangementAsString writes:
    channel abbreviations separated by spaces, discrete channels written as their number from 1.
    juce::AudioChannelSet::fromAbbreviatedString turns any number into a channel of that index,
    so a single "2000000000" would ask for a set of two billion channels.

    Any thread; depends on juce_core alone.
*/
class StoredChannelLayout final
{
public:
    /** True when the text names at most maxChannels channels and every number in it is a whole
        number from 1 to maxChannels. Other words are left to JUCE, which ignores those it does
        not know. */
    static bool isUsableArrangement (const juce::String& text, int maxChannels);

    /** A stored channel count: true and the count when the value is a whole number from 0 to
        maxChannels (an int, a whole double, a bool, or such a number as text). */
    static bool readChannelCount (const juce::var& value, int maxChannels, int& count);

private:
    StoredChannelLayout() = delete;
};
