#include "engine/ProcessorChain.h"

#include "control/ControllerTransformOptions.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ChainSnapshotsList.h"
#include "engine/ListenProcessor.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "engine/ChainSettingsContainer.h"
#include "app/ModalPrompts.h"
#include "ui/plugins/PluginMenuComponent.h"

#include <cmath>
#include <limits>

namespace
{
    /** Milliseconds at a rate as whole samples, nearest, within the int range. */
    int millisecondsToSamples (float milliseconds, double sampleRate) noexcept
    {
        const auto samples = (double) milliseconds / 1000.0 * sampleRate;

        if (! std::isfinite (samples))
            return 0;

        return juce::roundToInt (juce::jlimit (0.0, (double) std::numeric_limits<int>::max() / 2, samples));
    }

    AudioEngine::Router* chainRouterOf (DataModule* model)
    {
        if (model != nullptr)
            if (auto* core = model->getAudioCore())
                return &core->getRouter();

        return nullptr;
    }

    ChainManager* chainManagerOf (DataModule* model)
    {
        if (model != nullptr)
            if (auto* processors = model->getProcessorManager())
                return processors->getChainManager();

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
    auto id = (int) (sum > 2147483647u ? sum >> 1 : sum);

    const auto isUsed = [model] (int candidate)
    {
        return candidate <= 0 || (model != nullptr && model->isProcessorIdUsed (candidate));
    };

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
    for (auto& container : pluginContainers)
    {
        container->removeProcessorListener (this);

        // A container that outlives its chain must not call back into it.
        if (container->getParentChain() == this)
            container->setParentChain (false, nullptr);
    }

    pluginContainers.clear();
    snapshotList.reset();
    workView.setSize (0, 0);
    dryView.setSize (0, 0);
}

SnapshotListBase* ProcessorChain::getSnapshotList()
{
    return snapshotList.get();
}

//==============================================================================
void ProcessorChain::setSoloed (bool shouldBeSoloed)
{
    soloedInPlace = shouldBeSoloed;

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
    const auto containers = pluginContainers;

    for (auto& container : containers)
        container->setIsolated (shouldBeIsolated, true);

    setIsolated (shouldBeIsolated, true);
}

void ProcessorChain::getSettings (ChainSettings& settings) const
{
    settings.chainColour = getColour();
    settings.chainName = getStoredName();
    settings.busesLayout = getBusesLayout();
    settings.delayMode = delayMode;
    settings.manualDelayMs = manualDelayMs;
    settings.adcGroup = adcGroup;
    settings.muteAffectsInput = getChainFlag();
}

void ProcessorChain::applySettings (const ChainSettings& settings, bool notify, bool onlyChanged)
{
    const juce::ScopedLock sl (chainLock);

    if (! onlyChanged || settings.chainName != getStoredName())
        setName (settings.chainName, notify);

    if (! onlyChanged || settings.chainColour != getColour())
        setColour (settings.chainColour);

    const auto current = getBusesLayout();

    if (! onlyChanged || settings.busesLayout.inputBuses != current.inputBuses
                      || settings.busesLayout.outputBuses != current.outputBuses)
        changeBusLayout (settings.busesLayout);

    if (! onlyChanged || settings.manualDelayMs != manualDelayMs)
        setManualDelayMs (settings.manualDelayMs);

    if (! onlyChanged || settings.adcGroup != adcGroup)
        setAdcGroup (settings.adcGroup);

    if (! onlyChanged || settings.delayMode != delayMode)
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

    workView.setDataToReferTo (workBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    dryView.setDataToReferTo (dryBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    preparedSamples = numSamples;
}

void ProcessorChain::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (chainLock);

    const auto samplesPerBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), maxChannels);

    // Every channel of the work buffer runs through the line, so all of them are delayed alike.
    if (delayLine.getNumChannels() != numChannels)
        delayLine.setNumChannels (numChannels);

    delayLine.prepare (sampleRate, delayLine.getDelay(), 1.0f);

    // The manual delay is a time: at another rate it is another number of samples.
    if (delayMode == manualDelay)
        delayLine.setDelay (millisecondsToSamples (manualDelayMs, sampleRate));

    if (workBuffer.getNumSamples() != samplesPerBlock || workBuffer.getNumChannels() != numChannels)
        sizeWorkBuffers (numChannels, samplesPerBlock);

    VnProcessorBase::prepareToPlay (sampleRate, samplesPerBlock);

