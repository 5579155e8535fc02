#pragma once

// A state of Velunor Test Gain as a saved project held it, and the same with two characters
// changed, as a damaged disk may leave them. Like any plug-in on JUCE's VST3 wrapper, the
// plug-in trusts the sizes inside its state: given the damaged one, it reads past the block and
// takes the program down.
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace velunor::test
{
    inline juce::MemoryBlock testGainStateWith (const std::string& component)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (component);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        return block;
    }

    inline std::string testGainComponentState()
    {
        return "259.VMjLg3K....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYTK3HxO9.BOVUFa041axQUYyQ2Qgkla"
               "SQWXzUFHmEVZt0iHv3BL4jSN4jSN4PCLyjSMyTSMxHBHykFYkMFZgklaGEVZt0iHv3RL2.CLv.CLvDyM3fSLyjyL"
               "h.BcxElayA2ayUVOh.iKxTiHfvVXzUlaikWOh.iKyDCLvTCN0jyL2TiHf.mbuclbg0VOh.iHf31azUVOhXlbkMGZ"
               "h7hO............JU0PEAkboYWXzUFQgQWX.DP.BkGbgM2b.DP.C.PG.........nTUCUDTxklcgQWYDEFcgA";
    }

    /** The state as the plug-in wrote it. */
    inline juce::MemoryBlock testGainState()   { return testGainStateWith (testGainComponentState()); }

    /** The same state, damaged. */
    inline juce::MemoryBlock damagedTestGainState()
    {
        auto broken = testGainComponentState();
        broken[32] = 'x';
        broken[324] = 'L';
        return testGainStateWith (broken);
    }

    /** Damages every plug-in state ("chunkData") of the tree, leaving its check as written. */
    inline void damagePluginStates (juce::ValueTree tree)
    {
        if (tree.hasProperty ("chunkData"))
            tree.setProperty ("chunkData", damagedTestGainState(), nullptr);

        for (auto child : tree)
            damagePluginStates (child);
    }
}
