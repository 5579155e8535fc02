#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"

#include <memory>
#include <optional>

class ChainManager;
class DataModule;
class IconButton;
class LinkedViewport;
class PatchGridLabelArea;
class PatchGridXpointArea;
class ProcessorManager;

/** The patch grid (view mode 3): the audio routing as a crosspoint matrix. The outputs of the
    routing nodes are the rows (labels at the left), their inputs the columns (labels below the
    matrix, read downwards); a filled cell is a connection, and a click or a diagonal drag on
    the matrix toggles connections in the router.

    The strips hold a node for the hardware, the built-in nodes, every chain and every stand-alone
    plug-in (those already in the router when the view is made, and those added later), kept in
    step with the processor and chain managers. Five switches hide groups of
    nodes (hardware inputs, hardware outputs, chain inputs, chain outputs, audio-cue player);
    a switch is toggled on while its group is hidden, and its state is kept in the settings file.
    The three viewports scroll together: the rows with the matrix vertically, the columns with it
    horizontally. While the matrix is wider than its area, its horizontal scroll bar takes the
    bottom of the matrix's area, and the row labels' area is as much shorter: both then scroll
    as far, and the last row comes fully into view above the bar.

    The main content calls updateChannelNames and rebuildLabels after a project load, and
    rebuildLabels after a chain moved in chain order.

    Message thread only.
*/
class PatchGridView final : public juce::Component,
                            private juce::ChangeListener,
                            private juce::ComponentListener,
                            private ProcessorAddRemoveListener,
                            private juce::Button::Listener
{
public:
    explicit PatchGridView (DataModule* dataModule);
    ~PatchGridView() override;

    /** The width of the row labels and the height of the column labels. */
    static constexpr int labelSize = 150;

    /** Re-reads the hardware channel counts on both strips and lays them out. */
    void updateChannelNames();

    /** Sorts both strips again (chain order may have changed) and lays them out. */
    void rebuildLabels();

    void setShowHardwareInputs (bool show);
    void setShowHardwareOutputs (bool show);
    void setShowChainInputs (bool show);
    void setShowChainOutputs (bool show);
    void setShowAudioCueOutputs (bool show);

    PatchGridLabelArea& getSourceStrip() const noexcept         { return *sourceStrip; }
    PatchGridLabelArea& getDestinationStrip() const noexcept    { return *destinationStrip; }
    PatchGridXpointArea& getMatrix() const noexcept             { return *matrix; }
    LinkedViewport& getSourceViewport() const noexcept          { return *sourceViewport; }
    LinkedViewport& getDestinationViewport() const noexcept     { return *destinationViewport; }
    LinkedViewport& getGridViewport() const noexcept            { return *gridViewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void componentVisibilityChanged (juce::Component&) override;   // the matrix's horizontal scroll bar
    void processorAdded (std::shared_ptr<VnProcessorBase>) override;
    void processorRemoved (VnProcessorBase*) override;
    void buttonClicked (juce::Button*) override;

    void buildNodes();
    void applyStoredVisibility();
    bool readSetting (const juce::Identifier& key) const;
    void storeSetting (const juce::Identifier& key, bool value);
    std::unique_ptr<IconButton> makeButton (const juce::String& name, const juce::String& tooltip, const char* icon);

    DataModule* const dataModule;

    std::unique_ptr<LinkedViewport> sourceViewport, destinationViewport, gridViewport;
    std::unique_ptr<PatchGridLabelArea> sourceStrip, destinationStrip;
    std::unique_ptr<PatchGridXpointArea> matrix;
    std::unique_ptr<IconButton> showHwInputsButton, showHwOutputsButton, showChainInputsButton,
                                showChainOutputsButton, showAudiocueOutputsButton;

    std::optional<ScopedListener<juce::Component, juce::ComponentListener>> gridScrollBarEvents;
    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener>> processorEvents;
    std::optional<ScopedListener<ChainManager, ProcessorAddRemoveListener>> chainEvents;   // last: go first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGridView)
};
