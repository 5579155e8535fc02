#include "model/PluginContainer.h"

#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "engine/ListenProcessor.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginSettingsContainer.h"
#include "model/PluginSnapshotList.h"
#include "model/PluginTypeManager.h"

namespace PluginTree
{
    static const juce::Identifier pluginTypeId ("pluginTypeId");
    static const juce::Identifier pluginTypeName ("pluginTypeName");
    static const juce::Identifier pluginUid ("pluginUid");
}

namespace
{
    /** Bytes a juce::MidiBuffer stores per event besides the message: position and size. */
    constexpr int midiEventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    /** Replaces dest's events with source's, as many as fit into the capacity (the bytes
        reserved in dest): events beyond it are dropped rather than allocating on the audio
        thread. */
    // audio thread: no locks, no allocation
    void copyMidiWithinCapacity (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int capacity) noexcept
    {
        dest.clear();

        for (const auto metadata : source)
        {
            if (dest.data.size() + midiEventHeaderBytes + metadata.numBytes > capacity)
                break;

            dest.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        }
    }
}

//==============================================================================
PluginContainer::PluginContainer (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* root)
    : PluginContainerBase (std::move (instance), root),
      snapshotList (std::make_unique<PluginSnapshotList> (*this))
{
    attachPluginInstance();
}

PluginContainer::~PluginContainer()
{
    masterReference.clear();
    snapshotList.reset();
    hostedParameters.clear();
}

SnapshotListBase* PluginContainer::getSnapshotList()
{
    return snapshotList.get();
}

//==============================================================================
void PluginContainer::attachPluginInstance()
{
    if (plugin == nullptr)
        return;

    plugin->addListener (this);

    hostedParameters.clearQuick();
    hostedParameters.addArray (juce::AudioProcessor::getParameters());
    hostedParameters.addArray (plugin->getParameters());

    plugin->setPlayHead (getPlayHead());
    setLatencySamples (plugin->getLatencySamples());

    snapshotList->updateValidity (this);

    numChannelsChanged();
    notifyProcessorChanged();
    notifyLayoutChanged();
    notifyStructureChanged (vnProcessorListener::pluginInstanceReplaced);
}

void PluginContainer::swapPluginInstance (std::unique_ptr<juce::AudioPluginInstance>& other)
{
    setSuspended (true);

    if (plugin != nullptr)
        plugin->removeListener (this);

    std::swap (plugin, other);

    if (plugin != nullptr)
    {
        // The new instance may have other bus counts than the old one; the container follows it
        // before it takes the instance's layout.
        plugin->releaseResources();
        attachPluginInstance();
        matchBusCountsToInstance();
        setBusesLayoutWithoutEnabling (plugin->getBusesLayout());
    }

    setSuspended (false);
}

juce::PluginDescription PluginContainer::getPluginDescription() const
{
    return plugin != nullptr ? plugin->getPluginDescription() : juce::PluginDescription();
}

int PluginContainer::getPluginLatencySamples() const
{
    return plugin != nullptr ? plugin->getLatencySamples() : 0;
}

const juce::Array<juce::AudioProcessorParameter*>& PluginContainer::getPluginParameters() const
{
    return plugin != nullptr ? plugin->getParameters() : juce::AudioProcessor::getParameters();
}

//==============================================================================
bool PluginContainer::isHiDpiAware() const
{
    auto* model = getDataModule();
    auto* catalogue = model != nullptr ? model->getPluginTypeManager() : nullptr;

    return catalogue == nullptr || plugin == nullptr || catalogue->isHiDpiAware (getPluginDescription());
}

void PluginContainer::setUseMinimalView (bool shouldUseMinimalView)
{
    useMinimalView = shouldUseMinimalView;
    notifyProcessorChanged();
}

void PluginContainer::setWindowBounds (juce::Point<int> position, juce::Point<int> size) noexcept
{
    windowBounds = { position.x, position.y, size.x, size.y };
}

//==============================================================================
void PluginContainer::writeToValueTree (juce::ValueTree& tree)
{
    const auto description = getPluginDescription();

    tree.setProperty (PluginTree::pluginTypeId, getPluginIdentifier(), nullptr);
    tree.setProperty (PluginTree::pluginTypeName, description.descriptiveName, nullptr);
    tree.setProperty (PluginTree::pluginUid, (juce::int64) (juce::uint32) getProcessorId(), nullptr);

    PluginSettingsContainer (this).writeToValueTree (tree);

    writeBusLayout (tree);
}

