/*
 * Renders one chain of plug-ins in place on a work buffer, between an input stage and an output
 * stage that apply gain, mute and metering. The audio thread only tries the chain's locks and
 * outputs silence when it fails to get them, so message-thread edits can hold them while they
 * resize buffers or change buses. Layout changes end in a new preparation, which sizes the buffers
 * that limit the block length processBlock accepts. The mute and enable fades are started by
 * setters and advanced by the render path, which reads the flags that steer them once per block.
 * Storage is delegated to ChainFile.
 */
#include "engine/ProcessorChain.h"

#include "control/ControllerTransformOptions.h"
#include "engine/AudioCore.h"
#include "engine/ChainFile.h"
#include "engine/ChainSnapshotsList.h"
#include "engine/ListenProcessor.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"

#include <limits>

namespace
{
    // Null without a model or without its audio core, so callers test the result before use.
    AudioEngine::Router* chainRouterOf (DataModule* model)
    {
        if (model != nullptr)
            if (auto* core = model->getAudioCore())
                return &core->getRouter();

        return nullptr;
    }
}

//==============================================================================
int ProcessorChain::drawChainId (DataModule* model)
{
    // A random part below 300000 plus the millisecond counter, added in 32 bits; a sum beyond
    // the signed range is halved. 0 means "no id" and is never given.
    const auto sum = (juce::uint32) juce::Random::getSystemRandom().nextInt (300000)
                   + juce::Time::getApproximateMillisecondCounter();
    // Halving keeps the cast positive: a sum of 3000000000 becomes 1500000000.
    auto id = (int) (sum > 2147483647u ? sum >> 1 : sum);

    const auto isUsed = [model] (int candidate)
    {
        // Treating 0 and below as used makes the search step past them even when there is no model
        // to ask.
        return candidate <= 0 || (model != nullptr && model->isProcessorIdUsed (candidate));
    };

    // Steps to the next free id; at the largest int it continues from 1, because adding 1 there
    // would overflow.
    while (isUsed (id))
        id = id == std::numeric_limits<int>::max() ? 1 : id + 1;

    return id;
}

ProcessorChain::ProcessorChain (DataModule* root, double sampleRate, int samplesPerBlock)
    : PlainProcessor (root),
      snapshotList (std::make_unique<ChainSnapshotsList> (*this))
{
    setProcessorId (drawChainId (root));
    setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    audioActive = true;
}

ProcessorChain::~ProcessorChain()
{
    pluginList.detachAll();
    // The snapshot list was built on a reference to this chain, so it is destroyed while the
    // chain's members still exist.
    snapshotList.reset();
    // The views refer to the samples of workBuffer and dryBuffer without owning them, so they let
    // go before those buffers are freed.
    workView.setSize (0, 0);
    dryView.setSize (0, 0);
}

SnapshotListBase* ProcessorChain::getSnapshotList()
{
    return snapshotList.get();
}

ChainSnapshotsList& ProcessorChain::getChainSnapshotsList() const noexcept
{
    return *snapshotList;
}

//==============================================================================
void ProcessorChain::setSoloed (bool shouldBeSoloed)
{
    soloedInPlace = shouldBeSoloed;

    // The two solo flags exclude each other. No fade is started here: if a solo fade-out is still
    // running and no other mute holds, applyMute ends it in the next block and the chain sounds at
    // once.
    if (shouldBeSoloed)
        mutedBySolo = false;
}

void ProcessorChain::setMutedBySolo (bool shouldBeMuted)
{
    // A repeated call starts no fade: a second fade-in would dip an audible chain to silence.
    const bool changed = mutedBySolo.exchange (shouldBeMuted) != shouldBeMuted;

    if (shouldBeMuted)
        soloedInPlace = false;

    if (changed)
        getMuteRamp().start (shouldBeMuted, getBlockSize());

    notifyStateChanged();
}

void ProcessorChain::setIsolateAll (bool shouldBeIsolated)
{
    // The loop runs over a copy of the array, so a change to the plug-in list during these calls
    // cannot disturb it.
    const auto containers = pluginList.getPlugins();

    for (auto& container : containers)
        container->setIsolated (shouldBeIsolated, true);

    setIsolated (shouldBeIsolated, true);
}

