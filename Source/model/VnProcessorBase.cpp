/*
 * Holds the state that processors share (enabled, bypassed, mutes, gains, isolation, selection,
 * name) and lets both program code and controllers change it. Controller values arrive in
 * setParameterValue(), which turns them into a switch state or a gain and calls the same setters
 * as everyone else. A setter stores the value, tells the listeners and, when asked, queues
 * feedback to the controllers. Switching processing or audio also starts a ramp, and
 * needsProcessing() stays true while the processing ramp runs. The data module may be null, so
 * each use of it is guarded.
 */
#include "model/VnProcessorBase.h"

#include "services/ModalPrompts.h"
#include "control/ControllerManager.h"
#include "control/ControllerTransformOptions.h"
#include "cues/Cue.h"
#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"

namespace
{
    /** Room the MIDI thru copy takes without allocating. */
    constexpr int midiThruBytes = 4096;

    // Evaluated while the base classes are being built, so it takes the module as an argument
    // instead of reading the dataModule member, which is not set yet.
    juce::WeakReference<ControllerManager> controllerManagerOf (DataModule* dataModule)
    {
        return dataModule != nullptr ? dataModule->getControllerManager() : nullptr;
    }

    // Relies on the numeric order of the ids: one given a value between enableProcessingId and
    // midiMuteId counts as a switch and also needs a case in applySwitch() and
    // getParameterValue().
    bool isSwitch (int parameterId)
    {
        return (parameterId >= VnProcessorBase::enableProcessingId && parameterId <= VnProcessorBase::midiMuteId)
            || parameterId == VnProcessorBase::isolateId;
    }
}

//==============================================================================
juce::AudioProcessor::BusesProperties VnProcessorBase::defaultLayout()
{
    // The false leaves both stereo buses disabled until something enables them.
    return BusesProperties()
               .withInput ("Input", juce::AudioChannelSet::stereo(), false)
               .withOutput ("Output", juce::AudioChannelSet::stereo(), false);
}

VnProcessorBase::VnProcessorBase (DataModule* root)
    : VnProcessorBase (root, defaultLayout())
{
}

VnProcessorBase::VnProcessorBase (DataModule* root, const BusesProperties& layout)
    : juce::AudioProcessor (layout),
      VnControllable (controllerManagerOf (root)),
      midiProperties (std::make_unique<MidiProperties>()),
      dataModule (root)
{
}

VnProcessorBase::~VnProcessorBase()
{
    // Makes weak references to this processor read null before its members are destroyed.
    masterReference.clear();
}

