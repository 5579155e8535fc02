// The chain settings container: its "ChainSettings" tree (including older and incomplete trees),
// applying a stored chain, and the recall of a global snapshot onto a real chain of in-process
// test plug-ins, through the snapshot filter.
#include <gtest/gtest.h>

#include "cues/GlobalSnapshotFilter.h"
#include "engine/ChainSettingsContainer.h"
#include "engine/ChainTestPlugins.h"
#include "engine/ProcessorChain.h"
#include "model/SnapshotTestHelpers.h"
#include "model/TestProcessor.h"
#include "rig/TestAppContext.h"

#include <functional>

using namespace velunor::test;

namespace
{
    // Puts a whole layout into one string, inputs before outputs and buses in order, so one
    // comparison covers it and a failure prints both sides. Stereo in with stereo and mono out
    // gives "in:L R | out:L R | out:C".
    juce::String busArrangementsOf (const juce::AudioProcessor::BusesLayout& layout)
    {
        juce::StringArray parts;

        for (auto& set : layout.inputBuses)
            parts.add ("in:" + set.getSpeakerArrangementAsString());
        for (auto& set : layout.outputBuses)
            parts.add ("out:" + set.getSpeakerArrangementAsString());

        return parts.joinIntoString (" | ");
    }

    // Each number is the channel count of one bus, the main bus first: ({ 2 }, { 2, 1 }) is a
    // stereo input, a stereo main output and a mono second output.
    juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (auto n : inputs)
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (n));
        for (auto n : outputs)
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (n));
        return layout;
    }

    /** A chain with test plug-ins; processor id 1 is "A", 2 "B" and so on. */
    struct LetteredChain
    {
        // The rig makes an empty stereo chain with 512-sample blocks, and the letters then fill it
        // from left to right: "CA" puts id 3 ahead of id 1, and "" leaves the chain empty.
        explicit LetteredChain (const char* letters) : rig (512, nullptr, chainLayout (2, 2))
        {
            for (auto* c = letters; *c != 0; ++c)
                add (*c);
        }

        void add (char letter)
        {
            // 'C' - 'A' + 1 gives id 3. The id depends on the letter alone, so the same letter in
            // two chains stands for the same plug-in when stored data is matched to a live chain.
            containers.push_back (std::make_unique<TestContainer> (ChainTestPlugin::Options { 2 }, letter - 'A' + 1));
            // Index -1 appends, which keeps the chain in the order of the letters.
            rig.chain->insertPlugin (containers.back()->container, -1);
        }

        // Looks up by id and not by position, so a letter still finds its plug-in after a reorder.
        std::shared_ptr<PluginContainer> operator[] (char letter) const   { return rig.chain->getPluginById (letter - 'A' + 1); }

        juce::String order() const
        {
            juce::String letters;
            // Reverses the id calculation in add: id 3 gives 'A' + 3 - 1, which is 'C'. Ids above
            // 26 would leave the alphabet.
            for (auto& container : rig.chain->getPlugins())
                letters << juce::String::charToString ((juce::juce_wchar) ('A' + container->getProcessorId() - 1));
            return letters;
        }

        ProcessorChain& chain() const   { return *rig.chain; }

        // Declared before rig and so destroyed after it: these references still hold the plug-in
        // containers while the rig lets go of its chain.
        std::vector<std::unique_ptr<TestContainer>> containers;
        ChainRig rig;
    };

    /** A container captured from a chain with plug-ins A, B, C and distinct settings. */
    std::unique_ptr<ChainSettingsContainer> captureABC()
    {
        LetteredChain stored ("ABC");
        ProcessorChain::ChainSettings s;
        // Starts from the chain's present settings, so that a field not set below, such as the bus
        // layout, keeps the chain's own value when the struct is applied.
        stored.chain().getSettings (s);
        s.chainName = "Stored";
        // 7.5 and the gain of 0.5 have exact float values, which lets the recall test compare them
        // with ==.
        s.manualDelayMs = 7.5f;
        s.adcGroup = 3;
        s.delayMode = ProcessorChain::manualDelay;
        s.muteAffectsInput = true;
        s.chainColour = juce::Colours::red;
        stored.chain().applySettings (s, false, false);
        // The gain is set on the chain itself, apart from the settings struct. On a snapshot
        // recall it also has its own filter key, "pluginGain".
        stored.chain().setOutputGain (0.5f, false);

        auto container = std::make_unique<ChainSettingsContainer>();
        // Has to come after the settings and the gain are in place. The chain is gone once this
        // function returns, so callers work with what was captured here.
        container->captureFrom (&stored.chain());
        return container;
    }
}