int PluginContainer::getMaxSupportedChannels (bool isInput, int busIndex) const
{
    auto* bus = plugin != nullptr ? plugin->getBus (isInput, busIndex) : nullptr;
    return bus != nullptr ? juce::jmax (0, bus->getMaxSupportedChannels (64)) : 0;
}

void PluginContainer::setMaximumChannelCounts()
{
    setBusChannelCountByIndex (getMaxSupportedChannels (true, 0), 0, true);
    setBusChannelCountByIndex (getMaxSupportedChannels (false, 0), 0, false);
}

void PluginContainer::refreshChannels()
{
    numChannelsChanged();

    if (auto* model = getDataModule())
        if (auto* core = model->getAudioCore())
            core->getRouter().nodeChannelsChanged (getProcessorId());
}

//==============================================================================
const juce::String PluginContainer::getName() const
{
    const auto& stored = getStoredName();
    return stored.isNotEmpty() ? stored : getPluginDescription().descriptiveName;
}

void PluginContainer::setSuspended (bool shouldBeSuspended)
{
    if (shouldBeSuspended)
    {
        // Takes the callback lock: returns once no audio pass is inside the instance.
        suspendProcessing (true);

        if (plugin != nullptr)
        {
            plugin->suspendProcessing (true);
            plugin->releaseResources();
        }

        return;
    }

    auto* model = getDataModule();
    auto* core = model != nullptr ? model->getAudioCore() : nullptr;

    prepareToPlay (core != nullptr ? core->getSampleRate() : 48000.0,
                   core != nullptr ? core->getBufferSize() : 512);

    if (plugin != nullptr)
        plugin->suspendProcessing (false);

    suspendProcessing (false);
}

bool PluginContainer::hasAudioInput() const    { return getTotalNumInputChannels() > 0 && ! isPartOfChain(); }
bool PluginContainer::hasAudioOutput() const   { return getTotalNumOutputChannels() > 0 && ! isPartOfChain(); }
bool PluginContainer::hasMidiInput() const     { return acceptsMidi() && ! isPartOfChain(); }
bool PluginContainer::hasMidiOutput() const    { return producesMidi() && ! isPartOfChain(); }

juce::String PluginContainer::getPluginIdentifier() const
{
    return plugin != nullptr ? getPluginDescription().createIdentifierString() : juce::String();
}

const juce::Array<juce::AudioProcessorParameter*>& PluginContainer::getHostedParameters() const
{
    return plugin != nullptr ? hostedParameters : juce::AudioProcessor::getParameters();
}

bool PluginContainer::setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput)
{
    // The instance's bus changes too: no audio pass may run meanwhile, and the instance is
    // released while its layout changes (the processor base prepares it again).
    const bool wasSuspended = isSuspended();

    if (! wasSuspended)
        suspendProcessing (true);

    if (auto* bus = plugin != nullptr ? plugin->getBus (isInput, busIndex) : nullptr)
    {
        plugin->releaseResources();
        numChannels = juce::jmin (numChannels, juce::jmax (0, bus->getMaxSupportedChannels (128)));

        if (numChannels != bus->getNumberOfChannels())
            bus->setNumberOfChannels (numChannels);
    }

    const auto result = VnProcessorBase::setBusChannelCountByIndex (numChannels, busIndex, isInput);

    if (! wasSuspended)
        suspendProcessing (false);

    return result;
}

juce::String PluginContainer::getControllableType()
{
    return plugin != nullptr ? "plugin-UID" + juce::String (getPluginDescription().uniqueId) : juce::String ("no plugin");
}

void PluginContainer::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    const auto touch = [weak = juce::WeakReference<PluginContainer> (this), parameterIndex]
    {
        auto* container = weak.get();

        if (container == nullptr || container->plugin == nullptr)
            return;

        auto* parameter = container->plugin->getParameters()[parameterIndex];
        auto manager = container->getControllerManager();

        if (parameter != nullptr && manager != nullptr)
            manager->parameterTouched (container, parameterIndex, parameter->getValue());
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        touch();
    else
        juce::MessageManager::callAsync (touch);
}