    for (auto& container : pluginContainers)
    {
        container->prepareToPlay (sampleRate, samplesPerBlock);
        container->setPlayHead (getPlayHead());
    }

    updateReportedLatency();
}

void ProcessorChain::releaseResources()
{
    const juce::ScopedLock sl (chainLock);

    for (auto& container : pluginContainers)
        container->releaseResources();
}

void ProcessorChain::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    juce::AudioProcessor::setPlayHead (newPlayHead);

    for (auto& container : pluginContainers)
        container->setPlayHead (newPlayHead);
}

//==============================================================================
void ProcessorChain::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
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

    if (numSamples > preparedSamples || workBuffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }

    if (numSamples == preparedSamples)
    {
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
    const auto numShared = juce::jmin (buffer.getNumChannels(), numWorkChannels);

    for (int channel = 0; channel < numShared; ++channel)
        work.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    for (int channel = numShared; channel < numWorkChannels; ++channel)
        work.clear (channel, 0, numSamples);

    // Read once for the block.
    auto& state = getProcessingState();
    auto& midiSettings = getMidiProperties();
    const bool dryPath = state.bypassed.load() || ! state.enabled.load();
    const bool crossfading = getProcessRamp().rampActive.load();
    const bool processing = state.enabled.load() || crossfading;
    blockState.muteAffectsInput = state.muteAffectsInput.load();
    blockState.audioMuted = state.audioMute.load();
    blockState.mutedBySolo = mutedBySolo.load();

    // MIDI pre-stage.
    drainToBuffer (midi);
    pushMidiActivity (midi);

    if (midiSettings.consumeNoteReleaseRequest())
        releaseHeldNotes();

    midiSettings.processMidi (midi);

    const bool thru = keepMidiForThru (midi);

    processInputStage (work, midi);

    // The dry path and the crossfade use the signal after the input stage: a chain muted at its
    // input stays silent while bypassed or switched off.
    if (dryPath || crossfading)
        for (int channel = 0; channel < numWorkChannels; ++channel)
            dry.copyFrom (channel, 0, work, channel, 0, numSamples);

    if (processing)
    {
        const auto numPlugins = pluginContainers.size();

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* container = pluginContainers.getReference (i).get();
            container->processBlock (work, midi);

            if (numWorkChannels < 2 || work.hasBeenCleared() || container->getMainOutputChannels() != 1)
                continue;

            // A mono plug-in's output reaches both channels of a wider next plug-in (or of a
            // stereo chain output after a mono input).
            const bool spread = i + 1 < numPlugins
                                  ? pluginContainers.getReference (i + 1)->getMainInputChannels() > 1
                                  : spreadMonoInput.load();

            if (spread)
                copyChannelZeroOverOne (work);
        }

        if (isListening())
            pushToListenBus (work);
    }

    auto& enableFade = getProcessRamp();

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

    pushInputLevels (buffer);
}

