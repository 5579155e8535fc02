#pragma once

#include "app/widgets/IconButton.h"
#include "ui/cues/AudioCueThumbnail.h"
#include "ui/cues/CueEditorContentBase.h"

class AudioCue;

/** The "Source" page of an audio playback cue: its audio file (chosen through the program's file
    chooser), the start and end times (typed ones set the in and out points, which the cue
    clamps; text without a number sets nothing, and a time being typed is not replaced by a
    refresh), looping and the stopping of other cues, a play/pause button for auditioning, and the
    waveform with its start, end and play markers. Everything shown is read from the cue on each
    of its change messages. A file that cannot be played is kept, and a message says why when it
    is chosen and when play finds nothing to play. Message thread only. */
class AudioCueSourceEditor final : public CueEditorContentBase,
                                   private juce::Button::Listener,
                                   private juce::Label::Listener
{
public:
    AudioCueSourceEditor (Cue* cueToEdit, DataModule& root);
    ~AudioCueSourceEditor() override;

    void refresh() override;

    juce::Button& getFileButton() noexcept          { return selectFileButton; }
    juce::Label& getFilePathLabel() noexcept        { return filePathLabel; }
    juce::Button& getPlayButton() noexcept          { return playStopButton; }
    juce::Label& getStartTimeLabel() noexcept       { return startTimeLabel; }
    juce::Label& getEndTimeLabel() noexcept         { return endTimeLabel; }
    juce::Label& getTimeCaption() noexcept          { return timeCaption; }
    juce::Label& getPositionLabel() noexcept        { return positionLabel; }
    juce::Button& getLoopButton() noexcept          { return btnLoop; }
    juce::Button& getStopOthersButton() noexcept    { return btnStopOther; }
    AudioCueThumbnail& getWaveform() noexcept       { return audioCueThumbnail; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void chooseFile();
    static void showFileError (const AudioCue&);   // may run after this page went

    juce::TextButton selectFileButton { juce::translate ("Audio File") };
    juce::Label filePathLabel { "filePathLabel" };
    IconButton playStopButton { "Play/Stop", juce::translate ("Play/Stop") };
    AudioCueThumbnail audioCueThumbnail;
    juce::Label startCaption { "new label", juce::translate ("Start:") },
                endCaption { "new label", juce::translate ("End:") },
                startTimeLabel { "new label", "00:00:00" },
                endTimeLabel { "new label", "00:00:00" },
                timeCaption { "new label", juce::translate ("Time:") },
                positionLabel { "new label", "00:00:00" };
    juce::ToggleButton btnLoop { juce::translate ("Loop") },
                       btnStopOther { juce::translate ("Stop Other Cues") };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueSourceEditor)
};