void ProcessorChain::getSettings (ChainSettings& settings) const
{
    settings.chainColour = getColour();
    settings.chainName = getStoredName();
    settings.busesLayout = getBusesLayout();
    settings.delayMode = latency.getDelayMode();
    settings.manualDelayMs = latency.getManualDelayMs();
    settings.adcGroup = latency.getAdcGroup();
    // The mute option is stored as the base class's chain flag; applySettings writes it back
    // through setChainFlag.
    settings.muteAffectsInput = getChainFlag();
}

void ProcessorChain::applySettings (const ChainSettings& settings, bool notify, bool onlyChanged)
{
    // Held for the whole update, so processBlock outputs silence rather than a mix of old and new
    // settings. The lock is re-entrant, which lets changeBusLayout and prepareToPlay take it again
    // on this thread.
    const juce::ScopedLock sl (chainLock);

    if (! onlyChanged || settings.chainName != getStoredName())
        setName (settings.chainName, notify);

    if (! onlyChanged || settings.chainColour != getColour())
        setColour (settings.chainColour);

    const auto current = getBusesLayout();

    // With onlyChanged set, an equal layout skips changeBusLayout and with it the silence and the
    // new preparation of every plug-in.
    if (! onlyChanged || settings.busesLayout.inputBuses != current.inputBuses
                      || settings.busesLayout.outputBuses != current.outputBuses)
        changeBusLayout (settings.busesLayout);

    if (! onlyChanged || settings.manualDelayMs != latency.getManualDelayMs())
        setManualDelayMs (settings.manualDelayMs);

    if (! onlyChanged || settings.adcGroup != latency.getAdcGroup())
        setAdcGroup (settings.adcGroup);

    if (! onlyChanged || settings.delayMode != latency.getDelayMode())
        setDelayMode (settings.delayMode);

    if (! onlyChanged || settings.muteAffectsInput != getChainFlag())
        setChainFlag (settings.muteAffectsInput);

    if (notify)
        notifyProcessorChanged();
}

//==============================================================================
void ProcessorChain::sizeWorkBuffers (int numChannels, int numSamples)
{
    numChannels = juce::jmax (0, numChannels);
    numSamples = juce::jmax (0, numSamples);

    workBuffer.setSize (numChannels, numSamples);
    workBuffer.clear();
    dryBuffer.setSize (numChannels, numSamples);
    dryBuffer.clear();

    // setSize can move the samples, so both views must be pointed at the buffers again after each
    // resize. preparedSamples follows last and is the longest block that processBlock accepts.
    workView.setDataToReferTo (workBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    dryView.setDataToReferTo (dryBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    preparedSamples = numSamples;
}

void ProcessorChain::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (chainLock);

    const auto samplesPerBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);
    // The widest of the three counts wins, so one work buffer serves the chain's buses and its
    // plug-ins: 4 inputs, 2 outputs and a maxChannels of 6 give 6 channels.
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), maxChannels);

    latency.prepare (sampleRate, numChannels);

    // Preparing again with the same size keeps the buffers and allocates nothing for them.
    if (workBuffer.getNumSamples() != samplesPerBlock || workBuffer.getNumChannels() != numChannels)
        sizeWorkBuffers (numChannels, samplesPerBlock);

    VnProcessorBase::prepareToPlay (sampleRate, samplesPerBlock);

    for (auto& container : pluginList.getPlugins())
    {
        container->prepareToPlay (sampleRate, samplesPerBlock);
        container->setPlayHead (getPlayHead());
    }

    // Comes after the plug-ins are prepared, because a plug-in may settle its latency only in its
    // own prepareToPlay.
    updateReportedLatency();
}

void ProcessorChain::releaseResources()
{
    const juce::ScopedLock sl (chainLock);

    for (auto& container : pluginList.getPlugins())
        container->releaseResources();
}

void ProcessorChain::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    juce::AudioProcessor::setPlayHead (newPlayHead);

    for (auto& container : pluginList.getPlugins())
        container->setPlayHead (newPlayHead);
}