void ProcessorChain::processOutputStage (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (delayEnabled.load())
        delayLine.process (buffer);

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

    if (ramp.fadingOut.load() == muteHolds && ! (muteHolds && silenced))
    {
        // A fade-out of a stage that still sounds, or a fade-in while nothing mutes any more.
        ramp.applyToBuffer (buffer);
        silenced = muteHolds && ! ramp.rampActive.load();
        return;
    }

    // A fade that does not apply ends here: a fade-out of a stage already silent (a second reason
    // to mute), a fade-in while another mute still holds, or a fade-out whose mute was lifted at
    // once (a chain soloed in place sounds at once). The block takes the state that holds.
    if (muteHolds)
        buffer.clear();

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
void ProcessorChain::setDelayMode (int newMode)
{
    const auto oldMode = delayMode;
    delayMode = newMode;

    // The old group loses a member.
    if (oldMode == timeAlignGroup)
        requestAdcAlignment();

    switch (newMode)
    {
        case noDelay:
            setDelayEnabled (false);
            updateReportedLatency();
            break;

        case timeAlignGroup:
            requestAdcAlignment();
            setDelayEnabled (true);
            break;

        case manualDelay:
            setManualDelayMs (manualDelayMs);
            setDelayEnabled (true);
            break;

        default:
            break;
    }

    notifyProcessorChanged();
}

void ProcessorChain::setDelayEnabled (bool shouldBeEnabled)
{
    delayEnabled = shouldBeEnabled;
    updateLatency();
    notifyProcessorChanged();
}

void ProcessorChain::setManualDelayMs (float milliseconds)
{
    if (! std::isfinite (milliseconds))
        return;

    manualDelayMs = milliseconds;

    if (delayMode == manualDelay)
    {
        delayLine.setDelay (millisecondsToSamples (milliseconds, getSampleRate()));
        updateReportedLatency();
    }

    notifyProcessorChanged();
}

void ProcessorChain::setAdcGroup (int newGroup)
{
    const auto oldGroup = adcGroup;
    adcGroup = newGroup;

    realignGroup (oldGroup);

    if (delayMode == timeAlignGroup)
        requestAdcAlignment();

    notifyProcessorChanged();
}

void ProcessorChain::setAdcDelaySamples (int numSamples)
{
    if (delayMode != timeAlignGroup)
        return;

    delayLine.setDelay (numSamples);
    updateReportedLatency();
    notifyProcessorChanged();
}

void ProcessorChain::updateLatency()
{
    updatePluginLatency();
}

void ProcessorChain::updatePluginLatency()
{
    int sum = 0;

    // Bypassed plug-ins count (their latency stays), switched-off ones do not.
    for (auto& container : pluginContainers)
        if (container->isProcessingEnabled())
            sum += container->getPluginLatencySamples();

    pluginLatencySum = sum;
    updateReportedLatency();

    if (delayMode == timeAlignGroup)
        requestAdcAlignment();

    notifyProcessorChanged();
}

void ProcessorChain::updateReportedLatency()
{
    setLatencySamples (pluginLatencySum + (delayMode != noDelay ? delayLine.getDelay() : 0));
}

void ProcessorChain::requestAdcAlignment()
{
    realignGroup (adcGroup);
}

void ProcessorChain::realignGroup (int group)
{
    if (auto* chains = chainManagerOf (getDataModule()))
        chains->alignAdcGroup (group);
}

float ProcessorChain::getLatencyMs() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? (float) ((double) getLatencySamples() / rate * 1000.0) : 0.0f;
}

//==============================================================================
std::shared_ptr<PluginContainer> ProcessorChain::getPluginById (int id) const
{
    for (auto& container : pluginContainers)
        if (container->getProcessorId() == id)
            return container;

    return {};
}

int ProcessorChain::indexOfPlugin (const PluginContainer* container) const
{
    if (container != nullptr)
        for (int i = 0; i < pluginContainers.size(); ++i)
            if (pluginContainers.getReference (i).get() == container)
                return i;

    return -1;
}

int ProcessorChain::indexOfPluginId (int id) const
{
    for (int i = 0; i < pluginContainers.size(); ++i)
        if (pluginContainers.getReference (i)->getProcessorId() == id)
            return i;

    return -1;
}

int ProcessorChain::getNextPluginId (int id) const
{
    const auto count = pluginContainers.size();

    if (count == 0)
        return 0;

    if (id == 0)
        return pluginContainers.getFirst()->getProcessorId();

    const auto index = juce::jmax (0, indexOfPluginId (id));
    return pluginContainers.getReference ((index + 1) % count)->getProcessorId();
}

int ProcessorChain::getPreviousPluginId (int id) const
{
    if (pluginContainers.isEmpty())
        return 0;

    if (id == 0)
        return pluginContainers.getLast()->getProcessorId();

    const auto index = juce::jmax (0, indexOfPluginId (id));
    return index > 0 ? pluginContainers.getReference (index - 1)->getProcessorId() : 0;
}

//==============================================================================
void ProcessorChain::insertPlugin (std::shared_ptr<PluginContainer> container, int index)
{
    if (container == nullptr || indexOfPlugin (container.get()) >= 0)
        return;

    const juce::ScopedLock sl (chainLock);

    container->setSuspended (true);
    container->releaseResources();

    if (! juce::isPositiveAndBelow (index, pluginContainers.size()))
        index = pluginContainers.size();

    pluginContainers.insert (index, container);
    container->setParentChain (true, this);
    container->setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());

    fitPluginLayouts();

    if (getSampleRate() > 0.0)
        container->prepareToPlay (getSampleRate(), getBlockSize());

    container->setPlayHead (getPlayHead());
    container->addProcessorListener (this);

    updateChannelCount();
    container->setSuspended (false);

    updatePluginLatency();
    notifyProcessorChanged();
    notifyStructureChanged (vnProcessorListener::pluginInsertedOrMoved);
}

