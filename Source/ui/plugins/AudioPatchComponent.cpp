/*
 * Lays the two channel patches out in one column and derives the component's height from them.
 * setProcessor hands the processor and stored patch to both patches first, because resized places
 * everything from their preferred heights. resized reads the width but not the height, so setting
 * the height from its result settles at once.
 */
#include "ui/plugins/AudioPatchComponent.h"

#include "model/VnProcessorBase.h"

AudioPatchComponent::AudioPatchComponent (DataModule* dataModule)
    : inputBand (juce::translate ("Inputs")),
      inputPatchComponent (true, dataModule),
      outputBand (juce::translate ("Outputs")),
      outputPatchComponent (false, dataModule)
{
    inputPatchComponent.setName ("inputPatchComponent");
    outputPatchComponent.setName ("outputPatchComponent");

    for (auto* child : std::initializer_list<juce::Component*> { &inputBand, &inputPatchComponent, &outputBand, &outputPatchComponent })
        addAndMakeVisible (child);

    inputBand.setTitle ("Inputs", juce::Colour (0xff25a7fc));
    outputBand.setTitle ("Outputs", juce::Colour (0xfffca525));

    setSize (600, 110);
}

AudioPatchComponent::~AudioPatchComponent() = default;

void AudioPatchComponent::setProcessor (VnProcessorBase* processor, PatchContainer* storedPatch)
{
    inputPatchComponent.setProcessor (processor, storedPatch);
    outputPatchComponent.setProcessor (processor, storedPatch);

    auto wantedHeight = getHeight();

    if (processor != nullptr)
    {
        const auto inputs = processor->hasAudioInput();
        const auto outputs = processor->hasAudioOutput();
        inputBand.setVisible (inputs);
        inputPatchComponent.setVisible (inputs);
        outputBand.setVisible (outputs);
        outputPatchComponent.setVisible (outputs);

        // Called directly because setSize further down lays out only when the size really changes,
        // and the bottom edge is needed before that. With preferred heights of 40 and 20 the
        // inputs span 19 to 59, the output band 64 to 80 and the outputs 85 to 105, giving a
        // height of 115.
        resized();
        wantedHeight = outputPatchComponent.getBottom() + 10;
    }
    else
    {
        for (auto* child : std::initializer_list<juce::Component*> { &inputBand, &inputPatchComponent, &outputBand, &outputPatchComponent })
            child->setVisible (false);
    }

    if (wantedHeight != getHeight())
        setSize (getWidth(), wantedHeight);
}

void AudioPatchComponent::resized()
{
    const auto width = getWidth();
    inputBand.setBounds (0, 0, width, 16);
    inputPatchComponent.setBounds (5, inputBand.getBottom() + 3, width - 10, inputPatchComponent.getPreferredHeight());
    outputBand.setBounds (0, inputPatchComponent.getBottom() + 5, width, 16);
    outputPatchComponent.setBounds (5, outputBand.getBottom() + 5, width - 10, outputPatchComponent.getPreferredHeight());
}