//==============================================================================
void ProcessorChain::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // changeBusLayout clears this flag before it waits for chainLock, so blocks that begin
    // meanwhile fall silent without competing for the lock. The early exits clear only the audio
    // and leave the MIDI buffer as it came.
    if (! audioActive.load())
    {
        buffer.clear();
        return;
    }

    // An edit, a removal or a preparation holds one of these: the block is skipped, silent,
    // instead of waiting or running a half-changed chain.
    const juce::ScopedTryLock chainGuard (chainLock);

    if (! chainGuard.isLocked())
    {
        buffer.clear();
        return;
    }

    const juce::ScopedTryLock removalGuard (removalLock);

    if (! removalGuard.isLocked())
    {
        buffer.clear();
        return;
    }

    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    // A longer block would run past the end of the work buffers, and growing them here would
    // allocate on the audio thread. With 512 samples prepared, a block of 513 is silenced as a
    // whole.
    if (numSamples > preparedSamples || workBuffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }

    if (numSamples == preparedSamples)
    {
        // An AudioBuffer remembers that it was cleared and then skips further clears. The shorter
        // blocks below write the same samples through other AudioBuffer objects, so a view's flag
        // can be out of date; without this reset, a silent input could leave old samples in place.
        workView.setNotClear();
        dryView.setNotClear();
        renderBlock (buffer, midi, workView, dryView);
        return;
    }

    // A shorter block: the plug-ins see exactly its samples. Wrapping the channels is free up to
    // JUCE's preallocated channel space (32 channels).
    const auto numChannels = workBuffer.getNumChannels();
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    juce::AudioBuffer<float> dry (dryBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    renderBlock (buffer, midi, work, dry);
}