void ProcessorChain::removePlugin (std::shared_ptr<PluginContainer> container)
{
    if (container == nullptr)
        return;

    // The audio block skips while removalLock is held. The edits take chainLock first wherever
    // they take both, so the two are always taken in one order.
    const juce::ScopedLock chainSl (chainLock);
    const juce::ScopedLock sl (removalLock);

    container->setFeedbackOff (true);
    container->resetFeedbackQueue();
    container->removeProcessorListener (this);
    container->releaseResources();

    for (int i = pluginContainers.size(); --i >= 0;)
        if (pluginContainers.getReference (i) == container)
            pluginContainers.remove (i);

    // It is no part of this chain any more: a container that outlives the chain must not call
    // back into it. Whoever keeps it gives it a new home.
    if (container->getParentChain() == this)
        container->setParentChain (false, nullptr);

    fitPluginLayouts();

    const auto channels = getMaxChannelCount();

    if (channels != maxChannels)
    {
        maxChannels = channels;
        delayLine.setNumChannels (channels);

        if (workBuffer.getNumSamples() > 0 && workBuffer.getNumChannels() != channels)
            sizeWorkBuffers (channels, workBuffer.getNumSamples());
    }

    updatePluginLatency();
    notifyProcessorChanged();
}

void ProcessorChain::removeAllPlugins()
{
    auto* processors = getDataModule() != nullptr ? getDataModule()->getProcessorManager() : nullptr;

    while (! pluginContainers.isEmpty())
    {
        const auto count = pluginContainers.size();
        auto last = pluginContainers.getLast();

        if (processors != nullptr)
            processors->removePlugin (last);

        // A container the manager does not hold still leaves the chain.
        if (pluginContainers.size() == count)
            removePlugin (last);
    }
}

void ProcessorChain::movePlugin (int newIndex, PluginContainer* container, bool copy)
{
    const auto currentIndex = indexOfPlugin (container);

    if (currentIndex < 0)
        return;

    if (copy)
    {
        // The manager creates the copy (outside the chain's lock) and appends it to this chain.
        auto* processors = getDataModule() != nullptr ? getDataModule()->getProcessorManager() : nullptr;
        auto duplicate = processors != nullptr ? processors->duplicatePlugin (container->getProcessorId(), getProcessorId())
                                               : std::shared_ptr<PluginContainer>();

        if (duplicate == nullptr)
            return;

        updatePluginLatency();
        duplicate->notifyLayoutChanged();
    }

    const juce::ScopedLock sl (chainLock);

    if (! copy && newIndex != currentIndex)
        pluginContainers.move (currentIndex, juce::isPositiveAndBelow (newIndex, pluginContainers.size()) ? newIndex : -1);

    fitPluginLayouts();

    if (getMaxChannelCount() != maxChannels)
        updateChannelCount();

    notifyStructureChanged (vnProcessorListener::pluginInsertedOrMoved);
    notifyProcessorChanged();
}

void ProcessorChain::movePluginToChain (PluginContainer* container, ProcessorChain* target, bool copy, int index)
{
    if (container == nullptr || target == nullptr)
        return;

    std::shared_ptr<PluginContainer> moving;

    for (int i = pluginContainers.size(); --i >= 0;)
        if (pluginContainers.getReference (i).get() == container)
        {
            moving = pluginContainers.getReference (i);
            break;
        }

    if (moving == nullptr)
        return;

    if (copy)
    {
        // Created outside the chain's lock; the duplication appends it to the target.
        auto* processors = getDataModule() != nullptr ? getDataModule()->getProcessorManager() : nullptr;
        moving = processors != nullptr ? processors->duplicatePlugin (container->getProcessorId(), target->getProcessorId())
                                       : std::shared_ptr<PluginContainer>();

        if (moving == nullptr)
            return;
    }

    // Each chain takes its own locks: the source's are let go before the target's are taken, so
    // no two chains' locks are ever held together.
    if (! copy)
        removePlugin (moving);

    target->insertPlugin (moving, index);

    // The removal closed its controller feedback; it lives on in the target.
    moving->setFeedbackOff (false);

    target->notifyStructureChanged (vnProcessorListener::pluginReceivedFromChain);
    updatePluginLatency();
    notifyProcessorChanged();
    moving->notifyLayoutChanged();
}

