// StoredChainCheck: every channel count, bus configuration and discrete channel number of a
// stored chain is brought within what the audio core supports, and every change is said.
#include <gtest/gtest.h>

#include "engine/StoredChainCheck.h"

namespace
{
    // Builds a small chain around the values of one case: the given settings under ChainSettings,
    // and one plug-in named Reverb with a single input bus. A layout name or channel count that is
    // not given leaves its property out of the bus altogether, so a case about the settings brings
    // in no bus value that could add a second change.
    juce::ValueTree storedChainWith (const juce::NamedValueSet& settings, const juce::String& pluginBusLayoutName = {},
                                     const juce::var& pluginChannelCount = {})
    {
        juce::ValueTree chain ("Chain");
        juce::ValueTree settingsTree ("ChainSettings");

        for (auto& entry : settings)
            settingsTree.setProperty (entry.name, entry.value, nullptr);

        chain.appendChild (settingsTree, nullptr);

        juce::ValueTree plugin ("Plugin");
        plugin.setProperty ("pluginTypeName", "Reverb", nullptr);
        juce::ValueTree layout ("bussesLayout");
        juce::ValueTree inputs ("inputBusses");
        juce::ValueTree bus ("inputBus");
        bus.setProperty ("index", 0, nullptr);

        if (pluginBusLayoutName.isNotEmpty())
            bus.setProperty ("busLayoutName", pluginBusLayoutName, nullptr);

        // Void is what means "not given" here, so a count of 0 would still be written to the bus.
        if (! pluginChannelCount.isVoid())
            bus.setProperty ("channelCount", pluginChannelCount, nullptr);

        inputs.appendChild (bus, nullptr);
        layout.appendChild (inputs, nullptr);
        plugin.appendChild (layout, nullptr);

        // The bus ends up at ChainPlugins, Plugin, bussesLayout, inputBusses, inputBus. The test
        // walks down to it partly by position with getChild (0), so another child placed in front
        // on any of those levels would make it look at the wrong tree.
        juce::ValueTree plugins ("ChainPlugins");
        plugins.appendChild (plugin, nullptr);
        chain.appendChild (plugins, nullptr);
        return chain;
    }
}

TEST (StoredChainCheck, CountsAndConfigurationsBeyondTheAudioCoreAreLimitedAndSaid)
{
    // The cases are written around this limit: "256" as a count and as a discrete channel number
    // still passes, while a text of 257 speaker names is one too many.
    constexpr int maxChannels = 256;
    const juce::var none;

    struct Case
    {
        const char* what;
        juce::NamedValueSet settings;
        juce::String busLayoutName;
        juce::var channelCount;
        const char* key;              // the property looked at afterwards
        juce::var expected;           // its value afterwards (void: removed)
        int numChanges;
    };

    // Two outcomes are told apart. A count that is merely too large, even infinite or too long for
    // an integer, is lowered to 256; a negative, fractional or non-numeric one is removed. A bus
    // configuration is never trimmed: one bad entry, as in "1 2 2000000000", removes the whole
    // property.
    const Case cases[] {
        { "counts within the limit stay",   { { "ChainInputCount", 2 }, { "ChainOutputCount", "256" } }, {}, none, "ChainOutputCount", "256", 0 },
        { "a count of a billion",           { { "ChainInputCount", 1000000000 } },   {}, none, "ChainInputCount", maxChannels, 1 },
        { "a count as long text",           { { "ChainOutputCount", "99999999999999999999" } }, {}, none, "ChainOutputCount", maxChannels, 1 },
        { "an infinite count",              { { "AuxCount", std::numeric_limits<double>::infinity() } }, {}, none, "AuxCount", maxChannels, 1 },
        { "a negative count",               { { "SideChainCount", -3 } },            {}, none, "SideChainCount", none, 1 },
        { "a count that is no number",      { { "ChainIOcount", "many" } },          {}, none, "ChainIOcount", none, 1 },
        { "a fractional count",             { { "ChainInputCount", 2.5 } },          {}, none, "ChainInputCount", none, 1 },
        { "a named configuration stays",    { { "ChainMainInputBusConfig", "L R C Lfe Ls Rs" } }, {}, none, "ChainMainInputBusConfig", "L R C Lfe Ls Rs", 0 },
        { "discrete channels within",       { { "ChainMainOutputBusConfig", "1 2 256" } }, {}, none, "ChainMainOutputBusConfig", "1 2 256", 0 },
        { "a discrete channel far out",     { { "ChainMainInputBusConfig", "1 2 2000000000" } }, {}, none, "ChainMainInputBusConfig", none, 1 },
        { "discrete channel 0",             { { "ChainMainInputBusConfig", "0" } },  {}, none, "ChainMainInputBusConfig", none, 1 },
        { "a number with letters",          { { "ChainMainInputBusConfig", "3x" } }, {}, none, "ChainMainInputBusConfig", none, 1 },
        { "more channels than the limit",   { { "ChainMainOutputBusConfig", juce::String::repeatedString ("L ", 257) } }, {}, none, "ChainMainOutputBusConfig", none, 1 },
        { "a plug-in bus far out",          {}, "1 99999999", none, "busLayoutName", none, 1 },
        { "a plug-in bus within",           {}, "L R",        none, "busLayoutName", "L R", 0 },
        { "a plug-in channel count",        {}, {},           100000, "channelCount", maxChannels, 1 },
    };

    for (auto& c : cases)
    {
        auto chain = storedChainWith (c.settings, c.busLayoutName, c.channelCount);
        const auto changes = StoredChainCheck::limitChannels (chain, maxChannels);
        EXPECT_EQ (changes.size(), c.numChanges) << c.what << ": " << changes.joinIntoString ("; ");

        const auto settings = chain.getChildWithName ("ChainSettings");
        const auto bus = chain.getChildWithName ("ChainPlugins").getChild (0).getChildWithName ("bussesLayout")
                             .getChild (0).getChild (0);
        // A removed setting is gone from the tree, so the case's own input is asked as well. For
        // ChainIOcount "many", hasProperty is false but contains is true, and the lookup stays
        // with the settings and does not slip over to the bus.
        const auto& owner = settings.hasProperty (c.key) || c.settings.contains (c.key) ? settings : bus;
        EXPECT_EQ (owner.getProperty (c.key).toString(), c.expected.toString()) << c.what;
        // A void value and an empty text both read as empty in the comparison above, so only this
        // line shows that the property itself was removed.
        EXPECT_EQ (owner.hasProperty (c.key), ! c.expected.isVoid()) << c.what;

        if (c.numChanges > 0)
        {
            // The message has to name where the value was found: the plug-in when the case filled
            // its bus, the chain otherwise. An empty result does not crash here, as StringArray
            // answers an empty string for an index out of range.
            EXPECT_TRUE (changes[0].startsWith (c.busLayoutName.isNotEmpty() || ! c.channelCount.isVoid() ? "Reverb" : "The chain")) << c.what;
        }
    }

    // A tree without any of it, or no tree: nothing to say.
    EXPECT_TRUE (StoredChainCheck::limitChannels (juce::ValueTree ("Chain"), maxChannels).isEmpty());
    EXPECT_TRUE (StoredChainCheck::limitChannels ({}, maxChannels).isEmpty());
}
