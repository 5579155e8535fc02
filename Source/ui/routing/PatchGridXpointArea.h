#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/PatchContainer.h"
#include "services/ScopedListener.h"

#include <optional>

class DataModule;
class PatchGridLabelArea;

/** The crosspoint matrix of the patch grid: one 25 × 25 cell for each pair of a source channel
    (row r is cell r of the source strip) and a destination channel (column c is cell c of the
    destination strip). A filled cell is an audio connection of the router.

    A click toggles one connection. A drag toggles a run along the diagonal down and to the
    right of the pressed cell, one cell for every whole 25 pixels the pointer moved from the
    press, in any direction (the pressed cell alone when it moved less than 50). Each cell of the
    run is toggled on its own, and the router decides: a connection it refuses stays empty. The
    matrix redraws from the router's broadcasts, so it shows the model, not the clicks.

    It broadcasts a change whenever the hovered cell changes; the label strips read it then.

    Message thread only.
*/
class PatchGridXpointArea final : public juce::Component,
                                  public juce::ChangeBroadcaster,
                                  private juce::ChangeListener,
                                  private juce::ComponentListener
{
public:
    PatchGridXpointArea (DataModule* dataModule, PatchGridLabelArea& sourceStrip, PatchGridLabelArea& destinationStrip);
    ~PatchGridXpointArea() override;

    static constexpr int cellSize = 25;

    /** The hovered cell as (column, row); (-1, -1) when none. */
    juce::Point<int> getHoveredCell() const noexcept        { return hovered; }

    /** The cell of the last press as (column, row). */
    juce::Point<int> getDragStart() const noexcept          { return dragStart; }

    /** The cell a drag has reached; its column is -1 when no drag is under way. */
    juce::Point<int> getDragEnd() const noexcept            { return dragEnd; }
    bool isDragging() const noexcept                        { return dragging; }

    /** Connects the cell's source and destination channels when they are not connected, else
        disconnects them; nothing when no node lies under the row or the column. */
    void toggleCell (int column, int row);

    /** The router's audio connections as the matrix last read them. */
    const PatchContainer& getConnections() const noexcept   { return connections; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void readConnections();

    DataModule* const dataModule;
    PatchGridLabelArea& sources;
    PatchGridLabelArea& destinations;

    juce::Point<int> hovered { -1, -1 };
    juce::Point<int> dragStart;
    juce::Point<int> dragEnd { -1, -1 };
    bool dragging = false;
    PatchContainer connections;

    using ComponentEvents = ScopedListener<juce::Component, juce::ComponentListener>;
    ComponentEvents sourceEvents, destinationEvents;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> routerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGridXpointArea)
};