void ProcessorChain::preparePlugin (PluginContainer* container)
{
    const auto index = indexOfPlugin (container);

    if (index < 0)
        return;

    const juce::ScopedLock sl (chainLock);

    const bool wasSuspended = container->isSuspended();

    if (! wasSuspended)
    {
        container->setSuspended (true);
        container->releaseResources();
    }

    container->setParentChain (true, this);
    container->setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());
    fitPluginLayouts();

    if (getSampleRate() > 0.0)
        container->prepareToPlay (getSampleRate(), getBlockSize());

    container->setPlayHead (getPlayHead());

    if (! wasSuspended)
    {
        container->setSuspended (false);

        if (getSampleRate() > 0.0)
            container->prepareToPlay (getSampleRate(), getBlockSize());
    }

    updateChannelCount();
    updatePluginLatency();
    notifyProcessorChanged();
}

//==============================================================================
juce::AudioProcessor::BusesLayout ProcessorChain::getFittedLayout (int pluginIndex) const
{
    auto layout = getBusesLayout();

    // Every plug-in after the first reads what the one before it wrote: the chain's main output.
    if (pluginContainers.size() >= 2 && pluginIndex != 0)
    {
        const auto mainOutput = getBusCount (false) > 0 ? getChannelLayoutOfBus (false, 0)
                                                        : juce::AudioChannelSet::disabled();

        if (layout.inputBuses.isEmpty())
            layout.inputBuses.add (mainOutput);
        else
            layout.inputBuses.set (0, mainOutput);
    }

    return layout;
}

void ProcessorChain::fitPluginLayouts()
{
    const juce::ScopedLock sl (chainLock);

    for (auto& container : pluginContainers)
        fitPluginLayout (container.get());
}

void ProcessorChain::fitPluginLayout (PluginContainer* container)
{
    if (container == nullptr)
        return;

    const juce::ScopedLock sl (chainLock);

    const bool suspendedHere = ! container->isSuspended();

    if (suspendedHere)
        container->suspendProcessing (true);

    auto layout = getFittedLayout (indexOfPlugin (container));
    const bool hasInstance = container->getPluginInstance() != nullptr;

    if (hasInstance)
        container->releaseResources();

    container->setIoLayout (layout);

    if (hasInstance && getSampleRate() > 0.0)
        container->prepareToPlay (getSampleRate(), getBlockSize());

    if (suspendedHere)
        container->suspendProcessing (false);
}

int ProcessorChain::getMaxChannelCount() const
{
    auto channels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());

    for (auto& container : pluginContainers)
    {
        channels = juce::jmax (channels, container->getTotalNumInputChannels(), container->getTotalNumOutputChannels());

        if (auto* instance = container->getPluginInstance())
            channels = juce::jmax (channels, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    }

    return channels;
}

void ProcessorChain::updateChannelCount()
{
    const juce::ScopedLock sl (chainLock);

    maxChannels = getMaxChannelCount();
    delayLine.setNumChannels (maxChannels);
    prepareToPlay (getSampleRate(), getBlockSize());
}

bool ProcessorChain::canHost (const PluginContainer& container, const juce::AudioProcessor::BusesLayout& layout)
{
    auto* instance = container.getPluginInstance();
    return instance != nullptr && (layout == instance->getBusesLayout() || instance->checkBusesLayoutSupported (layout));
}

void ProcessorChain::changeBusLayout (juce::AudioProcessor::BusesLayout layout)
{
    audioActive = false;

    const juce::ScopedLock sl (chainLock);

    for (const bool isInput : { true, false })
    {
        const auto wanted = isInput ? layout.inputBuses.size() : layout.outputBuses.size();
        bool added = true;

        while (getBusCount (isInput) < wanted && added)
            added = addBus (isInput);

        while (getBusCount (isInput) > wanted)
            if (! removeBus (isInput))
                break;
    }

    setBusesLayout (layout);

    if (auto* router = chainRouterOf (getDataModule()))
        router->nodeChannelsChanged (getProcessorId());

    const auto rate = getSampleRate();
    const auto samplesPerBlock = getBlockSize();

    for (int i = 0; i < pluginContainers.size(); ++i)
    {
        auto& container = *pluginContainers.getReference (i);
        container.suspendProcessing (true);
        container.releaseResources();

        // Each plug-in is asked for the layout of its place in the chain: after the first one,
        // its main input carries the chain's main output.
        auto fitted = getFittedLayout (i);

        if (canHost (container, fitted) || canHost (container, container.getPluginBusesLayout (fitted)))
        {
            container.setIoLayout (fitted);
            container.setBusLayoutUnsupported (false);
        }
        else
        {
            container.setBusLayoutUnsupported (true);
        }

        if (rate > 0.0)
            container.prepareToPlay (rate, samplesPerBlock);

        container.setRateAndBufferSizeDetails (rate, samplesPerBlock);
        container.suspendProcessing (false);
    }

    spreadMonoInput = getBusCount (true) > 0 && getBusCount (false) > 0
                   && getChannelCountOfBus (true, 0) == 1 && getChannelCountOfBus (false, 0) > 1;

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

    if (result && isAddingBuses && isInput)
        outNewBusProperties.busName = "Side Chain";

    return result;
}