void ProcessorChain::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioBuffer<float>& work, juce::AudioBuffer<float>& dry) noexcept
{
    const auto numSamples = work.getNumSamples();
    const auto numWorkChannels = work.getNumChannels();
    // With 2 device channels and 4 work channels, channels 0 and 1 are copied in and 2 and 3
    // cleared, since they still hold the previous block. With more device channels than work
    // channels, the surplus is cleared at the end.
    const auto numShared = juce::jmin (buffer.getNumChannels(), numWorkChannels);

    for (int channel = 0; channel < numShared; ++channel)
        work.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    for (int channel = numShared; channel < numWorkChannels; ++channel)
        work.clear (channel, 0, numSamples);

    // Read once for the block.
    auto& state = getProcessingState();
    auto& midiSettings = getMidiProperties();
    // Bypass and switching off both select the dry signal but differ in cost. A bypassed chain
    // that is still enabled keeps running its plug-ins and drops their output; a disabled one
    // stops running them once the crossfade has ended.
    const bool dryPath = state.bypassed.load() || ! state.enabled.load();
    const bool crossfading = getProcessRamp().rampActive.load();
    const bool processing = state.enabled.load() || crossfading;
    // Both stages must agree on which of them owns the mute fade. If they read the live flags
    // separately, a change in mid-block could advance the fade twice or not at all.
    blockState.muteAffectsInput = state.muteAffectsInput.load();
    blockState.audioMuted = state.audioMute.load();
    blockState.mutedBySolo = mutedBySolo.load();

    // MIDI pre-stage.
    drainToBuffer (midi);
    pushMidiActivity (midi);

    if (midiSettings.consumeNoteReleaseRequest())
        releaseHeldNotes();

    midiSettings.processMidi (midi);

    // Decided after the MIDI filtering and before the plug-ins run, because they work on this same
    // buffer and may replace its events. applyMidiThru needs the answer afterwards.
    const bool thru = keepMidiForThru (midi);

    processInputStage (work, midi);

    // The dry path and the crossfade use the signal after the input stage: a chain muted at its
    // input stays silent while bypassed or switched off.
    if (dryPath || crossfading)
        for (int channel = 0; channel < numWorkChannels; ++channel)
            dry.copyFrom (channel, 0, work, channel, 0, numSamples);

    if (processing)
    {
        const auto& plugins = pluginList.getPlugins();
        const auto numPlugins = plugins.size();

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* container = plugins.getReference (i).get();
            container->processBlock (work, midi);

            // Without a second channel the copy would be out of range, and a buffer marked as
            // cleared is already silent on every channel.
            if (numWorkChannels < 2 || work.hasBeenCleared() || container->getMainOutputChannels() != 1)
                continue;

            // A mono plug-in's output reaches both channels of a wider next plug-in (or of a
            // stereo chain output after a mono input).
            const bool spread = i + 1 < numPlugins
                                  ? plugins.getReference (i + 1)->getMainInputChannels() > 1
                                  : spreadMonoInput.load();

            if (spread)
                copyChannelZeroOverOne (work);
        }

        // The tap sits before the crossfade, the latency delay, the output gain and the output
        // mute, so none of them affects what is listened to. A chain that is switched off, with no
        // fade running, sends nothing.
        if (isListening())
            pushToListenBus (work);
    }

    auto& enableFade = getProcessRamp();

    // dryPath already holds the new state, so it gives the direction: towards dry when set,
    // towards the plug-ins' output otherwise. The result lands in work either way, because the
    // output stage reads from there.
    if (crossfading)
    {
        if (dryPath)
            enableFade.crossfadeBuffers (work, dry, work);
        else
            enableFade.crossfadeBuffers (dry, work, work);
    }
    else if (dryPath)
    {
        for (int channel = 0; channel < numWorkChannels; ++channel)
            work.copyFrom (channel, 0, dry, channel, 0, numSamples);
    }

    // MIDI post-stage: with thru on the filtered input leaves the chain instead of what the
    // plug-ins made.
    applyMidiThru (midi, thru);

    // Runs for the dry path as well, so delay, output gain and mute still apply to a bypassed
    // chain.
    processOutputStage (work, midi);

    for (int channel = 0; channel < numShared; ++channel)
        buffer.copyFrom (channel, 0, work, channel, 0, numSamples);

    for (int channel = numShared; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

void ProcessorChain::processInputStage (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (spreadMonoInput.load() && buffer.getNumChannels() > 1 && ! buffer.hasBeenCleared())
        copyChannelZeroOverOne (buffer);

    getProcessingState().applyInputGain (buffer);

    // When the mute does not affect the input, the output stage handles it. The input then counts
    // as sounding, so a later fade-out in this stage is not mistaken for one that is already
    // complete.
    if (! blockState.muteAffectsInput)
    {
        blockState.inputSilenced = false;
    }
    else if (blockState.mutedBySolo)
    {
        // The output stage owns the mute fade while the chain is muted by solo; the input stays
        // silent for an audio mute all the same.
        if (blockState.audioMuted)
            buffer.clear();

        blockState.inputSilenced = blockState.audioMuted;
    }
    else
    {
        applyMute (buffer, blockState.audioMuted, blockState.inputSilenced);
    }

    // Measured after gain and mute, so a muted input is metered as silent.
    pushInputLevels (buffer);
}

// Ownership by example: with muteAffectsInput set and only the audio mute on, the input stage
// fades and this stage leaves the signal alone. If a solo mute is added, this stage takes over the
// fade while the input stays cleared.
void ProcessorChain::processOutputStage (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The delay runs during a mute too, so it keeps taking in the current signal and does not
    // resume with audio from before the mute.
    latency.process (buffer);

    getProcessingState().applyOutputGain (buffer);

    // The one mute fade steps once per block, in the stage that owns it: the output stage for an
    // audio mute that does not affect the input, and for the solo mute.
    if (! blockState.muteAffectsInput || blockState.mutedBySolo)
        applyMute (buffer, (! blockState.muteAffectsInput && blockState.audioMuted) || blockState.mutedBySolo,
                   blockState.outputSilenced);
    else
        blockState.outputSilenced = false;

    pushOutputLevels (buffer);
}

// Applies the stage's mute to one block and records in silenced whether the stage has reached full
// silence. Each stage passes its own flag, since both share one ramp. An ordinary mute fades while
// silenced is false, turns it true when the ramp ends, and clears every block after that.
void ProcessorChain::applyMute (juce::AudioBuffer<float>& buffer, bool muteHolds, bool& silenced) noexcept
{
    auto& ramp = getMuteRamp();

    if (! ramp.rampActive.load())
    {
        if (muteHolds)
            buffer.clear();

        silenced = muteHolds;
        return;
    }

    // The ramp plays only if its direction matches the state that holds. The second test rejects a
    // fade-out on a silent stage, which would otherwise start at full level and let sound through
    // again.
    if (ramp.fadingOut.load() == muteHolds && ! (muteHolds && silenced))
    {
        // A fade-out of a stage that still sounds, or a fade-in while nothing mutes any more.
        ramp.applyToBuffer (buffer);
        // Read after applyToBuffer, which can finish the ramp in this very block.
        silenced = muteHolds && ! ramp.rampActive.load();
        return;
    }

    // A fade that does not apply ends here: a fade-out of a stage already silent (a second reason
    // to mute), a fade-in while another mute still holds, or a fade-out whose mute was lifted at
    // once (a chain soloed in place sounds at once). The block takes the state that holds.
    if (muteHolds)
        buffer.clear();

    // The ramp has to be ended by hand, as nothing advances it on this path. Left active, it would
    // be judged again in the following blocks and could play later, once the flags happen to match
    // it.
    ramp.rampActive.store (false);
    ramp.stepIndex.store (0);
    silenced = muteHolds;
}

void ProcessorChain::copyChannelZeroOverOne (juce::AudioBuffer<float>& buffer) noexcept
{
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void ProcessorChain::pushToListenBus (const juce::AudioBuffer<float>& buffer) noexcept
{
    // The audio core holds the listen bus from its construction to its destruction.
    if (auto* model = getDataModule())
        if (auto* core = model->getAudioCore())
            if (auto listenBus = core->getListenProcessor())
                listenBus->pushListenBuffer (buffer, getNumChannels (false));
}

//==============================================================================
void ProcessorChain::updateChannelCount()
{
    // maxChannels is updated before prepareToPlay, which uses it to choose the width of the work
    // buffers. The current rate and block size are kept.
    const juce::ScopedLock sl (chainLock);

    maxChannels = getMaxChannelCount();
    latency.setNumChannels (maxChannels);
    prepareToPlay (getSampleRate(), getBlockSize());
}

// The light counterpart of updateChannelCount: it resizes the delay and the work buffers but does
// not prepare the plug-ins again. It takes no lock itself although processBlock uses these
// buffers, so chainLock must be held around it. Before the first preparation there are no samples
// and no buffer is sized.
void ProcessorChain::followChannelCount (int numChannels)
{
    maxChannels = numChannels;
    latency.setNumChannels (numChannels);

    if (workBuffer.getNumSamples() > 0 && workBuffer.getNumChannels() != numChannels)
        sizeWorkBuffers (numChannels, workBuffer.getNumSamples());
}

void ProcessorChain::changeBusLayout (juce::AudioProcessor::BusesLayout layout)
{
    audioActive = false;

    const juce::ScopedLock sl (chainLock);

    // The bus counts are matched first, because setBusesLayout expects a layout with as many buses
    // as the processor has. Going from one input bus to two adds one bus here; its channel set
    // comes from the layout afterwards.
    for (const bool isInput : { true, false })
    {
        const auto wanted = isInput ? layout.inputBuses.size() : layout.outputBuses.size();
        bool added = true;

        // A refused addBus ends the loop, which would otherwise never finish.
        while (getBusCount (isInput) < wanted && added)
            added = addBus (isInput);

        while (getBusCount (isInput) > wanted)
            if (! removeBus (isInput))
                break;
    }

    setBusesLayout (layout);

    if (auto* router = chainRouterOf (getDataModule()))
        router->nodeChannelsChanged (getProcessorId());

    pluginList.applyChainBusLayout();

    // True for a mono main input with a wider main output, such as 1 in and 2 out; false for 2 in
    // and 2 out, or when either side has no bus.
    spreadMonoInput = getBusCount (true) > 0 && getBusCount (false) > 0
                   && getChannelCountOfBus (true, 0) == 1 && getChannelCountOfBus (false, 0) > 1;

    // Needs the final buses and plug-in layouts, as it derives the channel maximum from them and
    // prepares everything again. Audio is switched back on only after that.
    updateChannelCount();
    notifyLayoutChanged();
    audioActive = true;
}

bool ProcessorChain::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties)
{
    // JUCE's default cannot add a first bus (it copies the last one's layout): a chain left
    // without buses on a side gets a stereo one back.
    if (isAddingBuses && getBusCount (isInput) == 0)
    {
        outNewBusProperties.busName = isInput ? "Input" : "Output";
        outNewBusProperties.defaultLayout = juce::AudioChannelSet::stereo();
        outNewBusProperties.isActivatedByDefault = true;
        return true;
    }

    const bool result = juce::AudioProcessor::canApplyBusCountChange (isInput, isAddingBuses, outNewBusProperties);

    // Only an added input beyond the first gets this name; the first one is handled above.
    if (result && isAddingBuses && isInput)
        outNewBusProperties.busName = "Side Chain";

    return result;
}

void ProcessorChain::moveInChainView (int position)
{
    if (auto* model = getDataModule())
        model->refreshChainViews (this, position);
}

void ProcessorChain::nameChanged()
{
    const auto containers = pluginList.getPlugins();

    for (auto& container : containers)
        container->notifyNameChanged();
}

//==============================================================================
void ProcessorChain::fillParameterTree (juce::ValueTree& parent)
{
    VnProcessorBase::fillParameterTree (parent);

    // Searches from the last child back and extends the first matching group it meets. A ValueTree
    // is a handle to shared data, so appending to group changes parent's tree too. Without a match
    // nothing is added.
    for (int i = parent.getNumChildren(); --i >= 0;)
    {
        auto group = parent.getChild (i);

        if (group["ctrl_ParameterName"].toString() == "Processing State")
        {
            group.appendChild (createControllerMapNode (*this, listenId, "PFL/Solo"), nullptr);
            break;
        }
    }
}

bool ProcessorChain::setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source)
{
    if (VnProcessorBase::setParameterValue (parameterId, value, transform, source))
        return true;

    if (parameterId != listenId)
        return false;

    const bool current = isListenActive();
    // With a transform, the new state can depend on the current one, as a toggle needs. Without
    // one, every value above 0 switches listening on: 0.5 is on, 0 is off.
    setListen (transform != nullptr ? transform->getButtonState (value, current) : value > 0.0f, false);
    return true;
}

