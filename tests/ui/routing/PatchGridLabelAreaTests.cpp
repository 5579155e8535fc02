// The label strips of the patch grid and their nodes on a model without a device: the channel
// names, hidden groups and the cells they give up, nodes without channels, and a node whose
// processor went before its removal.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "engine/RoutingTestHelpers.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/TestAppContext.h"
#include "ui/routing/PatchGirdHWProcessorNode.h"
#include "ui/routing/PatchGirdProcessorNode.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/PatchGridXpointArea.h"

using namespace velunor::test;

namespace
{
    /** A processor with the buses a channel-name case asks for. */
    class PatchGridNamedBusesProcessor final : public StubProcessor<juce::AudioProcessor>
    {
    public:
        using juce::AudioProcessor::BusesProperties;

        // The buses go straight to the base constructor, so their names and channel sets are fixed
        // before any naming code reads them.
        PatchGridNamedBusesProcessor (const juce::String& processorName, const BusesProperties& buses)
            : StubProcessor<juce::AudioProcessor> (buses), name (processorName)
        {
        }

        const juce::String getName() const override { return name; }
        void prepareToPlay (double, int) override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    private:
        juce::String name;
    };

    // A model built on the test context, with shortcuts to the two parts that the strips follow:
    // the chains and the router.
    struct PatchGridStripFixture
    {
        // Two inputs and two outputs give each hardware node two cells. The cell indices and
        // heights expected in the tests below count on this.
        PatchGridStripFixture()   { router().setHardwareChannelCounts (2, 2); }

        ChainManager& chains() const            { return *model->getProcessorManager()->getChainManager(); }
        AudioEngine::Router& router() const     { return model->getAudioCore()->getRouter(); }

        // The initialiser runs before the constructor body, so the model is ready when the body
        // asks for the router.
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
    };

    /** Node ids of the visible nodes of a strip, in display order. */
    juce::Array<int> patchGridVisibleIds (const PatchGridLabelArea& strip)
    {
        // Hidden nodes stay in the strip and still count in getNumNodes(), so visibility has to be
        // asked node by node.
        juce::Array<int> ids;

        for (int i = 0; i < strip.getNumNodes(); ++i)
            if (strip.getNode (i)->isVisible())
                ids.add (strip.getNode (i)->getNodeId());

        return ids;
    }
}