void ProcessorChain::showAddPluginMenu (int index, juce::Component* anchor)
{
    auto* model = getDataModule();

    if (model == nullptr || anchor == nullptr)
        return;

    if (index < 0)
        index = pluginContainers.size();

    juce::WeakReference<VnProcessorBase> weakChain (this);

    PluginMenuComponent::getInstance (model->getPluginTypeManager())
        .showMenu (anchor->getScreenBounds(), [weakChain, index] (juce::PluginDescription description)
        {
            auto* target = dynamic_cast<ProcessorChain*> (weakChain.get());
            auto* root = target != nullptr ? target->getDataModule() : nullptr;
            auto* processors = root != nullptr ? root->getProcessorManager() : nullptr;

            if (processors == nullptr)
                return;

            if (auto container = processors->createPlugin (description, 0, target, false))
                target->insertPlugin (container, index);
        });
}

void ProcessorChain::moveInChainView (int position)
{
    if (auto* model = getDataModule())
        model->refreshChainViews (this, position);
}

void ProcessorChain::nameChanged()
{
    const auto containers = pluginContainers;

    for (auto& container : containers)
        container->notifyNameChanged();
}

//==============================================================================
void ProcessorChain::fillParameterTree (juce::ValueTree& parent)
{
    VnProcessorBase::fillParameterTree (parent);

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
    setListen (transform != nullptr ? transform->getButtonState (value, current) : value > 0.0f, false);
    return true;
}

