#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "ui/routing/GraphView.h"

#include <memory>

class DataModule;
class PluginWindowManager;

/** The wire view (view mode 4): a strip with the zoom buttons (they run the program's "Zoom In
    Wire View" and "Zoom Out Wire View" commands) above a scrolling area whose container holds
    the node graph at its zoomed size. Message thread only. */
class WireView final : public juce::Component
{
public:
    WireView (DataModule& dataModule, PluginWindowManager& windowManager, juce::ApplicationCommandManager& commandManager,
              juce::PropertiesFile& settings);
    ~WireView() override;

    /** Scale the graph by 1.1 and by 0.9. */
    void zoomIn();
    void zoomOut();

    /** The graph's scale. */
    float getZoom() const   { return graph->getZoom(); }

    GraphView& getGraphView() noexcept             { return *graph; }
    juce::Component& getContainer() noexcept       { return *container; }
    juce::Viewport& getViewport() noexcept         { return viewport; }
    IconButton& getZoomInButton() noexcept         { return *zoomInButton; }
    IconButton& getZoomOutButton() noexcept        { return *zoomOutButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void createGraph();

    std::unique_ptr<juce::Component> container;
    juce::Viewport viewport;
    DataModule& dataModule;
    PluginWindowManager& windowManager;
    juce::PropertiesFile& settings;
    std::unique_ptr<GraphView> graph;
    std::unique_ptr<IconButton> zoomInButton, zoomOutButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WireView)
};
