// The audio-performance panel against a load monitor whose figures are set by the test.
#include <gtest/gtest.h>

#include "engine/ProcessingTimeTracker.h"
#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/AudioPerformancePanel.h"

namespace
{
    /** A load monitor on figures the test sets; setLoad samples them as the monitor's clock does. */
    struct PerformanceSetLoad final
    {
        // Reports an open device at 48000 Hz with 512-sample blocks and no dropouts. Only the load
        // varies, so what the graph shows depends on that one figure.
        struct Source final : ProcessingTimeTracker::LoadSource
        {
            double getCpuLoad() override           { return load; }
            int getTotalXRunCount() override       { return 0; }
            int getOverloadCount() override        { return 0; }
            void resetLoadMeasurer() override      {}
            bool isDeviceOpen() override           { return true; }
            double getDeviceSampleRate() override  { return 48000.0; }
            int getDeviceBufferSize() override     { return 512; }

            double load = 0.0;
        };

        // Stores the figure and then runs the tracker's timer callback by hand, so the sample is
        // taken at once and not when a clock fires.
        void setLoad (double newLoad)
        {
            source->load = newLoad;
            tracker.timerCallback();
        }

        // The tracker owns the source through the unique_ptr, and this pointer only lets the test
        // change the load. It must stay declared before the tracker, whose initialiser reads it.
        Source* source = new Source();
        ProcessingTimeTracker tracker { nullptr, std::unique_ptr<ProcessingTimeTracker::LoadSource> (source), false };
    };
}

TEST (PerformanceGraph, TakesOneSamplePerTickIntoARingOf500AndResetEmptiesIt)
{
    PerformanceSetLoad load;
    PerformanceGraph graph (load.tracker);
    ASSERT_EQ (graph.getHistory().size(), 500);

    for (int i = 0; i < 501; ++i)
    {
        // The load goes to the tracker before the graph ticks, because the graph reads its figure
        // from there. Tick 500 stores 500 / 1000 = 0.5 in slot 500 - 500 = 0, and the write index
        // moves on to 1.
        load.setLoad (i / 1000.0);
        graph.timerCallback();
    }

    EXPECT_EQ (graph.getWriteIndex(), 1) << "the ring wraps after slot 499";
    EXPECT_DOUBLE_EQ (graph.getHistory()[0], 0.5) << "the 501st sample overwrote the first";
    EXPECT_DOUBLE_EQ (graph.getHistory()[499], 0.499);

    graph.reset();
    EXPECT_EQ (graph.getHistory().size(), 500);
    for (auto sample : graph.getHistory())
        ASSERT_EQ (sample, 0.0);
}

TEST (GuiAudioPerformancePanel, TheNewestLoadIsAtTheRightEdgeAndTheDropoutLineFollowsAfterItsClock)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    PerformanceSetLoad load;
    juce::ApplicationCommandManager commands;
    AudioPerformancePanel panel (nullptr, load.tracker, commands);
    panel.setSize (300, 160);

    auto& overview = panel.getOverview();
    // Read just after the panel is built, so its clock has already run for a moment. The 2900 ms
    // limit below leaves 100 ms for that.
    const auto built = juce::Time::getMillisecondCounter();
    EXPECT_EQ (overview.getDropoutLabel().getText(), "Dropouts detected: 0");
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return overview.getDropoutLabel().getText() == "Device dropouts reported: 0"; }, 6000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - built, 2900u) << "the dropout line waits for its 3 s clock";

    // Quiet for most of the history, then a full load for the newest 100 seconds.
    for (int i = 0; i < 500; ++i)
    {
        // 400 samples at 0.1 are followed by 100 at 1.0, which fills the ring exactly once. The
        // newest fifth is at full load, and the middle of the graph still shows 0.1.
        load.setLoad (i < 400 ? 0.1 : 1.0);
        overview.getGraph().timerCallback();
    }

    auto& graph = overview.getGraph();
    ASSERT_GT (graph.getWidth(), 100);
    // At a scale of 1 the picture's pixels match the component's coordinates, so the points probed
    // below can be worked out from the graph's width and height.
    const auto picture = graph.createComponentSnapshot (graph.getLocalBounds(), true, 1.0f);
    const juce::Colour fill (0xffa3e963);
    EXPECT_EQ (picture.getPixelAt (graph.getWidth() - 5, 3), fill) << "full load reaches the top at the right";
    EXPECT_NE (picture.getPixelAt (graph.getWidth() / 2, 3), fill) << "low load further left";
    EXPECT_EQ (picture.getPixelAt (graph.getWidth() / 2, graph.getHeight() - 4), fill);

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiAudioPerformancePanel").existsAsFile());

    // With the load at zero, a tick that arrives while the messages are pumped can only write
    // another zero, so it cannot spoil the check after the reset.
    load.setLoad (0.0);
    overview.getResetButton().triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    for (auto sample : graph.getHistory())
        ASSERT_EQ (sample, 0.0);
}
