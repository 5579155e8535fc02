/*
 * Edits the file, the in and out points and the play options of an audio cue, and auditions it.
 * Control runs in a circle: buttons and edited labels write to the cue, and refresh, run on the
 * cue's change messages, copies the cue's state back into the widgets and the waveform. The
 * handlers look the cue up again and do nothing when it is gone or is not an audio cue. Refresh
 * sets its widgets without notification, so reading the cue does not set off another write.
 */
#include "ui/cues/AudioCueSourceEditor.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "cues/AudioCue.h"
#include "cues/CueTime.h"
#include "engine/AudioCueEngine.h"
#include "model/DataModule.h"

AudioCueSourceEditor::AudioCueSourceEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root),
      audioCueThumbnail (cueToEdit, root)
{
    const auto regular = juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular");

    selectFileButton.setName ("selectFileButton");
    selectFileButton.setComponentID ("audio-cue-file-button");
    selectFileButton.setTooltip (juce::translate ("Click to select audio file to play"));
    selectFileButton.addListener (this);
    selectFileButton.setBounds (41, 4, 107, 24);
    addAndMakeVisible (selectFileButton);

    filePathLabel.setComponentID ("audio-cue-file-path");
    filePathLabel.setTooltip (juce::translate ("The path to the file to play"));
    addAndMakeVisible (filePathLabel);

    playStopButton.setName ("playStopButton");
    // The "on" background is made equal to the normal one, so the toggle state does not show as a
    // change of background.
    playStopButton.setColour (IconButton::backgroundOnColourId, playStopButton.findColour (IconButton::backgroundColourId));
    {
        const auto play = createEmbeddedDrawable ("TransportPlay_svg");
        const auto pause = createEmbeddedDrawable ("TransportPauseButton_svg");
        playStopButton.setImages (play.get(), pause.get(), pause.get());
    }
    playStopButton.addListener (this);
    playStopButton.setBounds (7, 3, 26, 26);
    addAndMakeVisible (playStopButton);

    audioCueThumbnail.setName ("audioCueThumbnail");
    audioCueThumbnail.setComponentID ("audio-cue-waveform");
    startTimeLabel.setComponentID ("audio-cue-start-time");
    endTimeLabel.setComponentID ("audio-cue-end-time");
    addAndMakeVisible (audioCueThumbnail);

    struct Placed { juce::Label& label; juce::Rectangle<int> bounds; bool editable; };

    for (const auto& p : { Placed { startCaption, { 0, 32, 48, 24 }, false },
                           Placed { endCaption, { 120, 32, 40, 24 }, false },
                           Placed { startTimeLabel, { 40, 32, 80, 24 }, true },
                           Placed { endTimeLabel, { 152, 32, 80, 24 }, true },
                           Placed { timeCaption, { 240, 32, 49, 24 }, false },
                           Placed { positionLabel, { 281, 32, 80, 24 }, true } })
    {
        // The final false means that losing the focus keeps the typed text instead of discarding
        // it, so clicking elsewhere commits a time.
        p.label.setEditable (p.editable, p.editable, false);
        p.label.setBounds (p.bounds);

        if (p.editable)
            p.label.addListener (this);

        addAndMakeVisible (p.label);
    }

    for (auto* label : { &filePathLabel, &startCaption, &endCaption, &startTimeLabel, &endTimeLabel, &timeCaption, &positionLabel })
    {
        label->setFont (regular);
        label->setJustificationType (juce::Justification::centredLeft);
    }

    btnLoop.setName ("btnLoop");
    btnStopOther.setName ("btnStopOther");
    btnStopOther.setTooltip (juce::translate ("Stop all other sounds playing before starting this."));

    // The two toggles get no bounds here because they hang on the right edge; resized places them.
    for (auto* toggle : { &btnLoop, &btnStopOther })
    {
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }

    // This runs resized, which lays out the width-dependent widgets; refresh then fills them from
    // the cue, so the page is complete before any change message arrives.
    setSize (600, 400);
    refresh();
}

AudioCueSourceEditor::~AudioCueSourceEditor()
{
    // The list names its element type because the buttons are of different classes and share only
    // the base juce::Button.
    for (auto* button : std::initializer_list<juce::Button*> { &selectFileButton, &playStopButton, &btnLoop, &btnStopOther })
        button->removeListener (this);

    for (auto* label : { &startTimeLabel, &endTimeLabel, &positionLabel })
        label->removeListener (this);
}

void AudioCueSourceEditor::refresh()
{
    if (auto* audio = dynamic_cast<AudioCue*> (getCue()))
    {
        const auto& file = audio->getFile();

        // A path whose file is missing shows the same text as no file at all. For an existing file
        // the engine, which may be null, is asked on every refresh to assign the cue a player.
        if (file.existsAsFile())
        {
            filePathLabel.setText (file.getFullPathName(), juce::dontSendNotification);

            if (auto* engine = dataModule.getAudioCueEngine())
                engine->assignPlayer (*audio);
        }
        else
        {
            filePathLabel.setText (juce::translate ("No Audio File Selected"), juce::dontSendNotification);
        }

        // The button is "on" only while sound is running. A paused cue shows "off", which matches
        // buttonClicked, where a press in that state plays.
        playStopButton.setToggleState (audio->isPlayerActive() && ! audio->isPaused(), juce::dontSendNotification);
        // A time being typed stays (the player's change messages come while the cue plays);
        // its label shows the stored time once the edit ends.
        for (auto [label, seconds] : { std::pair { &endTimeLabel, audio->getOutPoint() }, std::pair { &startTimeLabel, audio->getInPoint() } })
            if (! label->isBeingEdited())
                label->setText (cueTimeToDisplayString ((juce::int64) (seconds * 1000.0)), juce::dontSendNotification);
        btnLoop.setToggleState (audio->isLooping(), juce::dontSendNotification);
        btnStopOther.setToggleState (audio->getStopOthers(), juce::dontSendNotification);
    }

    // This stands outside the cue check on purpose: with the cue gone, reloadSource stops the
    // waveform's marker timer.
    audioCueThumbnail.reloadSource();
}

