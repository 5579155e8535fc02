/*
 * Ties a routing cue's target processor and stored patch to a chooser and a patch editor. A choice
 * reaches processorChosen() through onChoice or the combo box listener; it stores the id, empties
 * the patch and has captureProcessorState() read the router's connections into it, which ends in
 * refresh().
 */
#include "ui/cues/AudioRouteEditor.h"

#include "cues/AudioRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"

AudioRouteEditor::AudioRouteEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root),
      patchEditor (&root)
{
    comboPlugin.addListener (this);
    comboPlugin.onChoice = [this] (int processorId) { processorChosen (processorId); };
    comboPlugin.setBounds (5, 19, 267, 24);
    addAndMakeVisible (comboPlugin);

    addCaption (caption, juce::translate ("Processor:"), { 2, 2, 150, 15 });

    patchEditor.setBounds (3, 49, 274, 128);
    addAndMakeVisible (patchEditor);

    setSize (600, 400);
    refresh();
}

AudioRouteEditor::~AudioRouteEditor()
{
    comboPlugin.removeListener (this);
}

void AudioRouteEditor::refresh()
{
    if (getCue() == nullptr)
        return;

    auto* routeCue = dynamic_cast<AudioRouteCue*> (getCue());
    fillProcessorChooser (comboPlugin, routeCue, false);

    // The patch editor gets the address of the cue's own patch; a cue of another kind leaves it
    // with neither processor nor patch.
    if (routeCue != nullptr)
        patchEditor.setProcessor (routeCue->getTargetProcessor (&dataModule), &routeCue->getAudioPatch());
    else
        patchEditor.setProcessor (nullptr, nullptr);
}

void AudioRouteEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 is ComboBox's value for no selection.
    if (box == &comboPlugin && comboPlugin.getSelectedId() != 0)
        processorChosen (comboPlugin.getSelectedId());
}

void AudioRouteEditor::processorChosen (int processorId)
{
    auto* route = dynamic_cast<AudioRouteCue*> (getCue());

    if (route == nullptr)
        return;

    route->setPluginId (processorId, true);
    // The capture appends, so the former processor's connections would otherwise stay in the
    // patch.
    route->getAudioPatch().clear();
    captureProcessorState();
}

void AudioRouteEditor::captureProcessorState()
{
    auto* route = dynamic_cast<AudioRouteCue*> (getCue());
    // The id comes from the chooser, not from the cue.
    const auto processorId = comboPlugin.getSelectedId();

    if (route != nullptr && processorId != 0)
        if (auto* core = dataModule.getAudioCore())
            core->getRouter().getConnectionsOfNode (processorId, route->getAudioPatch());

    refresh();
}

void AudioRouteEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}