//==============================================================================
TEST (PatchGridNode, ChannelNamesFollowTheProcessorItsBusesAndTheHardwareLabels)
{
    using Buses = PatchGridNamedBusesProcessor::BusesProperties;
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case { const char* processor; Buses buses; int bus, channel; const char* expected; };
    // A name is built from the processor name, then the bus name for a bus after the first, then a
    // channel suffix. Stereo gives L or R, mono gives none, and wider sets give a two-digit number
    // counted from 1, so channel 9 of 12 reads "10". A stereo name that already ends in a capital
    // L or R gets no suffix, even for the other side: channel 1 of "Bus L" stays "Bus L".
    const Case cases[] = {
        { "Vocals", Buses().withOutput ("Out", stereo),                                            0, 0, "Vocals L" },
        { "Vocals", Buses().withOutput ("Out", stereo),                                            0, 1, "Vocals R" },
        { "Bus L",  Buses().withOutput ("Out", stereo),                                            0, 0, "Bus L" },
        { "Bus L",  Buses().withOutput ("Out", stereo),                                            0, 1, "Bus L" },
        { "Delay",  Buses().withOutput ("Out", juce::AudioChannelSet::discreteChannels (6)),       0, 0, "Delay 01" },
        { "Delay",  Buses().withOutput ("Out", juce::AudioChannelSet::discreteChannels (6)),       0, 5, "Delay 06" },
        { "Delay",  Buses().withOutput ("Out", juce::AudioChannelSet::discreteChannels (12)),      0, 9, "Delay 10" },
        { "Delay",  Buses().withOutput ("Out", juce::AudioChannelSet::discreteChannels (6))
                           .withOutput ("Side Chain", stereo),                                     1, 0, "Delay Side Chain L" },
        { "Delay",  Buses().withOutput ("Out", juce::AudioChannelSet::discreteChannels (6))
                           .withOutput ("Side Chain", stereo),                                     1, 1, "Delay Side Chain R" },
        { "Mono",   Buses().withOutput ("Out", juce::AudioChannelSet::mono()),                     0, 0, "Mono" },
        { "Reverb", Buses().withOutput ("Out", stereo).withOutput ("Aux", juce::AudioChannelSet::mono()), 1, 0, "Reverb Aux" },
        { "Reverb", Buses().withOutput ("Out", stereo),                                            3, 0, "Reverb" },   // no such bus
        { "BAR",    Buses().withOutput ("Out", stereo),                                            0, 1, "BAR" },      // ends in R already
        { "BAl",    Buses().withOutput ("Out", stereo),                                            0, 0, "BAl L" },    // case-sensitive
    };

    for (const auto& c : cases)
    {
        PatchGridNamedBusesProcessor processor (c.processor, c.buses);
        // The channel comes before the bus here, the reverse of the order in the case table.
        EXPECT_EQ (PatchGirdProcessorNode::makeChannelName (processor, c.channel, c.bus, false), c.expected)
            << c.processor << " bus " << c.bus << " channel " << c.channel;
    }

    // On a real chain, through its node on either strip.
    PatchGridStripFixture f;
    auto vocals = makeStereoChain (f.chains(), "Vocals");
    // The second argument picks the side: 1 for a node in the rows, which are sources, and 0 for
    // one in the columns, which are destinations.
    PatchGirdProcessorNode rows (vocals->getProcessorId(), 1, f.model->getAudioCore());
    PatchGirdProcessorNode columns (vocals->getProcessorId(), 0, f.model->getAudioCore());
    EXPECT_EQ (rows.getChannelName (1, 0, false), "Vocals R");
    EXPECT_EQ (columns.getChannelName (0, 0, true), "Vocals L");
    // The extent is one cell for each channel, so a stereo chain spans two cells.
    EXPECT_EQ (rows.getExtent(), 2 * PatchGridNode::cellSize);

    // The hardware rows carry the labels of the device's channels.
    PatchGirdHWProcessorNode inputs (AudioEngine::Router::hardwareInputNodeId, 1, f.model->getAudioCore());
    PatchGirdHWProcessorNode outputs (AudioEngine::Router::hardwareOutputNodeId, 0, f.model->getAudioCore());
    EXPECT_EQ (inputs.getNumChannels(), 2);
    // The expected text is read from the router and not written out, so the test holds whatever
    // labels the router gives its channels.
    EXPECT_EQ (inputs.getChannelName (1, 0, false), f.router().getHardwareInputLabel (1));
    EXPECT_EQ (outputs.getChannelName (0, 0, true), f.router().getHardwareOutputLabel (0));
    EXPECT_EQ (inputs.getColour(), juce::Colour (0xff25a7fc));
    EXPECT_EQ (outputs.getColour(), juce::Colour (0xfffca525));
}