//==============================================================================
TEST (ChainSettingsContainer, TreeOfACapturedChainRoundTrips)
{
    LetteredChain source ("AB");
    ProcessorChain::ChainSettings s;
    source.chain().getSettings (s);
    s.chainName = "Drums";
    // The alpha of 0x80 makes a lost alpha channel visible, both in the "80123456" text and after
    // reading back.
    s.chainColour = juce::Colour (0x80123456);
    // One input bus against two output buses keeps the two extra-bus counts apart: SideChainCount
    // must be 0 and AuxCount 1.
    s.busesLayout = layoutOf ({ 2 }, { 2, 1 });
    s.delayMode = ProcessorChain::timeAlignGroup;
    s.adcGroup = 4;
    s.manualDelayMs = 12.25f;
    s.muteAffectsInput = true;
    source.chain().applySettings (s, false, false);

    ChainSettingsContainer captured;
    captured.captureFrom (&source.chain());

    // The caller supplies the tree with its type, and writeToValueTree fills in the properties and
    // children.
    juce::ValueTree tree ("ChainSettings");
    captured.writeToValueTree (tree);

    // The layout of a stereo main input, no side chain, a stereo main output and a mono aux.
    EXPECT_EQ ((int) tree["ChainInputCount"], 2);
    // Counts the main bus alone: with the mono aux the outputs have 3 channels in total, yet 2 is
    // expected.
    EXPECT_EQ ((int) tree["ChainOutputCount"], 2);
    EXPECT_EQ ((int) tree["SideChainCount"], 0);
    EXPECT_EQ ((int) tree["AuxCount"], 1);
    EXPECT_EQ (tree["ChainMainInputBusConfig"].toString(), "L R");
    EXPECT_EQ (tree["ChainMainOutputBusConfig"].toString(), "L R");
    EXPECT_EQ (tree["ChainColour"].toString(), "80123456");
    // A non-zero legacy count wins over the newer keys on reading, so writing it would lose the
    // aux bus on the way back.
    EXPECT_FALSE (tree.hasProperty ("ChainIOcount"));

    // Compared by index below, so the order of the properties counts as well as their names. A new
    // property in the tree needs its place in this list.
    const juce::StringArray keys { "ChainADCgroup", "ChainColour", "DelayMode", "ManualDelayMs", "ChainInputCount",
                                   "ChainOutputCount", "ChainMainInputBusConfig", "ChainMainOutputBusConfig",
                                   "SideChainCount", "AuxCount", "MuteAffectsInput" };
    ASSERT_EQ (tree.getNumProperties(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), keys[i]);

    // The processor part comes first and the plug-in order second. Both are fetched by index
    // below, hence the ASSERT.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("ProcessorSettingsContainer"));
    const auto order = tree.getChild (1);
    ASSERT_TRUE (order.hasType ("ProcessorOrder"));
    ASSERT_EQ (order.getNumChildren(), 2);
    // The id is stored as a 64-bit var; a plain int var would fail this even with the same number.
    EXPECT_TRUE (order.getChild (0)["id"].isInt64());
    EXPECT_EQ ((int) order.getChild (1)["id"], 2);
    EXPECT_EQ (order.getChild (0)["type"].toString(), source['A']->getPluginIdentifier());

    ChainSettingsContainer read;
    read.readFromValueTree (tree);
    // The id and the name are not among the property keys above, so they have to come back out of
    // the child trees.
    EXPECT_EQ (read.getProcessorId(), source.chain().getProcessorId());
    EXPECT_EQ (read.getName(), "Drums");
    EXPECT_EQ (read.getSettings().chainColour, juce::Colour (0x80123456));
    EXPECT_EQ (busArrangementsOf (read.getSettings().busesLayout), busArrangementsOf (s.busesLayout));
    EXPECT_EQ (read.getSettings().delayMode, ProcessorChain::timeAlignGroup);
    EXPECT_EQ (read.getSettings().adcGroup, 4);
    EXPECT_FLOAT_EQ (read.getSettings().manualDelayMs, 12.25f);
    EXPECT_TRUE (read.getSettings().muteAffectsInput);
    ASSERT_EQ (read.getProcessorOrder().size(), 2);
    EXPECT_EQ (read.getProcessorOrder()[1].processorId, 2);
    // Entries are found by processor id. The chain "AB" has ids 1 and 2, so 3 has none.
    EXPECT_TRUE (read.findProcessorOrderEntry (1));
    EXPECT_FALSE (read.findProcessorOrderEntry (3));

    // Written again, the tree is the same.
    juce::ValueTree again ("ChainSettings");
    read.writeToValueTree (again);
    // isEquivalentTo compares properties and children in depth, so it also catches a value lost in
    // a child that has no check of its own above.
    EXPECT_TRUE (again.isEquivalentTo (tree));
}

