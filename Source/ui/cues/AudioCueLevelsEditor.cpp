/*
 * Shows a level matrix on a row of fader strips and, for a fade cue, the target and stop option
 * beside it. The refresh method reads everything from the cue and branches on the cue's real type,
 * while the mode decides the layout and whether the chooser is visible. The strips write their
 * gains themselves; this class writes the fade's target and stop flag. The chooser's items and the
 * children of candidates are kept in the same order, so an item's index leads to its cue id.
 */
#include "ui/cues/AudioCueLevelsEditor.h"

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"

AudioCueLevelsEditor::AudioCueLevelsEditor (Cue* cueToEdit, DataModule& root, int levelsMode)
    : CueEditorContentBase (cueToEdit, root), mode (levelsMode)
{
    const bool fading = mode == fadeMode;

    addChooser (cmbTarget, { 90, 2, 214, 24 }, *this);
    addCaption (labelTarget, juce::translate ("Cue to fade:"), { 0, 2, 88, 24 });

    // Only a fade names its target.
    cmbTarget.setVisible (fading);
    labelTarget.setVisible (fading);

    if (fading)
        candidates = juce::ValueTree ("cues");

    stopAfterFadeBtn.setName ("stopAfterFadeBtn");
    stopAfterFadeBtn.setTooltip (juce::translate ("After the fade is complete the cue will be stopped"));
    stopAfterFadeBtn.addListener (this);
    stopAfterFadeBtn.setBounds (320, 2, 168, 24);
    addAndMakeVisible (stopAfterFadeBtn);

    // The strips must exist before setSize, whose call to resized dereferences masterStrip, and
    // before refresh, which sets their levels.
    buildChannels();
    setSize (600, 400);
    refresh();
}

AudioCueLevelsEditor::~AudioCueLevelsEditor()
{
    cmbTarget.removeListener (this);
    stopAfterFadeBtn.removeListener (this);
}

void AudioCueLevelsEditor::buildChannels()
{
    masterStrip = std::make_unique<AudioCueLevelChannel> (AudioCueLevelChannel::masterChannel, getCue(), dataModule);
    masterStrip->setComponentID ("GrandMaster");
    addAndMakeVisible (*masterStrip);

    for (int channel = 0; channel < 2 * numPairStrips; channel += 2)
    {
        auto* strip = pairStrips.add (std::make_unique<AudioCueLevelChannel> (channel, getCue(), dataModule));
        strip->setComponentID ("ChMaster" + juce::String (channel));
        // Channels count from 0 and captions from 1, so channel 4 is captioned "5/6".
        strip->setChannelName (juce::String (channel + 1) + "/" + juce::String (channel + 2));
        addAndMakeVisible (*strip);
    }
}

void AudioCueLevelsEditor::refresh()
{
    auto* edited = getCue();

    if (auto* audio = dynamic_cast<AudioCue*> (edited))
    {
        showLevels (audio->getLevelMatrix());
        stopAfterFadeBtn.setVisible (false);
        return;
    }

    auto* fade = dynamic_cast<AudioFadeCue*> (edited);

    if (fade == nullptr)
        return;

    const auto target = fade->getTargetCueId();

    if (! candidates.isValid())
        candidates = juce::ValueTree ("cues");

    // The tree is reused, so old entries must go first, or the chooser would list them again on
    // the next refresh.
    candidates.removeAllChildren (nullptr);

    if (auto* list = fade->getCueList())
        list->listCues (AudioCue::audioCueTypeId, false, candidates);

    // Clearing and selecting without notification keeps comboBoxChanged from writing a target
    // while the list is rebuilt. Item ids start at 1 because JUCE reserves 0 for "nothing
    // selected".
    cmbTarget.clear (juce::dontSendNotification);

    for (int i = 0; i < candidates.getNumChildren(); ++i)
        cmbTarget.addItem (candidates.getChild (i)[CueIds::name].toString(), i + 1);

    // The match is by id, so cues of equal name stay distinct. A target that is not in the list
    // leaves the chooser without a selection, and the fade keeps its id.
    for (int i = 0; i < candidates.getNumChildren(); ++i)
        if (CueIds::readId (candidates.getChild (i), CueIds::childCueId) == target)
            cmbTarget.setSelectedId (i + 1, juce::dontSendNotification);

    stopAfterFadeBtn.setToggleState (fade->getFadeAndStop(), juce::dontSendNotification);
    showLevels (fade->getLevelMatrix());
}

void AudioCueLevelsEditor::showLevels (const AudioCueLevelMatrix& levels)
{
    masterStrip->setLevel (levels.getMasterLevel());

    for (int i = 0; i < pairStrips.size(); ++i)
        pairStrips.getUnchecked (i)->setLevel ((double) levels.getChannelLevel (2 * i));
}

void AudioCueLevelsEditor::buttonClicked (juce::Button* button)
{
    if (button != &stopAfterFadeBtn)
        return;

    // JUCE has already flipped the toggle when this callback runs, so its state is the new
    // setting.
    if (auto* fade = dynamic_cast<AudioFadeCue*> (getCue()))
        fade->setFadeAndStop (stopAfterFadeBtn.getToggleState());
}

void AudioCueLevelsEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &cmbTarget)
        return;

    // The index is -1 when nothing is selected; the range check below also protects the lookup in
    // candidates.
    const auto index = cmbTarget.getSelectedItemIndex();
    auto* fade = dynamic_cast<AudioFadeCue*> (getCue());

    if (fade == nullptr || ! candidates.isValid() || index < 0 || index >= candidates.getNumChildren())
        return;

    fade->setTargetCueId (CueIds::readId (candidates.getChild (index), CueIds::childCueId));
}

void AudioCueLevelsEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void AudioCueLevelsEditor::resized()
{
    const auto top = mode == fadeMode ? 30 : 4;
    const auto height = juce::jmax (0, getHeight() - top - 4);

    masterStrip->setBounds (4, top, 52, height);

    // The strips are 52 wide but step by 44, so neighbours overlap by 8 pixels; their faders,
    // inset by about 10 on either side, do not. The first starts at 85, the last ends at 445.
    auto x = masterStrip->getRight() + 29;

    for (auto* strip : pairStrips)
    {
        strip->setBounds (x, top, 52, height);
        x += 44;
    }
}
