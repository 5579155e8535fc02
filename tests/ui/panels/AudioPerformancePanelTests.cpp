// The audio-performance panel against a model interface whose load is set by the test.
#include <gtest/gtest.h>

#include "model/DataModule.h"
#include "project/ApiController.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/AudioPerformancePanel.h"

namespace
{
    /** A model interface that reports the load the test sets. */
    struct SetLoadApiController final : ApiController
    {
        explicit SetLoadApiController (DataModule::Ptr m) : ApiController (std::move (m)) {}
        double getProcessingLoad() const override    { return load; }
        double load = 0.0;
    };
}

TEST (PerformanceGraph, TakesOneSamplePerTickIntoARingOf500AndResetEmptiesIt)
{
    SetLoadApiController api (new DataModule (velunor::test::TestAppContext::make()));
    PerformanceGraph graph (&api);
    ASSERT_EQ (graph.getHistory().size(), 500);

    for (int i = 0; i < 501; ++i)
    {
        api.load = i / 1000.0;
        graph.timerCallback();
    }

    EXPECT_EQ (graph.getWriteIndex(), 1) << "the ring wraps after slot 499";
    EXPECT_DOUBLE_EQ (graph.getHistory()[0], 0.5) << "the 501st sample overwrote the first";
    EXPECT_DOUBLE_EQ (graph.getHistory()[499], 0.499);

    graph.reset();
    EXPECT_EQ (graph.getHistory().size(), 500);
    for (auto sample : graph.getHistory())
        ASSERT_EQ (sample, 0.0);

    PerformanceGraph orphan;
    orphan.timerCallback();
    EXPECT_EQ (orphan.getWriteIndex(), 0) << "no model interface, no sample";
}

TEST (GuiAudioPerformancePanel, TheNewestLoadIsAtTheRightEdgeAndTheDropoutLineFollowsAfterItsClock)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    SetLoadApiController api (new DataModule (velunor::test::TestAppContext::make()));
    AudioPerformancePanel panel (nullptr, &api);
    panel.setSize (300, 160);

    auto& overview = panel.getOverview();
    const auto built = juce::Time::getMillisecondCounter();
    EXPECT_EQ (overview.getDropoutLabel().getText(), "Dropouts detected: 0");
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return overview.getDropoutLabel().getText() == "Device dropouts reported: 0"; }, 6000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - built, 2900u) << "the dropout line waits for its 3 s clock";

    // Quiet for most of the history, then a full load for the newest 100 seconds.
    for (int i = 0; i < 500; ++i)
    {
        api.load = i < 400 ? 0.1 : 1.0;
        overview.getGraph().timerCallback();
    }

    auto& graph = overview.getGraph();
    ASSERT_GT (graph.getWidth(), 100);
    const auto picture = graph.createComponentSnapshot (graph.getLocalBounds(), true, 1.0f);
    const juce::Colour fill (0xffa3e963);
    EXPECT_EQ (picture.getPixelAt (graph.getWidth() - 5, 3), fill) << "full load reaches the top at the right";
    EXPECT_NE (picture.getPixelAt (graph.getWidth() / 2, 3), fill) << "low load further left";
    EXPECT_EQ (picture.getPixelAt (graph.getWidth() / 2, graph.getHeight() - 4), fill);

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiAudioPerformancePanel").existsAsFile());

    api.load = 0.0;
    overview.getResetButton().triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    for (auto sample : graph.getHistory())
        ASSERT_EQ (sample, 0.0);
}