void AudioCueSourceEditor::chooseFile()
{
    // The file is chosen for the cue, not for this page: a change of the cue list while the
    // chooser is open rebuilds the editor and deletes this page, and the file still goes to the
    // cue. Only the cue and the model root (which outlives every view) are used afterwards.
    const juce::WeakReference<Cue> chosenFor (cue);
    auto& model = dataModule;

    // This call returns only when the user has finished, and the cue may be deleted meanwhile.
    // Hence the weak reference is read again below, and an empty File leaves the cue's file as it
    // was.
    const auto chosen = ModalPrompts::chooseFileToOpen ({ chosenFor }, juce::translate ("Please Select Audio File"),
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                        "*.wav; *.aif; *.aiff; *.mp3; *.flac");

    if (auto* audio = dynamic_cast<AudioCue*> (chosenFor.get()); audio != nullptr && chosen != juce::File())
    {
        // The file is set first, so that the error read afterwards belongs to the newly chosen
        // file.
        audio->setFile (&model, chosen);
        showFileError (*audio);
    }
}

void AudioCueSourceEditor::showFileError (const AudioCue& audio)
{
    if (audio.getFileError().isNotEmpty())
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("Audio File"), audio.getFileError());
}

// Turns a press into a change of the cue. The loop and stop-others toggles invert the cue's stored
// value rather than copy the button's state, so the cue stays the source of truth and refresh
// aligns the button with it.
void AudioCueSourceEditor::buttonClicked (juce::Button* button)
{
    auto* audio = dynamic_cast<AudioCue*> (getCue());

    if (audio == nullptr)
        return;

    // This page may no longer exist when chooseFile returns, so nothing that touches a member may
    // follow it in this branch.
    if (button == &selectFileButton)
        chooseFile();
    else if (button == &btnLoop)
        audio->setLooping (! audio->isLooping());
    else if (button == &btnStopOther)
        audio->setStopOthers (! audio->getStopOthers());
    else if (button == &playStopButton)
    {
        // No active player and a paused one both lead to play; only running sound is paused. If
        // play leaves the cue without an active player, the file's error is shown, if it has one.
        if (! audio->isPlayerActive() || audio->isPaused())
        {
            audio->play();

            if (! audio->isPlayerActive())
                showFileError (*audio);
        }
        else
        {
            audio->pause();
        }
    }
}

void AudioCueSourceEditor::labelTextChanged (juce::Label* label)
{
    auto* audio = dynamic_cast<AudioCue*> (getCue());

    if (audio == nullptr)
        return;

    // Text without a number ("abc", nothing) leaves the cue's range as it is.
    if (const auto typed = readCueTime (label->getText()))
    {
        // The parsed time is in milliseconds and the cue's points are in seconds: 90500 becomes
        // 90.5. The refresh method multiplies by 1000 for the way back.
        const auto seconds = (double) *typed / 1000.0;

        // The end time goes through storeOutPoint, as a dragged end marker does, so both obey the
        // same lower limit: 3 s typed with an in point of 5 s asks for 5 s. The position label
        // matches neither branch and stores nothing.
        if (label == &startTimeLabel)
            audio->setInPoint (seconds);
        else if (label == &endTimeLabel)
            AudioCueThumbnail::storeOutPoint (*audio, seconds);
    }

    // In every case (and after the position label, never shown): the labels show the cue's
    // times again.
    audio->sendChangeMessage();
}

// While a label is being edited refresh passes it over, so the message sent here lets it catch up.
void AudioCueSourceEditor::editorHidden (juce::Label*, juce::TextEditor&)
{
    // An edit that changed nothing (Escape, the same text) sets nothing: the labels still show
    // the times from before the edit, which may have moved meanwhile (a marker dragged).
    if (auto* audio = dynamic_cast<AudioCue*> (getCue()))
        audio->sendChangeMessage();
}

void AudioCueSourceEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void AudioCueSourceEditor::resized()
{
    const auto width = getWidth();
    // The path label ends 53 pixels before the right edge. At the initial width of 600 it spans
    // 161 to 547, the loop toggle 407 to 469 and the stop toggle 469 to 592.
    filePathLabel.setBounds (161, 4, width - 214, 24);
    audioCueThumbnail.setBounds (4, 59, width - 8, getHeight() - 59);
    btnLoop.setBounds (width - 193, 32, 62, 24);
    btnStopOther.setBounds (width - 131, 32, 123, 24);
    // The constructor made both visible; each layout hides them again, the first time through the
    // constructor's own setSize.
    timeCaption.setVisible (false);
    positionLabel.setVisible (false);
}
