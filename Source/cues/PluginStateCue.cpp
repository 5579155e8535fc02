/*
 * Writes four stored switches to the target processor found at the cue's start, all within a
 * single tick, and keeps each switch under its own property in the saved tree.
 */
#include "cues/PluginStateCue.h"

#include "model/VnProcessorBase.h"

PluginStateCue::PluginStateCue()
    : PluginCueAction (CueTypeIds::pluginState)
{
    // A virtual call from a constructor reaches this class's own version, which needs no target,
    // so a new cue has its default name at once.
    updateDefaultName();
}

PluginStateCue::~PluginStateCue() = default;

std::unique_ptr<Cue> PluginStateCue::clone() const
{
    auto copy = std::make_unique<PluginStateCue>();
    copyTo (*copy);
    return copy;
}

// Takes the member by reference so that the four setters share one path. When asked for, the
// message goes out even if the value stays the same.
void PluginStateCue::setFlag (bool& flag, bool value, bool notify)
{
    flag = value;

    if (notify)
        sendChangeMessage();
}

void PluginStateCue::setEnableProcessing (bool value, bool notify)   { setFlag (enableProcessing, value, notify); }
void PluginStateCue::setBypass (bool value, bool notify)             { setFlag (bypass, value, notify); }
void PluginStateCue::setAudioMute (bool value, bool notify)          { setFlag (audioMute, value, notify); }
void PluginStateCue::setMidiMute (bool value, bool notify)           { setFlag (midiMute, value, notify); }

void PluginStateCue::updateDefaultName()
{
    setDefaultName ("Change Bypass & On/Off state of plugin");
}

bool PluginStateCue::tickAction (CueListManager*, DataModule*)
{
    auto* target = getTarget();

    // Returns true here as well: a cue without a usable target ends instead of waiting for one.
    if (target == nullptr || target->isIsolated())
        return true;

    target->setProcessingEnabled (enableProcessing, true);
    target->setBypassed (bypass, true);
    target->setAudioMute (audioMute, true);
    target->setMidiMute (midiMute, false, false);
    return true;
}

void PluginStateCue::save (juce::ValueTree& tree) const
{
    PluginCueAction::save (tree);
    tree.setProperty (CueIds::enableProcessing, enableProcessing, nullptr);
    tree.setProperty (CueIds::bypass, bypass, nullptr);
    tree.setProperty (CueIds::audioMute, audioMute, nullptr);
    tree.setProperty (CueIds::midiMute, midiMute, nullptr);
}

void PluginStateCue::load (const juce::ValueTree& tree, bool newUid)
{
    PluginCueAction::load (tree, newUid);
    // The fallbacks differ from the values of a new cue: with no stored property bypass loads as
    // true, while a newly made cue has it false.
    enableProcessing = (bool) tree.getProperty (CueIds::enableProcessing, true);
    bypass = (bool) tree.getProperty (CueIds::bypass, true);
    audioMute = (bool) tree.getProperty (CueIds::audioMute, true);
    midiMute = (bool) tree.getProperty (CueIds::midiMute, true);
}
