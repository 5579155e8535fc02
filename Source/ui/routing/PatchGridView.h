#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"

#include <optional>
#include <vector>

class DataModule;
namespace AudioEngine { class Router; }

/** The patch grid (view mode 3): the audio outputs of every router node as rows (the source
    labels on the left), the audio inputs of every node as columns (the destination labels on
    top), and a crosspoint where they meet, filled when connected. Clicking a crosspoint connects
    or disconnects the two channels.

    The label areas hold the nodes as they were when they were last built (rebuildLabels);
    updateChannelNames re-reads the channels of those nodes.

    Message thread only.
*/
class PatchGridView final : public juce::Component,
                            private juce::ChangeListener
{
public:
    explicit PatchGridView (DataModule* dataModule);
    ~PatchGridView() override;

    /** One channel of a label area. */
    struct Pin
    {
        int nodeId = 0;
        int channel = 0;
        juce::String name;
    };

    /** Re-reads the channels of the nodes of both label areas and lays them out again. */
    void updateChannelNames();

    /** Rebuilds both label areas from the router's current nodes. */
    void rebuildLabels();

    const std::vector<Pin>& getSourcePins() const noexcept        { return sources; }
    const std::vector<Pin>& getDestinationPins() const noexcept   { return destinations; }

    /** The crosspoint under a position, as (source index, destination index); -1 outside. */
    juce::Point<int> getCrosspointAt (juce::Point<int> position) const;

    /** The centre of a crosspoint. */
    juce::Point<int> getCrosspointCentre (int sourceIndex, int destinationIndex) const;

    /** Connects the two pins when they are not connected, else disconnects them. */
    void toggleCrosspoint (int sourceIndex, int destinationIndex);

    static constexpr int cellSize = 20;
    static constexpr int labelWidth = 160;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    AudioEngine::Router* getRouter() const;
    juce::String describePin (int nodeId, int channel, bool output) const;
    void readPins (const std::vector<int>& sourceNodes, const std::vector<int>& destinationNodes);

    DataModule* dataModule = nullptr;
    std::vector<int> sourceNodes, destinationNodes;
    std::vector<Pin> sources, destinations;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> routerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGridView)
};
