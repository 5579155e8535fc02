#pragma once

#include "ui/cues/PluginCueEditorContentBase.h"
#include "ui/cues/ProcessorChooserBox.h"
#include "ui/plugins/AudioPatchComponent.h"

/** The "Change Routing" page of a routing cue: the target processor (a stand-alone plug-in or a
    whole chain) and the stored audio patch of that processor, edited in place. Choosing a
    processor, also the one shown, empties the patch and copies the processor's present audio
    output and MIDI connections into it. Message thread only. */
class AudioRouteEditor final : public PluginCueEditorContentBase,
                               private juce::ComboBox::Listener
{
public:
    AudioRouteEditor (Cue* cueToEdit, DataModule& root);
    ~AudioRouteEditor() override;

    void refresh() override;

    /** Appends the chosen processor's live connections to the cue's patch, then refreshes. */
    void captureProcessorState() override;

    ProcessorChooserBox& getProcessorChooser() noexcept   { return comboPlugin; }
    AudioPatchComponent& getPatchEditor() noexcept        { return patchEditor; }

    void paint (juce::Graphics&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void processorChosen (int processorId);


    ProcessorChooserBox comboPlugin { "comboPlugin" };
    juce::Label caption { "new label" };
    AudioPatchComponent patchEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRouteEditor)
};
