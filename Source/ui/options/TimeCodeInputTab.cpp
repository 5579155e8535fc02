/*
 * Stacks a title, a caption and a patch editor, and points the editor at the audio core's timecode
 * reader when the page is built.
 */
#include "ui/options/TimeCodeInputTab.h"

#include "control/LTCreader.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"

TimeCodeInputTab::TimeCodeInputTab (DataModule& model)
    : dataModule (model),
      patchComponent (&model)
{
    titleLabel.setText (TRANS ("Time Code Input Settings"), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (18.0f));
    inputLabel.setText (TRANS ("Audio input used by Cue Lists TC-Triggers"), juce::dontSendNotification);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (inputLabel);
    addAndMakeVisible (patchComponent);

    // With no audio core the page still opens and lays out, but its patch editor is given no
    // processor.
    if (auto* core = dataModule.getAudioCore())
        patchComponent.setProcessor (core->getLtcReader().get(), nullptr);
}

TimeCodeInputTab::~TimeCodeInputTab() = default;

void TimeCodeInputTab::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The rows grow equally until their height caps stop them; in a tall page the remaining space
    // stays empty below the editor.
    column.items.add (juce::FlexItem (titleLabel).withFlex (1.0f).withMaxHeight (25.0f));
    column.items.add (juce::FlexItem (inputLabel).withFlex (1.0f).withMaxHeight (25.0f));
    column.items.add (juce::FlexItem (patchComponent).withFlex (1.0f).withMaxHeight (48.0f));
    column.performLayout (getLocalBounds().reduced (10));
}