//==============================================================================
void VnProcessorBase::addProcessorListener (vnProcessorListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void VnProcessorBase::removeProcessorListener (vnProcessorListener* listener)
{
    listeners.remove (listener);
}

void VnProcessorBase::notifyProcessorChanged()                { listeners.call ([this] (auto& l) { l.processorChanged (this); }); }
void VnProcessorBase::notifyStructureChanged (int changeCode) { listeners.call ([this, changeCode] (auto& l) { l.processorStructureChanged (this, changeCode); }); }
void VnProcessorBase::notifyLayoutChanged()                   { listeners.call ([this] (auto& l) { l.processorLayoutChanged (this); }); }
void VnProcessorBase::notifyNameChanged()                     { listeners.call ([this] (auto& l) { l.processorNameChanged (this); }); }
void VnProcessorBase::notifyStateChanged()                    { listeners.call ([this] (auto& l) { l.processorStateChanged (this); }); }
void VnProcessorBase::notifyGainChanged()                     { listeners.call ([this] (auto& l) { l.processorGainChanged (this); }); }

//==============================================================================
bool VnProcessorBase::isMidiMuted() const noexcept   { return midiProperties->isMidiMuted(); }

Cue* VnProcessorBase::getTriggeringCue() const       { return triggeringCue.get(); }

bool VnProcessorBase::needsProcessing() const noexcept
{
    // A processor that was just disabled still has to run until its ramp is over, or the fade
    // would be cut short.
    return isProcessingEnabled() || processRamp.rampActive.load();
}

bool VnProcessorBase::isListenActive() const
{
    // With a data module its answer counts, not the processor's own flag.
    return dataModule != nullptr ? dataModule->isListenActive (this) : isListening();
}

bool VnProcessorBase::isMidiChannelEnabled (int channel) const { return midiProperties->isChannelEnabled (channel); }
juce::String VnProcessorBase::getMidiChannelsText() const      { return midiProperties->getChannelsText(); }

//==============================================================================
void VnProcessorBase::sendStateFeedback (int parameterId, bool state, bool feedback)
{
    if (feedback)
        queueParameterStateFeedback (parameterId, state);
}

void VnProcessorBase::setProcessingEnabled (bool shouldBeEnabled, bool feedback)
{
    // An unchanged state leaves here, so it restarts no ramp, notifies no one and sends no
    // feedback.
    if (shouldBeEnabled == isProcessingEnabled())
        return;

    if (! shouldBeEnabled)
        requestNoteRelease();

    // Enabling and bypassing share one ramp. While bypassed, the enable switch does not alter what
    // is heard, so no ramp is started. The first argument is true when going off, here and in the
    // other ramps.
    if (! isBypassed())
        processRamp.start (! shouldBeEnabled, getBlockSize());

    // Changed after the ramp is started: needsProcessing() reads both, and clearing the flag first
    // would leave a moment with neither set.
    processingState.enabled = shouldBeEnabled;
    notifyProcessorChanged();
    notifyStateChanged();
    sendStateFeedback (enableProcessingId, shouldBeEnabled, feedback);
}

void VnProcessorBase::setBypassed (bool shouldBeBypassed, bool feedback)
{
    if (shouldBeBypassed == isBypassed())
        return;

    if (shouldBeBypassed)
        requestNoteRelease();

    // The counterpart of the test in setProcessingEnabled(): a disabled processor has nothing to
    // fade.
    if (isProcessingEnabled())
        processRamp.start (shouldBeBypassed, getBlockSize());

    processingState.bypassed = shouldBeBypassed;
    notifyProcessorChanged();
    notifyStateChanged();
    sendStateFeedback (bypassProcessingId, shouldBeBypassed, feedback);
}

void VnProcessorBase::setAudioMute (bool shouldBeMuted, bool feedback)
{
    if (shouldBeMuted == isAudioMuted())
        return;

    // Muting has a ramp of its own, started whether or not the processor is enabled or bypassed,
    // and unlike those two switches it requests no note release.
    muteRamp.start (shouldBeMuted, getBlockSize());
    processingState.audioMute = shouldBeMuted;
    notifyProcessorChanged();
    notifyStateChanged();
    sendStateFeedback (audioMuteId, shouldBeMuted, feedback);
}

void VnProcessorBase::setMidiMute (bool shouldBeMuted, bool feedback, bool exclusive)
{
    // There is no test for an unchanged state, so listeners and feedback hear of repeated calls
    // too.
    midiProperties->setMidiMuted (shouldBeMuted);
    notifyProcessorChanged();
    notifyStateChanged();

    // The others get the opposite state: unmuting this processor exclusively mutes them, muting it
    // exclusively unmutes them.
    if (exclusive && dataModule != nullptr)
        if (auto* manager = dataModule->getProcessorManager())
            manager->setMidiMuteOfOthers (processorId, ! shouldBeMuted);

    sendStateFeedback (midiMuteId, shouldBeMuted, feedback);
}

void VnProcessorBase::setIsolated (bool shouldBeIsolated, bool feedback)
{
    processingState.isolate = shouldBeIsolated;
    notifyProcessorChanged();
    notifyStateChanged();
    sendStateFeedback (isolateId, shouldBeIsolated, feedback);
}

void VnProcessorBase::setInputGain (float newGain, bool feedback)
{
    // jlimit() lets NaN through, as its comparisons are all false for it, so the value is tested
    // before it is clamped.
    if (! std::isfinite (newGain))
        return;

    newGain = juce::jlimit (0.0f, ProcessingState::maxGain, newGain);
    processingState.inputGain = newGain;
    notifyProcessorChanged();
    notifyGainChanged();

    // Controllers work with 0 to 1 where the gain runs to 4: a gain of 1.0 is sent as 0.25, 2.0 as
    // 0.5. The factor has to match the 4.0f in setParameterValue() and the scaling in
    // getParameterValue().
    if (feedback)
        queueParameterFeedback (inputGainId, newGain * 0.25f);
}

void VnProcessorBase::setOutputGain (float newGain, bool feedback)
{
    if (! std::isfinite (newGain))
        return;

    // The same clamp and the same 0.25 scaling as for the input gain.
    newGain = juce::jlimit (0.0f, ProcessingState::maxGain, newGain);
    processingState.outputGain = newGain;
    notifyProcessorChanged();
    notifyGainChanged();

    if (feedback)
        queueParameterFeedback (outputGainId, newGain * 0.25f);
}

void VnProcessorBase::setListen (bool shouldListen, bool feedback)
{
    // With a data module the request goes there and the listen flag is not written here;
    // setListenState() is the method that stores it directly.
    if (dataModule != nullptr)
        dataModule->setListenProcessor (this, shouldListen);
    else
        listen = shouldListen;

    notifyProcessorChanged();
    notifyStateChanged();
    sendStateFeedback (listenId, shouldListen, feedback);
}

void VnProcessorBase::setListenState (bool shouldListen)
{
    // Does not go through the data module, so the module can call this without starting another
    // round. Feedback is queued on every call.
    listen = shouldListen;
    notifyProcessorChanged();
    queueParameterStateFeedback (listenId, shouldListen);
}

void VnProcessorBase::setName (const juce::String& newName, bool notify)
{
    name = newName;

    // Without notify only the text changes: neither the listeners nor the nameChanged() hook hear
    // of it.
    if (notify)
    {
        notifyProcessorChanged();
        notifyNameChanged();
        nameChanged();
    }
}

void VnProcessorBase::setColour (juce::Colour newColour)   { colour = newColour; }

void VnProcessorBase::setSelected (bool shouldBeSelected)
{
    // Stored before the refresh, so that isSelected() already gives the new state during it.
    selected = shouldBeSelected;
    refreshAssignments();
}

void VnProcessorBase::setProcessorId (int newId)
{
    processorId = newId;
    // Called for its side effect: it stores the controllable id built from the new number. Without
    // it the old id would stay in use until the next call.
    getControllableId();
}
// Any value other than 0 is stored as 1, so -3 becomes 1.
void VnProcessorBase::setPlaceholder (int isPlaceholderFlag)   { placeholder = isPlaceholderFlag != 0 ? 1 : 0; }

void VnProcessorBase::setChainFlag (bool muteAffectsInput)
{
    // The flag is held twice, here and in processingState; setting only one would let them
    // disagree.
    chainFlag = muteAffectsInput;
    processingState.muteAffectsInput = muteAffectsInput;
}

void VnProcessorBase::selectMidiChannel (int channel, bool exclusive, bool releaseNotes, bool notify)
{
    // Requested before the selection changes, while the channels the notes came in on are still
    // the selected ones.
    if (releaseNotes)
        requestNoteRelease();

    midiProperties->selectChannel (channel, exclusive, 0);

    if (notify)
        notifyProcessorChanged();
}

void VnProcessorBase::setMidiChannels (const juce::Array<int>& channels, bool releaseNotes)
{
    // As in selectMidiChannel(), the request comes before the change. This method does not notify
    // the listeners.
    if (releaseNotes)
        requestNoteRelease();

    midiProperties->setChannels (channels);
}

void VnProcessorBase::setTriggeringCue (Cue* cue)
{
    // A different cue taking over cancels the recorded one. Passing null only forgets it, and
    // passing the same cue again leaves it running.
    if (auto* recorded = triggeringCue.get())
        if (cue != nullptr && cue != recorded)
            recorded->cancel();

    triggeringCue = cue;
}

void VnProcessorBase::requestNoteRelease()   { midiProperties->requestNoteRelease(); }
void VnProcessorBase::releaseHeldNotes()     { midiProperties->releaseHeldNotes(); }

bool VnProcessorBase::keepMidiForThru (const juce::MidiBuffer& midi) noexcept
{
    // Call this before the processor overwrites the buffer, and hand the result to applyMidiThru()
    // afterwards. Both halves of a block then follow one decision, even if the thru setting
    // changes in between. When it is off, the copy still holds the events of an earlier block.
    const bool thru = midiProperties->isMidiThru();

    if (thru)
        midiThruBuffer.copyFrom (midi);

    return thru;
}

void VnProcessorBase::applyMidiThru (juce::MidiBuffer& midi, bool thru) noexcept
{
    // Asked in every block, whatever thru is, so that a switch-off is noticed even when
    // keepMidiForThru() already returned false.
    const bool thruSwitchedOff = midiProperties->consumeThruOffPending();

    if (thruSwitchedOff)
    {
        // The copy is emptied first, so the events kept earlier are not sent on in the block that
        // ends thru.
        midiThruBuffer.clear();
        releaseHeldNotes();
    }

    if (thru || thruSwitchedOff)
    {
        // midi held these events before the processor ran, so its storage takes them back.
        midi.clear();
        // A length of -1 takes all events from sample 0 on, and the offset of 0 keeps their
        // positions.
        midi.addEvents (midiThruBuffer.getBuffer(), 0, -1, 0);
    }
}

void VnProcessorBase::resendUnchangedToggleState (int parameterId, bool state)
{
    // Exists because setters that find nothing changed return before sending feedback.
    queueParameterStateFeedback (parameterId, state);
}

//==============================================================================
void VnProcessorBase::showRenameDialog()
{
    auto newName = name;
    const auto result = ModalPrompts::askForRename ({ this }, juce::translate ("Rename Plugin"), juce::translate ("New name:"), newName);

    // 0 leaves the name alone, 2 renames and goes on to the next processor; other results only
    // rename.
    if (result == 0)
        return;

    setName (newName, true);

    // The next dialog opens inside this call, so a run of renames nests one call per processor.
    if (result == 2 && dataModule != nullptr)
        if (auto* manager = dataModule->getProcessorManager())
            if (auto next = manager->getProcessorForId (manager->getNextProcessorId (processorId)))
                next->showRenameDialog();
}

//==============================================================================
void VnProcessorBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    // Reserved here, ahead of playback, so that copying the MIDI in keepMidiForThru() finds its
    // room ready.
    midiThruBuffer.reserve (midiThruBytes);
    midiProperties->prepare();
    setNumChannels (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

void VnProcessorBase::numChannelsChanged()
{
    // The counts are updated before the listeners are told, so they read the new layout.
    setNumChannels (getTotalNumInputChannels(), getTotalNumOutputChannels());
    notifyLayoutChanged();
}

//==============================================================================
void VnProcessorBase::setSuspended (bool shouldBeSuspended)
{
    suspendProcessing (shouldBeSuspended);
}

bool VnProcessorBase::setBusChannelCount (int numChannels, juce::AudioProcessor::Bus* bus)
{
    // Remembered so that a processor someone else has suspended stays suspended at the end.
    const bool wasSuspended = isSuspended();

    if (! wasSuspended)
        suspendProcessing (true);

    bool result = false;

    // A request above what the bus supports is reduced, not refused: asking for 12 on a bus that
    // takes at most 8 sets 8. The 64 caps the search for that maximum.
    if (bus != nullptr)
        result = bus->setNumberOfChannels (juce::jmin (numChannels, bus->getMaxSupportedChannels (64)));

    // This and the steps below also run for a null bus or a refused count, so the processor is
    // prepared again in any case.
    numChannelsChanged();

    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    // Without an audio core, 48000 Hz and 512 samples stand in for the device's values.
    prepareToPlay (core != nullptr ? core->getSampleRate() : 48000.0,
                   core != nullptr ? core->getBufferSize() : 512);

    // Told only after the new channel counts are in place and the processor is prepared.
    if (core != nullptr)
        core->getRouter().nodeChannelsChanged (processorId);

    if (! wasSuspended)
        suspendProcessing (false);

    return result;
}

bool VnProcessorBase::setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput)
{
    // An index without a bus gives null, which setBusChannelCount() answers with false.
    return setBusChannelCount (numChannels, getBus (isInput, busIndex));
}

juce::String VnProcessorBase::getInfoText() const         { return {}; }
juce::String VnProcessorBase::getPluginIdentifier() const { return {}; }

const juce::Array<juce::AudioProcessorParameter*>& VnProcessorBase::getHostedParameters() const
{
    return getParameters();
}

bool VnProcessorBase::isPartOfChain() const { return false; }
void VnProcessorBase::nameChanged() {}

//==============================================================================
void VnProcessorBase::fillParameterTree (juce::ValueTree& parent)
{
    // The -1 marks the group node, which is not a parameter; getParameterValue() gives -1 for ids
    // it does not know.
    auto group = createControllerMapNode (*this, -1, "Processing State");

    const std::pair<int, const char*> parameters[] {
        { selectId,           "Select" },
        { enableProcessingId, "Enable Processing" },
        { bypassProcessingId, "Bypass Processing" },
        { audioMuteId,        "Audio Mute" },
        { midiMuteId,         "Midi Mute" },
        { isolateId,          "Isolate" },
        { inputGainId,        "Input Gain" },
        { outputGainId,       "Output Gain" }
    };

    for (auto& [id, parameterName] : parameters)
        group.appendChild (createControllerMapNode (*this, id, parameterName), nullptr);

    parent.appendChild (group, nullptr);
}

juce::String VnProcessorBase::getControllableId()
{
    // Processor 12 gets "Processor12". The id is stored as well as returned, which
    // setProcessorId() relies on.
    const auto id = "Processor" + juce::String (processorId);
    storeControllableId (id);
    return id;
}

void VnProcessorBase::applySwitch (int parameterId, bool newState)
{
    switch (parameterId)
    {
        // Feedback is requested for each switch, so other controls can follow the change. MIDI
        // mute is never exclusive from here: the other processors keep theirs.
        case enableProcessingId: setProcessingEnabled (newState, true); break;
        case bypassProcessingId: setBypassed (newState, true); break;
        case audioMuteId:        setAudioMute (newState, true); break;
        case midiMuteId:         setMidiMute (newState, true, false); break;
        case isolateId:          setIsolated (newState, true); break;
        default:                 break;
    }
}

bool VnProcessorBase::setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl*)
{
    // In select mode an unselected processor ignores everything but the select parameter. It
    // returns true all the same, since true means the id was dealt with, not that something
    // changed.
    if (transform != nullptr && transform->getSelectMode() && ! isSelected() && parameterId != selectId)
        return true;

    if (isSwitch (parameterId))
    {
        // Read before the switch is applied: the transform may need the old state, and the
        // comparison below looks for a change against it.
        const bool current = getParameterValue (parameterId) > 0.5f;
        // Without a transform any value above 0 means on, even 0.01.
        const bool newState = transform != nullptr ? transform->getButtonState (value, current) : value > 0.0f;
        applySwitch (parameterId, newState);

        // The enable, bypass and audio mute setters send nothing when the state is unchanged, so a
        // toggle control could be left showing the wrong state; it is sent the current one here.
        if (transform != nullptr && transform->isToggle() && newState == current)
            resendUnchangedToggleState (parameterId, newState);

        return true;
    }

    if (parameterId == inputGainId || parameterId == outputGainId)
    {
        const bool input = parameterId == inputGainId;
        const auto current = (input ? getInputGain() : getOutputGain()) * 0.25f;
        // The transform works on the 0 to 1 scale, so the current gain is scaled down for it.
        // Without a transform, 0.5 gives a gain of 2.0, and a value of 1.5 is clamped to 1.0, a
        // gain of 4.0.
        const auto normalised = juce::jlimit (0.0f, 1.0f, transform != nullptr ? transform->apply (value, current) : value);
        // Gain feedback is off unless the transform asks for it, unlike the switches, which
        // request it each time.
        const bool echo = transform != nullptr && transform->getEchoToSource();

        if (input)
            setInputGain (normalised * 4.0f, echo);
        else
            setOutputGain (normalised * 4.0f, echo);

        return true;
    }

    if (parameterId == selectId)
    {
        // The value is not looked at: even 0 selects the processor, and nothing here deselects it.
        if (dataModule != nullptr)
            dataModule->selectProcessor (this);
        return true;
    }

    return false;
}

