#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The check a stored chain tree (a "*.chain" file's root or a project's "Chain" child) passes
    before the model sees it: every channel count, bus configuration and discrete channel number
    it holds is brought within what the audio core supports.

    The chain's settings ("ChainInputCount", "ChainOutputCount", "SideChainCount", "AuxCount",
    "ChainIOcount") and every plug-in bus ("channelCount") keep a count from 0 to maxChannels; a
    larger count becomes maxChannels, anything that is not a count is removed (the reader's
    default applies). A bus configuration ("ChainMainInputBusConfig",
    "ChainMainOutputBusConfig", "busLayoutName") with more channels than that or a discrete
    channel number outside 1 to maxChannels is removed: the chain falls back to its channel
    count, the plug-in to its own layout.

    A function of the tree alone (the rules are in StoredChainRules, on juce_core), so it can be
    exercised without the model; any thread that owns the tree.
*/
class StoredChainCheck final
{
public:
    /** Changes the tree in place; returns one line per change, for the user. */
    static juce::StringArray limitChannels (juce::ValueTree chainTree, int maxChannels);

private:
    StoredChainCheck() = delete;
};