// The chain's own controls take precedence, then the plug-ins in chain order; the first match
// wins, and null means that none has the id.
VnControllable* ProcessorChain::findControllable (const juce::String& id)
{
    if (auto* found = VnProcessorBase::findControllable (id))
        return found;

    for (auto& container : pluginList.getPlugins())
        if (auto* found = container->findControllable (id))
            return found;

    return nullptr;
}

//==============================================================================
void ProcessorChain::processorStateChanged (VnProcessorBase*)
{
    updatePluginLatency();
}

//==============================================================================
void ProcessorChain::writeToValueTree (juce::ValueTree& tree)
{
    // The storage methods from here on keep the file format out of the chain: each builds a
    // temporary ChainFile on this chain for a single call. getStoredChainId needs only the tree,
    // so it works without a chain.
    ChainFile (*this).writeToValueTree (tree);
}

void ProcessorChain::restoreFromValueTree (const juce::ValueTree& tree, bool keepStoredIdentity, ProjectLoadLogger* log)
{
    ChainFile (*this).restoreFromValueTree (tree, keepStoredIdentity, log);
}

juce::int64 ProcessorChain::getStoredChainId (const juce::ValueTree& tree)
{
    return ChainFile::getStoredChainId (tree);
}

bool ProcessorChain::writeToChainFile (const juce::File& file, juce::String& error)
{
    return ChainFile (*this).writeToFile (file, error);
}

bool ProcessorChain::loadFromChainFile (const juce::File& file, juce::String& error)
{
    return ChainFile (*this).loadFromFile (file, error);
}

void ProcessorChain::saveChainToFile()
{
    ChainFile (*this).saveToChosenFile();
}

void ProcessorChain::loadChainFromFile()
{
    ChainFile (*this).loadFromChosenFile();
}