TEST (ChainSettingsContainer, OldAndIncompleteTreesGiveTheDefaultLayouts)
{
    // One bare tree: fill sets the properties, and layout is the expected result in the form
    // busArrangementsOf gives.
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> fill;
        const char* layout;
    };

    // Together the rows fix the precedence: a non-zero ChainIOcount first, then the bus
    // configurations, then the channel counts. A missing count acts as 1, so a tree with no keys
    // gives two mono buses on each side.
    const Case cases[] {
        { "the legacy count gives one bus each side",
          [] (juce::ValueTree& t) { t.setProperty ("ChainIOcount", 2, nullptr); },
          "in:L R | out:L R" },
        { "the legacy count wins over the newer keys",
          [] (juce::ValueTree& t) { t.setProperty ("ChainIOcount", 1, nullptr); t.setProperty ("SideChainCount", 2, nullptr); },
          "in:C | out:C" },
        { "a legacy count of 0 reads the newer keys",
          [] (juce::ValueTree& t) { t.setProperty ("ChainIOcount", 0, nullptr); t.setProperty ("SideChainCount", 0, nullptr); t.setProperty ("AuxCount", 0, nullptr); },
          "in:C | out:C" },
        { "no keys at all: mono main, side chain and aux",
          [] (juce::ValueTree&) {},
          "in:C | in:C | out:C | out:C" },
        { "counts without bus configurations",
          [] (juce::ValueTree& t) { t.setProperty ("ChainInputCount", 6, nullptr); t.setProperty ("ChainOutputCount", 2, nullptr);
                                    // Both extra-bus counts need an explicit 0 here, because
                                    // leaving them out would add a mono side chain and a mono aux.
                                    t.setProperty ("SideChainCount", 0, nullptr); t.setProperty ("AuxCount", 0, nullptr); },
          "in:L R C Lfe Ls Rs | out:L R" },
        { "the input configuration wins over the counts",
          [] (juce::ValueTree& t) { t.setProperty ("ChainInputCount", 1, nullptr); t.setProperty ("ChainMainInputBusConfig", "L R", nullptr);
                                    // The input text "L R" beats the count of 1, and the output
                                    // text "L R C" works without a ChainOutputCount.
                                    t.setProperty ("ChainMainOutputBusConfig", "L R C", nullptr); t.setProperty ("SideChainCount", 0, nullptr);
                                    t.setProperty ("AuxCount", 0, nullptr); },
          "in:L R | out:L R C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree tree ("ChainSettings");
        c.fill (tree);

        // A new container for each row, since reading a tree without a ProcessorOrder child keeps
        // the order the container already had.
        ChainSettingsContainer container;
        container.readFromValueTree (tree);
        EXPECT_EQ (busArrangementsOf (container.getSettings().busesLayout), c.layout);
        EXPECT_EQ (container.getSettings().chainColour, juce::Colour()) << "a missing colour is transparent black";
        EXPECT_EQ (container.getSettings().delayMode, 0);
        EXPECT_FALSE (container.getSettings().muteAffectsInput);
        EXPECT_TRUE (container.getProcessorOrder().isEmpty());
    }
}

