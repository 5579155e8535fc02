#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/routing/GraphView.h"

class DataModule;

/** The wire view (view mode 4): the node graph in a scrolling area, scaled by the zoom. Message
    thread only. */
class WireView final : public juce::Component
{
public:
    explicit WireView (DataModule* dataModule);
    ~WireView() override;

    /** Scale the graph by 1.1 and by 0.9. */
    void zoomIn();
    void zoomOut();
    float getZoom() const noexcept   { return zoom; }

    GraphView& getGraphView() noexcept   { return graph; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void applyZoom();

    GraphView graph;
    juce::Viewport viewport;
    float zoom = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WireView)
};
