#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "services/ScopedListener.h"

#include <optional>

class DataModule;
class PatchContainer;
class VnProcessorBase;

/** One side (inputs or outputs) of a processor's channel patch: a row per audio channel with its
    number ("01" to "09", then "10"...) and, while the processor exists, " - " and what the
    channel is connected to. On the input side the buses after the first carry their names in
    the gaps between the buses.

    A press on a row opens the menu of every possible source (input side) or destination
    (output side) through ModalPrompts and applies the choice to the live router, or to a stored
    patch when one is given. Without Shift or Ctrl the choice replaces what the channel had; with
    one of them it joins (sums into an input, splits an output). "Not Connected" clears the
    channel.

    The texts follow every change message of the router. Message thread only.
*/
class PluginPatchComponent final : public juce::Component,
                                   private juce::ChangeListener
{
public:
    PluginPatchComponent (bool isInputSide, DataModule* dataModule);
    ~PluginPatchComponent() override;

    /** Follows the processor (held weakly; null: none) and edits the stored patch (not owned;
        null: the live router); rebuilds every row from the processor's bus layout. */
    void setProcessor (VnProcessorBase* processor, PatchContainer* storedPatch);

    /** 12 per row plus 14 per bus of this side after the first; at least 10. */
    int getPreferredHeight() const;

    bool isInputSide() const noexcept                    { return isInput; }
    int getNumChannelRows() const noexcept               { return channelLabels.size(); }
    juce::Label* getChannelRow (int index) const noexcept   { return channelLabels[index]; }
    int getNumBusLabels() const noexcept                 { return busLabels.size(); }
    juce::Label* getBusLabel (int index) const noexcept  { return busLabels[index]; }

    /** Opens the menu of that row's channel and applies the choice (what a press on it does). */
    void showChannelMenu (int channel);

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void createChannelLabels (int numChannels);
    void updateChannelTexts();
    void applyStoredChoice (int processorId, int channel, int itemId);
    const juce::Array<juce::AudioChannelSet>& busesOfThisSide() const noexcept;

    const bool isInput;
    DataModule* dataModule = nullptr;
    juce::AudioProcessor::BusesLayout busesLayout;
    juce::WeakReference<VnProcessorBase> processor;
    /** The stored patch being edited (editsStoredPatch), held weakly: once its owner (a routing
        cue) is deleted, the rows show and change nothing, and never fall back to the router. */
    juce::WeakReference<PatchContainer> connectionList;
    bool editsStoredPatch = false;
    bool lostStoredPatch() const noexcept   { return editsStoredPatch && connectionList == nullptr; }
    juce::OwnedArray<juce::Label> channelLabels, busLabels;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> routerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPatchComponent)
};