VnControllable* ProcessorChain::findControllable (const juce::String& id)
{
    if (auto* found = VnProcessorBase::findControllable (id))
        return found;

    for (auto& container : pluginContainers)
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
// The chain state tree and chain files
namespace ChainTree
{
    static const juce::Identifier chainViewOrder ("ChainViewOrder");
    static const juce::Identifier chainSettings ("ChainSettings");
    static const juce::Identifier chainPlugins ("ChainPlugins");
    static const juce::Identifier plugin ("Plugin");
    static const juce::Identifier chainSnapshotList ("ChainSnapshotList");
    static const juce::Identifier velunorChain ("VelunorChain");
    static const juce::Identifier pluginUid ("pluginUid");

}

void ProcessorChain::writeToValueTree (juce::ValueTree& tree)
{
    ChainSettingsContainer settings;
    settings.captureFrom (this);
    juce::ValueTree settingsTree (ChainTree::chainSettings);
    settings.writeToValueTree (settingsTree);
    tree.appendChild (settingsTree, nullptr);

    tree.setProperty (ChainTree::chainViewOrder, chainViewOrder, nullptr);

    juce::ValueTree plugins (ChainTree::chainPlugins);

    for (auto& container : pluginContainers)
    {
        juce::ValueTree pluginTree (ChainTree::plugin);
        container->writeToValueTree (pluginTree);
        plugins.appendChild (pluginTree, nullptr);
    }

    tree.appendChild (plugins, nullptr);
    tree.appendChild (snapshotList->toValueTree(), nullptr);
}

void ProcessorChain::restoreFromValueTree (const juce::ValueTree& tree, bool keep, ProjectLoadLogger* log)
{
    if (! tree.isValid())
        return;

    if (keep)
        chainViewOrder = tree.getProperty (ChainTree::chainViewOrder, chainViewOrder);

    const auto settingsTree = tree.getChildWithName (ChainTree::chainSettings);

    if (settingsTree.isValid())
    {
        ChainSettingsContainer settings;
        settings.readFromValueTree (settingsTree);
        settings.applyTo (this, keep);

        // The delay mode and the time-align group are stored with the chain and come back with
        // it: the group first, so that entering mode 1 aligns the right group.
        setAdcGroup (settings.getSettings().adcGroup);
        setDelayMode (juce::jlimit ((int) noDelay, (int) manualDelay, settings.getSettings().delayMode));
    }

    // Plug-ins come through the processor manager's load path: it instantiates only types the
    // catalogue resolves and makes placeholders for the rest.
    juce::HashMap<int, int> newIdsByStoredId;
    const auto plugins = tree.getChildWithName (ChainTree::chainPlugins);
    auto* processors = getDataModule() != nullptr ? getDataModule()->getProcessorManager() : nullptr;

    if (processors != nullptr)
    {
        int position = 0;

        for (const auto& child : plugins)
        {
            if (auto container = processors->loadPlugin (child, false, keep, this, log))
            {
                const auto storedId = (int) (juce::int64) child.getProperty (ChainTree::pluginUid, 0);

                if (storedId != container->getProcessorId())
                    newIdsByStoredId.set (storedId, container->getProcessorId());

                insertPlugin (container, position++);
            }
        }
    }

    snapshotList->fromValueTree (tree.getChildWithName (ChainTree::chainSnapshotList), keep);

    // Plug-ins that did not get their stored ids (duplicates, chain files, ids taken) take the
    // chain snapshots with them.
    if (newIdsByStoredId.size() > 0)
        snapshotList->remapProcessorIds (newIdsByStoredId);

    notifyProcessorChanged();
    notifyStructureChanged (3);
}

int ProcessorChain::getStoredChainId (const juce::ValueTree& tree)
{
    const auto settingsTree = tree.getChildWithName (ChainTree::chainSettings);

    if (! settingsTree.isValid())
        return 0;

    ChainSettingsContainer settings;
    settings.readFromValueTree (settingsTree);
    return settings.getProcessorId();
}

bool ProcessorChain::writeToChainFile (const juce::File& file, juce::String& error)
{
    juce::ValueTree tree (ChainTree::velunorChain);
    writeToValueTree (tree);

    const auto xml = tree.createXml();

    if (xml == nullptr)
    {
        error = juce::translate ("The chain could not be converted to XML.");
        return false;
    }

    // The text goes to a temporary file beside the target, which then replaces it: a write that
    // fails halfway leaves the old file as it was.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
        {
            error = juce::translate ("The file could not be written:") + " " + file.getFullPathName();
            return false;
        }

        xml->writeTo (out);
        out.flush();

        if (out.getStatus().failed())
        {
            error = juce::translate ("The file could not be written:") + " " + file.getFullPathName()
                  + " (" + out.getStatus().getErrorMessage() + ")";
            return false;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = juce::translate ("The file could not be replaced:") + " " + file.getFullPathName();
        return false;
    }

    return true;
}

bool ProcessorChain::loadFromChainFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = juce::translate ("The chain file does not exist:") + " " + file.getFullPathName();
        return false;
    }

    juce::XmlDocument document (file);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
    {
        error = juce::translate ("The file is not a readable chain file:") + " " + file.getFullPathName();

        if (document.getLastParseError().isNotEmpty())
            error << " (" << document.getLastParseError() << ")";

        return false;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    // Any root type is read, but a document with none of the chain's parts is some other file:
    // loading it would only empty the chain.
    const bool hasChainParts = tree.getChildWithName (ChainTree::chainSettings).isValid()
                            || tree.getChildWithName (ChainTree::chainPlugins).isValid()
                            || tree.getChildWithName (ChainTree::chainSnapshotList).isValid();

    if (! tree.isValid() || ! hasChainParts)
    {
        error = juce::translate ("The file is not a readable chain file:") + " " + file.getFullPathName();
        return false;
    }

    removeAllPlugins();
    restoreFromValueTree (tree, false, nullptr);
    return true;
}

void ProcessorChain::saveChainToFile()
{
    const auto file = ModalPrompts::chooseFileToSave (juce::translate ("Save Chain To File"),
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.chain");
    if (file == juce::File())
        return;

    juce::String error;

    if (! writeToChainFile (file, error))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Save Chain To File"), error);
}

void ProcessorChain::loadChainFromFile()
{
    const auto file = ModalPrompts::chooseFileToOpen (juce::translate ("Load Chain From File"),
                                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                      "*.chain");
    if (file == juce::File())
        return;

    juce::String error;

    if (! loadFromChainFile (file, error))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Load Chain From File"), error);
}