TEST (PatchGridLabelArea, HiddenNodesTakeNoSpaceAndNodesWithoutChannelsTakeOneCell)
{
    PatchGridStripFixture f;
    auto drums = makeStereoChain (f.chains(), "Drums");
    auto keys = makeStereoChain (f.chains(), "Keys");
    auto sink = addProcessor (f.router(), 300, "Sink", 2, 0);   // no outputs: one empty row

    PatchGridLabelArea strip (1, f.model.get());
    // The height of 10 is only a start value, as the strip sets its own height from the cells of
    // its visible nodes.
    strip.setSize (150, 10);
    strip.addHardwareNode();
    strip.addProcessorNode (drums.get());
    strip.addProcessorNode (keys.get());
    // The sink is added last but is shown right after the hardware, because it belongs to no chain
    // and counts as a fixed node.
    strip.addProcessorNode (sink.get());

    // Fixed nodes come first (in the order they came), then the chains in chain order.
    EXPECT_EQ (patchGridVisibleIds (strip), juce::Array<int> ({ 1, 300, drums->getProcessorId(), keys->getProcessorId() }));
    // Hardware takes cells 0 and 1, the sink 2, Drums 3 and 4, and Keys 5 and 6, so 2 + 1 + 2 + 2
    // = 7.
    EXPECT_EQ (strip.getHeight(), 7 * PatchGridNode::cellSize);

    // Starts at -1 so that the 0 expected below must have been written by the lookup.
    int channel = -1;
    EXPECT_EQ (strip.getNodeForIndex (2, channel), 300);
    EXPECT_EQ (channel, 0);
    // The two lookups are not exact inverses: cell 2 leads to node 300, but a node without outputs
    // has no channel that could lead back to the cell.
    EXPECT_EQ (strip.findIndexForChannel (300, 0), -1) << "the empty cell is no channel";
    // Index 7 is one past the last cell, and the node id 0 stands for no node.
    EXPECT_EQ (strip.getNodeForIndex (7, channel), 0);
    EXPECT_EQ (strip.findIndexForChannel (keys->getProcessorId(), 1), 6);

    // Hiding the hardware moves every later cell up by its two.
    strip.setHardwareVisible (false);
    EXPECT_EQ (strip.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 0), -1);
    // The sink now holds cell 0, Drums 1 and 2, and Keys 3 and 4.
    EXPECT_EQ (strip.findIndexForChannel (drums->getProcessorId(), 0), 1);
    EXPECT_EQ (strip.findIndexForChannel (keys->getProcessorId(), 1), 4);
    EXPECT_EQ (strip.getNodeForIndex (4, channel), keys->getProcessorId());
    EXPECT_EQ (channel, 1);
    EXPECT_EQ (strip.getHeight(), 5 * PatchGridNode::cellSize);

    // With both groups hidden only the sink is left, since it is neither hardware nor a chain.
    strip.setChainsVisible (false);
    EXPECT_EQ (patchGridVisibleIds (strip), juce::Array<int> ({ 300 }));
    EXPECT_EQ (strip.getNodeForIndex (0, channel), 300);

    // The highlight marks only the node under the cell, at the cell's offset inside it.
    strip.setHardwareVisible (true);
    strip.setChainsVisible (true);
    auto* keysNode = strip.findNode (keys->getProcessorId());
    // The highlight takes a cell index of the whole strip. Keys starts at cell 5 again, so index 6
    // is its second cell and the offset is (6 - 5) * cellSize.
    keysNode->setHighlight (6);
    EXPECT_EQ (keysNode->getHighlightOffset(), PatchGridNode::cellSize);
    // Index 7 lies past the end of the node and index 4 is the last cell of Drums. Both must clear
    // the earlier highlight, which reads as -1.
    keysNode->setHighlight (7);
    EXPECT_EQ (keysNode->getHighlightOffset(), -1);
    keysNode->setHighlight (4);
    EXPECT_EQ (keysNode->getHighlightOffset(), -1);

    strip.removeProcessorNode (keys.get());
    // Looked up afresh by id, because keysNode must not be relied on once its node has been
    // removed.
    EXPECT_EQ (strip.findNode (keys->getProcessorId()), nullptr);
    EXPECT_EQ (strip.getHeight(), 5 * PatchGridNode::cellSize);
    // A null processor has to be accepted. No expectation follows, so the check is that the call
    // returns.
    strip.removeProcessorNode (nullptr);
}