//==============================================================================
void PluginContainer::copyDryBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Fits the storage sized in prepareToPlay (checked by the caller): no allocation.
    dryBuffer.setSize (buffer.getNumChannels(), buffer.getNumSamples(), false, false, true);

    if (buffer.hasBeenCleared())
    {
        dryBuffer.clear();
        return;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, 0, buffer.getNumSamples());
}

void PluginContainer::crossfadeStep (juce::AudioBuffer<float>& buffer, bool bypassPath) noexcept
{
    auto& ramp = getProcessRamp();

    if (bypassPath)
        ramp.crossfadeBuffers (buffer, dryBuffer, buffer);
    else
        ramp.crossfadeBuffers (dryBuffer, buffer, buffer);
}

void PluginContainer::pushToListenBus (const juce::AudioBuffer<float>& buffer) noexcept
{
    // The audio core holds the listen bus from its construction to its destruction.
    if (auto* model = getDataModule())
        if (auto* core = model->getAudioCore())
            if (auto listenBus = core->getListenProcessor())
                listenBus->pushListenBuffer (buffer, getNumChannels (false));
}

void PluginContainer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    drainToBuffer (midi);

    // The message thread holds this lock while it suspends, prepares or releases the container:
    // the block is skipped then instead of waiting.
    const juce::ScopedTryLock callbackGuard (getCallbackLock());
    auto* instance = plugin.get();

    if (! callbackGuard.isLocked() || isSuspended() || instance == nullptr
         || buffer.getNumChannels() < juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()))
    {
        buffer.clear();
        return;
    }

    auto& state = getProcessingState();
    auto& midiSettings = getMidiProperties();

    const bool bypassPath = state.bypassed.load() || ! state.enabled.load();
    const bool crossfading = getProcessRamp().rampActive.load()
                              && dryBufferFits (buffer.getNumChannels(), buffer.getNumSamples());

    if (crossfading)
        copyDryBlock (buffer);

    pushMidiActivity (midi);

    if (midiSettings.consumeNoteReleaseRequest())
        releaseHeldNotes();

    midiSettings.processMidi (midi);

    const bool thru = midiSettings.isMidiThru();

    if (thru)
        copyMidiWithinCapacity (midi, midiWorkBuffer, thruBufferCapacity);

    state.applyInputGain (buffer);
    pushInputLevels (buffer);

    if (! needsProcessing())
    {
        if (crossfading)
            crossfadeStep (buffer, bypassPath);
    }
    else if (bypassPath && ! crossfading)
    {
        instance->processBlockBypassed (buffer, midi);

        if (isListening())
            pushToListenBus (buffer);
    }
    else
    {
        if (applyInputGainTwice.load())
            state.applyInputGain (buffer);

        instance->processBlock (buffer, midi);

        if (isListening())
            pushToListenBus (buffer);

        if (crossfading)
            crossfadeStep (buffer, bypassPath);
    }

    state.applyOutputGain (buffer);
    pushOutputLevels (buffer);

    auto& muteFade = getMuteRamp();

    if (! state.muteAffectsInput.load() && (state.audioMute.load() || muteFade.rampActive.load()))
    {
        if (muteFade.rampActive.load())
            muteFade.applyToBuffer (buffer);
        else
            buffer.clear();
    }

    // MIDI out: with thru on the filtered input leaves the node instead of the instance's
    // output; right after thru was switched off one empty block leaves it and held notes end.
    const bool thruSwitchedOff = midiSettings.consumeThruOffPending();

    if (thruSwitchedOff)
    {
        midiWorkBuffer.clear();
        releaseHeldNotes();
    }

    if (thru || thruSwitchedOff)
    {
        // midi held these events before the instance ran, so its storage takes them back.
        midi.clear();
        midi.addEvents (midiWorkBuffer, 0, -1, 0);
    }

    processedBlock = true;
}

//==============================================================================
bool isSamePluginIdentifier (const juce::String& a, const juce::String& b)
{
    const auto fieldsOfA = juce::StringArray::fromTokens (a, "-", {});
    const auto fieldsOfB = juce::StringArray::fromTokens (b, "-", {});

    return fieldsOfA.size() >= 2 && fieldsOfB.size() >= 2
        && fieldsOfA[0].equalsIgnoreCase (fieldsOfB[0])
        && fieldsOfA[1].equalsIgnoreCase (fieldsOfB[1]);
}
