#pragma once

#include "ui/cues/AudioCueLevelChannel.h"
#include "ui/cues/CueEditorContentBase.h"

class AudioCueLevelMatrix;

/** The "Levels" page of an audio playback cue (mode 0: the cue's own levels) or of an audio fade
    cue (mode 1: the audio cue to fade, the levels it fades to and whether it stops after the
    fade). A master strip and eight strips for the output pairs 1/2 … 15/16; a pair strip writes
    both channels of its pair and shows the first. The fade target chooser lists the audio cues
    of the fade cue's list, inside groups too, by name in list order, and is rebuilt on every
    change message of the cue. Message thread only. */
class AudioCueLevelsEditor final : public CueEditorContentBase,
                                   private juce::Button::Listener,
                                   private juce::ComboBox::Listener
{
public:
    static constexpr int playbackMode = 0;
    static constexpr int fadeMode = 1;
    static constexpr int numPairStrips = 8;

    AudioCueLevelsEditor (Cue* cueToEdit, DataModule& root, int levelsMode);
    ~AudioCueLevelsEditor() override;

    void refresh() override;

    /** 0 for the playback cue's levels, 1 for the fade cue's. */
    int getMode() const noexcept    { return mode; }

    /** The master strip reads the matrix's master level, pair strip i its channel 2i. */
    void showLevels (const AudioCueLevelMatrix& levels);

    AudioCueLevelChannel& getMasterStrip() noexcept          { return *masterStrip; }
    AudioCueLevelChannel& getPairStrip (int index) noexcept  { return *pairStrips.getUnchecked (index); }
    juce::ComboBox& getTargetChooser() noexcept              { return cmbTarget; }
    juce::Button& getStopAfterFadeButton() noexcept          { return stopAfterFadeBtn; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildChannels();
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    const int mode;
    juce::ValueTree candidates;

    juce::ComboBox cmbTarget { "cmbTarget" };
    juce::Label labelTarget { "labelTarget" };
    juce::ToggleButton stopAfterFadeBtn { juce::translate ("Stop cue after fade") };
    std::unique_ptr<AudioCueLevelChannel> masterStrip;
    juce::OwnedArray<AudioCueLevelChannel> pairStrips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelsEditor)
};