TEST (PatchGridLabelArea, AProcessorDeletedBeforeItsRemovalKeepsOneEmptyCell)
{
    PatchGridStripFixture f;
    // Two inputs and four outputs: the counts differ so that the height shows which side a source
    // strip reads.
    auto gone = addProcessor (f.router(), 301, "Gone", 2, 4);
    // With red set here, the transparent colour expected later cannot be the processor's own.
    gone->setColour (juce::Colours::red);

    PatchGridLabelArea strip (1, f.model.get());
    strip.setSize (150, 10);
    strip.addHardwareNode();
    strip.addProcessorNode (gone.get());
    // This pointer is used until the end of the test, so the strip must keep the node after its
    // processor has gone.
    auto* node = strip.findNode (301);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getHeight(), 4 * PatchGridNode::cellSize);
    EXPECT_EQ (node->getChannelName (0, 0, false), "Gone 01");

    // The router and the local pointer both hold the processor, so both have to let go before the
    // node can find it missing.
    f.router().removeNode (301);
    gone.reset();
    // Stops the test if something still keeps the processor alive, as the checks below would then
    // say nothing about a missing one.
    ASSERT_EQ (node->getProcessor(), nullptr);
    EXPECT_EQ (node->getNumChannels(), 0);
    EXPECT_EQ (node->getChannelName (0, 0, false), "");
    EXPECT_EQ (node->getColour(), juce::Colour (0x00000000));

    // The strip was never told of the removal, so the node stays and shrinks from four cells to
    // one at this layout. With the two hardware cells that makes three.
    strip.sortAndLayout();
    EXPECT_EQ (node->getHeight(), PatchGridNode::cellSize);
    EXPECT_EQ (strip.getHeight(), 3 * PatchGridNode::cellSize);

    // It still paints (an empty cell) without its processor.
    node->refreshLayout();
    EXPECT_TRUE (node->getLayoutCopy().outputBuses.isEmpty());
    // The image is cleared at the start and its pixels are not checked; painting only has to
    // finish without a processor to ask.
    juce::Image image (juce::Image::ARGB, 150, 25, true);
    juce::Graphics g (image);
    node->paintEntireComponent (g, false);
}

TEST (PatchGridView, HiddenGroupsStayHiddenForNewChainsAndTheirConnectionsStayInTheRouter)
{
    PatchGridStripFixture f;
    // Set before the grid is built, because the grid must start with its chain rows hidden without
    // any call to its setters.
    TestAppContext::settings().setValue (SettingsKeys::patchGridShowChainOut.toString(), false);
    auto drums = makeStereoChain (f.chains(), "Drums");
    PatchGridView grid (f.model.get());
    grid.setSize (800, 600);
    auto& sources = grid.getSourceStrip();
    auto& destinations = grid.getDestinationStrip();

    // A chain added while the chain rows are hidden comes hidden; its columns show.
    auto keys = makeStereoChain (f.chains(), "Keys");
    // A hidden node is still present in the strip, so a null result here would mean that the chain
    // was never added.
    ASSERT_NE (sources.findNode (keys->getProcessorId()), nullptr);
    EXPECT_FALSE (sources.findNode (keys->getProcessorId())->isVisible());
    EXPECT_TRUE (destinations.findNode (keys->getProcessorId())->isVisible());

    // Connections of hidden nodes are not drawn and stay in the router.
    ASSERT_TRUE (f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, keys->getProcessorId(), 0, 0, true));
    ASSERT_TRUE (f.router().addConnection (keys->getProcessorId(), AudioEngine::Router::hardwareOutputNodeId, 1, 1, true));
    // Hides the source end of the first connection. The second already has its source hidden with
    // the chain rows, so neither has a row left to be drawn in.
    grid.setShowHardwareInputs (false);
    EXPECT_EQ (sources.findIndexForChannel (AudioEngine::Router::hardwareInputNodeId, 0), -1);
    EXPECT_EQ (sources.findIndexForChannel (keys->getProcessorId(), 1), -1);
    EXPECT_TRUE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, keys->getProcessorId(), 0));
    EXPECT_TRUE (f.router().isConnected (keys->getProcessorId(), 1, AudioEngine::Router::hardwareOutputNodeId, 1));

    grid.setShowChainOutputs (true);
    EXPECT_TRUE (sources.findNode (keys->getProcessorId())->isVisible());
    // Each default is the opposite of the expected value, so a setting that was never stored fails
    // the check.
    EXPECT_TRUE (TestAppContext::settings().getBoolValue (SettingsKeys::patchGridShowChainOut, false));
    EXPECT_FALSE (TestAppContext::settings().getBoolValue (SettingsKeys::patchGridShowHWI, true));
    // Compares the two rows with each other, which holds wherever the chain lands in the strip.
    EXPECT_EQ (sources.findIndexForChannel (keys->getProcessorId(), 1), sources.findIndexForChannel (keys->getProcessorId(), 0) + 1);

    // A removed chain leaves both strips.
    f.chains().removeChain (drums.get(), false);
    EXPECT_EQ (sources.findNode (drums->getProcessorId()), nullptr);
    EXPECT_EQ (destinations.findNode (drums->getProcessorId()), nullptr);
}
