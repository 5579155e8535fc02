#pragma once

#include "ui/plugins/IOBandSeperator.h"
#include "ui/plugins/PluginPatchComponent.h"

/** The channel patch of one processor: an "Inputs" band over a row per input channel and an
    "Outputs" band over a row per output channel (see PluginPatchComponent), editing the live
    router or a stored patch. A side the processor does not have is hidden but keeps its place.
    It sets its own height to what its rows need. Message thread only.
*/
class AudioPatchComponent final : public juce::Component
{
public:
    explicit AudioPatchComponent (DataModule* dataModule);
    ~AudioPatchComponent() override;

    /** Follows the processor (null: none; every child hidden) and edits the stored patch (null:
        the live router). */
    void setProcessor (VnProcessorBase* processor, PatchContainer* storedPatch);

    PluginPatchComponent& getInputs() noexcept    { return inputPatchComponent; }
    PluginPatchComponent& getOutputs() noexcept   { return outputPatchComponent; }
    IOBandSeperator& getInputBand() noexcept      { return inputBand; }
    IOBandSeperator& getOutputBand() noexcept     { return outputBand; }

    void resized() override;

private:
    IOBandSeperator inputBand;
    PluginPatchComponent inputPatchComponent;
    IOBandSeperator outputBand;
    PluginPatchComponent outputPatchComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPatchComponent)
};
