#include "ui/routing/WireView.h"

namespace
{
    constexpr int wireGraphWidth = 3000;
    constexpr int wireGraphHeight = 2000;
}

WireView::WireView (DataModule* dataModule)
    : graph (dataModule)
{
    setComponentID ("wire-view");
    graph.setSize (wireGraphWidth, wireGraphHeight);
    viewport.setViewedComponent (&graph, false);
    addAndMakeVisible (viewport);
}

WireView::~WireView() = default;

void WireView::zoomIn()
{
    zoom *= 1.1f;
    applyZoom();
}

void WireView::zoomOut()
{
    zoom *= 0.9f;
    applyZoom();
}

void WireView::applyZoom()
{
    graph.setTransform (juce::AffineTransform::scale (zoom));
}

void WireView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

void WireView::resized()
{
    viewport.setBounds (getLocalBounds());
}
