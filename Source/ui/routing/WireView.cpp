/*
 * Places the node graph in a scrolling viewport under a strip with two zoom buttons. The viewport
 * shows a container that holds the graph, so the container must exist before createGraph runs. The
 * buttons trigger application commands instead of calling zoomIn and zoomOut themselves.
 */
#include "ui/routing/WireView.h"

#include "app/CommandTable.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "app/widgets/IconButton.h"

WireView::WireView (DataModule& root, PluginWindowManager& windows, juce::ApplicationCommandManager& commandManager,
                    juce::PropertiesFile& settingsStore)
    : dataModule (root), windowManager (windows), settings (settingsStore)
{
    setComponentID ("wire-view");
    // An opaque component must cover its whole area, which the fill in paint does.
    setOpaque (true);
    addAndMakeVisible (viewport);

    container = std::make_unique<juce::Component> ("Container");
    createGraph();

    const auto makeZoomButton = [this, &commandManager] (const juce::String& name, const juce::String& tooltip, const char* image, juce::CommandID command)
    {
        auto button = std::make_unique<IconButton> (name, tooltip);
        button->setComponentID (name);
        addAndMakeVisible (*button);

        if (auto drawable = createEmbeddedDrawable (image))
            button->setImages (drawable.get(), nullptr, nullptr);

        button->setSize (24, 24);

        // The last argument lets the button build its tooltip from the command's description and
        // shortcut.
        button->setCommandToTrigger (&commandManager, command, true);

        return button;
    };

    zoomInButton = makeZoomButton ("Zoom In Button", juce::translate ("Zoom In"), "ZoomPlus_svg", CommandIDs::zoomInWireView);
    zoomOutButton = makeZoomButton ("Zoom Out Button", {}, "ZoomMinus_svg", CommandIDs::zoomOutWireView);
}

WireView::~WireView()
{
    zoomOutButton.reset();
    zoomInButton.reset();
    graph.reset();
    // The viewport does not own the container, so it lets go of it before the container is
    // deleted.
    viewport.setViewedComponent (nullptr, false);
    container.reset();
}

void WireView::createGraph()
{
    graph = std::make_unique<GraphView> (dataModule, windowManager, settings);
    container->addAndMakeVisible (*graph);
    // These bounds include the graph's transform, so the container gets the graph's size as
    // zoomed, not its unscaled size.
    const auto scaled = graph->getBoundsInParent();
    container->setSize (scaled.getWidth(), scaled.getHeight());
    viewport.setViewedComponent (container.get(), false);
}

void WireView::zoomIn()    { graph->zoomIn(); }
void WireView::zoomOut()   { graph->zoomOut(); }

void WireView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}

void WireView::resized()
{
    // With a width of 800 the buttons start at 752 and 776; the viewport begins below them at 24.
    zoomInButton->setBounds (getWidth() - 48, 0, 24, 24);
    zoomOutButton->setBounds (getWidth() - 24, 0, 24, 24);
    viewport.setBounds (0, 24, getWidth(), getHeight() - 24);
}