float VnProcessorBase::getParameterValue (int parameterId)
{
    switch (parameterId)
    {
        // Switches read as exactly 0 or 1, which setParameterValue() tests against 0.5; gains use
        // the same 0 to 1 scale that it accepts.
        case enableProcessingId: return isProcessingEnabled() ? 1.0f : 0.0f;
        case bypassProcessingId: return isBypassed() ? 1.0f : 0.0f;
        case audioMuteId:        return isAudioMuted() ? 1.0f : 0.0f;
        case midiMuteId:         return isMidiMuted() ? 1.0f : 0.0f;
        case inputGainId:        return getInputGain() * 0.25f;
        case outputGainId:       return getOutputGain() * 0.25f;
        case isolateId:          return isIsolated() ? 1.0f : 0.0f;
        case selectId:           return isSelected() ? 1.0f : 0.0f;
        // Outside the 0 to 1 scale, so an unknown id cannot be mistaken for a switch that is off.
        default:                 return -1.0f;
    }
}

const juce::String VnProcessorBase::getParameterText (int)
{
    return {};
}

const juce::String VnProcessorBase::getParameterName (int parameterId)
{
    // For a processor named "Synth" the audio mute reads "Synth Mute"; ids without a case below
    // add nothing to the name and space.
    auto text = name + " ";

    switch (parameterId)
    {
        case audioMuteId:  text << "Mute"; break;
        case inputGainId:  text << "Input"; break;
        case outputGainId: text << "Output"; break;
        default:           break;
    }

    return text;
}