TEST (ChainSettingsContainer, ReadingKeepsTheOrderWithoutAStoredOneAndIgnoresAnInvalidTree)
{
    auto container = captureABC();
    // The starting point for the steps below: three entries that are first kept and at the end
    // cleared.
    ASSERT_EQ (container->getProcessorOrder().size(), 3);

    // The braces make an invalid ValueTree, which differs from a valid tree without properties:
    // that one resets the settings, as the next step shows.
    container->readFromValueTree ({});
    EXPECT_EQ (container->getName(), "Stored") << "an invalid tree changes nothing";
    EXPECT_FLOAT_EQ (container->getSettings().manualDelayMs, 7.5f);

    juce::ValueTree withoutOrder ("ChainSettings");
    // The text is not a hex number. The expected colour comes from Colour::fromString itself, so
    // the check follows JUCE's own parsing of such text.
    withoutOrder.setProperty ("ChainColour", "not a colour", nullptr);
    container->readFromValueTree (withoutOrder);
    EXPECT_EQ (container->getProcessorOrder().size(), 3);
    EXPECT_FLOAT_EQ (container->getSettings().manualDelayMs, 0.0f) << "the properties are read again";
    EXPECT_EQ (container->getSettings().chainColour, juce::Colour::fromString ("not a colour"));

    juce::ValueTree emptyOrder ("ChainSettings");
    // A ProcessorOrder child without entries is a stored, empty order and clears the three
    // entries, whereas a missing child keeps them.
    emptyOrder.appendChild (juce::ValueTree ("ProcessorOrder"), nullptr);
    container->readFromValueTree (emptyOrder);
    EXPECT_TRUE (container->getProcessorOrder().isEmpty());
}

TEST (ChainSettingsContainer, ApplyingAStoredChainLeavesDelayModeAndGroupAlone)
{
    auto stored = captureABC();

    LetteredChain target ("");
    // Read before the first applyTo, so that the check below can tell that the chain kept its own
    // id.
    const auto oldId = target.chain().getProcessorId();
    // The stored mode is manualDelay, so the target has to start from another mode for the later
    // check to mean anything.
    ASSERT_EQ (target.chain().getDelayMode(), ProcessorChain::noDelay);

    stored->applyTo (&target.chain(), false);
    EXPECT_EQ (target.chain().getColour(), juce::Colours::red);
    EXPECT_EQ (busArrangementsOf (target.chain().getBusesLayout()), busArrangementsOf (stored->getSettings().busesLayout));
    EXPECT_FLOAT_EQ (target.chain().getManualDelayMs(), 7.5f);
    // The stored muteAffectsInput of true shows up as the chain flag.
    EXPECT_TRUE (target.chain().getChainFlag());
    EXPECT_FLOAT_EQ (target.chain().getOutputGain(), 0.5f);
    EXPECT_EQ (target.chain().getDelayMode(), ProcessorChain::noDelay);
    EXPECT_EQ (target.chain().getAdcGroup(), 0);
    EXPECT_EQ (target.chain().getProcessorId(), oldId) << "no identity asked for";
    EXPECT_NE (target.chain().getStoredName(), "Stored");

    // The same target again, now with the identity: it takes over the stored id and name as well.
    stored->applyTo (&target.chain(), true);
    EXPECT_EQ (target.chain().getProcessorId(), stored->getProcessorId());
    EXPECT_EQ (target.chain().getStoredName(), "Stored");

    // Another processor gets the processor part only.
    TestProcessor other;
    // The stored settings have muteAffectsInput set, but a processor that is not a chain gets the
    // gain and keeps its flag off.
    stored->applyTo (&other, false);
    EXPECT_FLOAT_EQ (other.getOutputGain(), 0.5f);
    EXPECT_FALSE (other.getChainFlag());
}

TEST (ChainSettingsContainer, GlobalSnapshotRecallThroughTheFilter)
{
    struct Case
    {
        // The filter keys held back in this row. The flags after it say which parts still reach
        // the live chain.
        juce::StringArray heldBack;
        bool settingsApplied, nameApplied, orderApplied, gainApplied;
    };

    // Nothing held back, then each key alone, then all four, which shows that no key affects
    // another key's part.
    const Case cases[] {
        { {},                                        true,  true,  true,  true  },
        { { "chainSettings" },                       false, true,  true,  true  },
        { { "chainName" },                           true,  false, true,  true  },
        { { "chainOrder" },                          true,  true,  false, true  },
        { { "pluginGain" },                          true,  true,  true,  false },
        { { "chainSettings", "chainName", "chainOrder", "pluginGain" }, false, false, false, false },
    };

    auto stored = captureABC();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heldBack.joinIntoString (","));
        // The live chain lacks B and has the other two reversed, so the recall has to reorder
        // around a plug-in that is stored but not there.
        LetteredChain target ("CA");
        target.chain().setName ("Live", false);

        // A new filter for each row, so keys held back in one row do not carry over to the next.
        GlobalSnapshotFilter filter;
        stored->applyFromGlobalSnapshot (&target.chain(), holdBack (filter, c.heldBack));

        // Comparing the two bools checks both directions in one line: 7.5 must arrive when the
        // settings apply and must not when they are held back.
        EXPECT_EQ (target.chain().getManualDelayMs() == 7.5f, c.settingsApplied);
        EXPECT_EQ (target.chain().getAdcGroup() == 3, c.settingsApplied);
        // Here the delay mode and the group do follow the stored chain, unlike with applyTo.
        EXPECT_EQ (target.chain().getDelayMode() == ProcessorChain::manualDelay, c.settingsApplied);
        EXPECT_EQ (target.chain().getChainFlag(), c.settingsApplied);
        EXPECT_EQ (target.chain().getStoredName() == "Stored", c.nameApplied);
        EXPECT_EQ (target.order(), c.orderApplied ? "AC" : "CA") << "A, B, C onto C, A: A first, C second";
        EXPECT_EQ (target.chain().getOutputGain() == 0.5f, c.gainApplied);
        EXPECT_NE (target.chain().getColour(), juce::Colours::red) << "colour is never recalled";
        EXPECT_EQ (busArrangementsOf (target.chain().getBusesLayout()), "in:L R | out:L R") << "nor the layout";
    }
}

TEST (ChainSettingsContainer, PlugInsWithoutStoredDataAreSwitchedOffOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        bool bypassWhenNoData;
        bool storedOrder;
        bool heldBackOrder;
        const char* expectedOrder;
        const char* switchedOff;   // in chain order
    };

    // The live chain is D, C, A. D has id 4 and no entry in the stored A, B, C, so it is the
    // plug-in without data. A stored order also puts A ahead of C.
    const Case cases[] {
        { "setting off: the new plug-in is left as it is",       false, true,  false, "ADC", "" },
        { "setting on: the new plug-in D is switched off",      true,  true,  false, "ADC", "D" },
        { "also when the order itself is held back",            true,  true,  true,  "DCA", "D" },
        { "a tree without an order: every plug-in, none moved", true,  false, false, "DCA", "DCA" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the recall and in every row, so no row depends on the value an earlier one
        // left behind.
        TestAppContext::settings().setValue ("gsDoBypassWhenNoData", c.bypassWhenNoData);

        ChainSettingsContainer stored;

        if (c.storedOrder)
        {
            // The temporary chain lives until the end of this statement, which is long enough for
            // the capture.
            stored.captureFrom (&LetteredChain ("ABC").chain());
        }
        else
        {
            // Without a ProcessorOrder child the new container's order stays empty, so each of the
            // three live plug-ins counts as having no stored data.
            juce::ValueTree tree ("ChainSettings");
            tree.setProperty ("ChainInputCount", 2, nullptr);
            stored.readFromValueTree (tree);
        }

        LetteredChain target ("DCA");

        GlobalSnapshotFilter filter;
        stored.applyFromGlobalSnapshot (&target.chain(), holdBack (filter, c.heldBackOrder ? juce::StringArray { "chainOrder" }
                                                                                            : juce::StringArray {}),
                                        &velunor::test::TestAppContext::settings());
        EXPECT_EQ (target.order(), c.expectedOrder);

        juce::String off;
        // Walks the chain as it stands after the recall, so the letters in off come in chain
        // order.
        for (auto& container : target.chain().getPlugins())
        {
            const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + container->getProcessorId() - 1));
            // Bypass and processing must change together: a plug-in that is switched off has its
            // processing disabled too, and one that is left on keeps it.
            EXPECT_EQ (container->isBypassed(), ! container->isProcessingEnabled()) << letter;
            if (container->isBypassed())
                off << letter;
        }

        EXPECT_EQ (off, c.switchedOff);
    }
}
