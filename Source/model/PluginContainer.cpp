/*
 * Runs one hosted plug-in instance as a processor of the program and keeps the container's buses,
 * latency and parameter list in step with it. The message thread exchanges or reshapes the
 * instance between suspending and resuming, and processBlock gives silence meanwhile instead of
 * waiting. In a block the audio passes input gain, the instance or its bypass, the fade between
 * both, output gain and mute, with level readings in between. Controller ids below
 * enableProcessingId address the instance's parameters; the rest goes to the processor base or the
 * plug-in window. The model root, the audio core and the instance can each be null.
 */
#include "model/PluginContainer.h"

#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "engine/ListenProcessor.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/MainContent.h"
#include "model/PluginSettingsContainer.h"
#include "model/PluginSnapshotList.h"
#include "model/PluginTreeIds.h"
#include "model/PluginTypeManager.h"
#include "services/ModalPrompts.h"
#include "control/ControllerTransformOptions.h"
#include "engine/ProcessorChain.h"
#include "model/ProcessorManager.h"

//==============================================================================
PluginContainer::PluginContainer (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* root)
    : PluginContainerBase (std::move (instance), root),
      snapshotList (std::make_unique<PluginSnapshotList> (*this))
{
    // Done in the body because attaching calls the snapshot list, which must exist by then.
    attachPluginInstance();
}

PluginContainer::~PluginContainer()
{
    // Comes first, so that a parameter touch still waiting in the message queue finds null. The
    // snapshot list, which was given a reference to this container, goes while the container is
    // still whole.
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

    // The list holds bare pointers to parameters that the container and the instance own, so it
    // has to be rebuilt whenever another instance comes in. The container's own parameters precede
    // the instance's.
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

    // Inside a chain, the chain fits the new instance to its place and recomputes its latency.
    if (isPartOfChain())
    {
        if (auto* holdingChain = getParentChain())
        {
            holdingChain->preparePlugin (this);
            holdingChain->updateLatency();
        }
    }
}

void PluginContainer::swapPluginInstance (std::unique_ptr<juce::AudioPluginInstance>& other)
{
    setSuspended (true);

    if (plugin != nullptr)
        plugin->removeListener (this);

    // The caller gets the old instance back in other, suspended and released, and owns it from
    // here. It can be put back with a second call, which resumes it. If other was null, the
    // container stays without an instance and processBlock outputs silence.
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

    // Counts as aware when there is no catalogue to ask or no instance to ask about.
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
    // The step through uint32 keeps an id with its top bit set positive: 0xFFFFFFFF is stored as
    // 4294967295, not as -1.
    tree.setProperty (PluginTree::pluginUid, (juce::int64) (juce::uint32) getProcessorId(), nullptr);

    PluginSettingsContainer (this).writeToValueTree (tree);

    writeBusLayout (tree);
}

int PluginContainer::getMaxSupportedChannels (bool isInput, int busIndex) const
{
    auto* bus = plugin != nullptr ? plugin->getBus (isInput, busIndex) : nullptr;
    // JUCE can answer -1 when the bus supports no channel count up to the limit; that becomes 0,
    // as does a missing bus.
    return bus != nullptr ? juce::jmax (0, bus->getMaxSupportedChannels (64)) : 0;
}

void PluginContainer::setMaximumChannelCounts()
{
    setBusChannelCountByIndex (getMaxSupportedChannels (true, 0), 0, true);
    // Asked only after the input bus has changed, because the counts a bus supports can depend on
    // the layout of the other buses.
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

    // Resuming prepares the container first and lifts the suspension afterwards. Without a chain
    // that has a sample rate the audio core's settings apply, and without a core 48000 Hz and 512
    // samples.
    auto* model = getDataModule();
    auto* core = model != nullptr ? model->getAudioCore() : nullptr;
    auto* holdingChain = isPartOfChain() ? getParentChain() : nullptr;

    // Inside a chain the container runs at the chain's rate and block size.
    if (holdingChain != nullptr && holdingChain->getSampleRate() > 0.0)
        prepareToPlay (holdingChain->getSampleRate(), holdingChain->getBlockSize());
    else
        prepareToPlay (core != nullptr ? core->getSampleRate() : 48000.0,
                       core != nullptr ? core->getBufferSize() : 512);

    // The instance is resumed before the container. processBlock tests the container's flag, so no
    // block gets through until both are ready.
    if (plugin != nullptr)
        plugin->suspendProcessing (false);

    suspendProcessing (false);
}

// Inside a chain these four answer false, even though the buses and the MIDI abilities are still
// there.
bool PluginContainer::hasAudioInput() const    { return getTotalNumInputChannels() > 0 && ! isPartOfChain(); }
bool PluginContainer::hasAudioOutput() const   { return getTotalNumOutputChannels() > 0 && ! isPartOfChain(); }
bool PluginContainer::hasMidiInput() const     { return acceptsMidi() && ! isPartOfChain(); }
bool PluginContainer::hasMidiOutput() const    { return producesMidi() && ! isPartOfChain(); }

juce::String PluginContainer::getPluginIdentifier() const
{
    // A placeholder answers with the identifier stored in it, so writeToValueTree saves that
    // plug-in's identifier and not the placeholder's own.
    if (isPlaceholder() && storedPluginIdentifier.isNotEmpty())
        return storedPluginIdentifier;

    return plugin != nullptr ? getPluginDescription().createIdentifierString() : juce::String();
}

juce::ValueTree PluginContainer::getKeptPluginState()
{
    if (! isPlaceholder() || ! storedPluginState.isValid())
        return {};

    juce::MemoryBlock chunk;
    getStateInformation (chunk);
    // The kept state goes out with the chunk the container reports now and its present id, not
    // with those it was stored with.
    return PluginSnapshot::withChunkAndProcessorId (storedPluginState, chunk, getProcessorId());
}

const juce::Array<juce::AudioProcessorParameter*>& PluginContainer::getHostedParameters() const
{
    // After a swap that left no instance, hostedParameters still points at the parameters of the
    // old one, so the container's own list is returned.
    return plugin != nullptr ? hostedParameters : juce::AudioProcessor::getParameters();
}

bool PluginContainer::setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput)
{
    // The instance's bus changes too: no audio pass may run meanwhile, and the instance is
    // released while its layout changes (the processor base prepares it again).
    const bool wasSuspended = isSuspended();

    // A container that was suspended already stays so at the end; only a suspension made here is
    // lifted here.
    if (! wasSuspended)
        suspendProcessing (true);

    if (auto* bus = plugin != nullptr ? plugin->getBus (isInput, busIndex) : nullptr)
    {
        plugin->releaseResources();
        // Asking for 6 channels on a bus that supports at most 2 gives 2. The reduced number also
        // goes to the processor base below, so that container and instance get the same count.
        // Without an instance or such a bus the request is passed on unchanged.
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
    // A plug-in may begin a gesture on another thread, so the work is posted unless this is the
    // message thread already. By the time it runs the container may be gone or hold another
    // instance, so both are looked up afresh; an index out of range gives a null parameter.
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

    // bypassPath names the state being switched to. Going into bypass, the processed signal fades
    // out and the dry copy fades in; coming back, the roles are reversed. Either way the result
    // lands in buffer.
    if (bypassPath)
        ramp.crossfadeBuffers (buffer, dryBuffer, buffer);
    else
        ramp.crossfadeBuffers (dryBuffer, buffer, buffer);
}

// The buffer can have more channels than the container has outputs, for example with more inputs
// than outputs, so the output count is passed along.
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

    // An instance with 2 inputs and 4 outputs needs a buffer of 4 channels, since it works in
    // place. A skipped block is cleared, or the unprocessed input would leave as output.
    if (! callbackGuard.isLocked() || isSuspended() || instance == nullptr
         || buffer.getNumChannels() < juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()))
    {
        buffer.clear();
        return;
    }

    auto& state = getProcessingState();
    auto& midiSettings = getMidiProperties();

    // Read once for the whole block, so a switch made on the message thread meanwhile cannot send
    // the block down one path and fade it for the other. Being disabled takes the same path as
    // being bypassed.
    const bool bypassPath = state.bypassed.load() || ! state.enabled.load();
    const bool crossfading = getProcessRamp().rampActive.load()
                              && dryBufferFits (buffer.getNumChannels(), buffer.getNumSamples());

    // The instance overwrites the buffer in place, so the dry side of the fade has to be copied
    // before it runs.
    if (crossfading)
        copyDryBlock (buffer);

    pushMidiActivity (midi);

    if (midiSettings.consumeNoteReleaseRequest())
        releaseHeldNotes();

    midiSettings.processMidi (midi);

    // Taken after the filtering and before the instance runs, which may replace the events in the
    // buffer with its own.
    const bool thru = keepMidiForThru (midi);

    state.applyInputGain (buffer);
    pushInputLevels (buffer);

    // The instance is left out here, but a running fade still takes its step so that it comes to
    // an end.
    if (! needsProcessing())
    {
        if (crossfading)
            crossfadeStep (buffer, bypassPath);
    }
    else if (bypassPath && ! crossfading)
    {
        // Settled bypass only. While the fade into bypass runs, the branch below is taken instead,
        // because the fade still needs the instance's processed output.
        instance->processBlockBypassed (buffer, midi);

        if (isListening())
            pushToListenBus (buffer);
    }
    else
    {
        if (applyInputGainTwice.load())
            state.applyInputGain (buffer);

        instance->processBlock (buffer, midi);

        // Tapped ahead of the fade, the output gain and the mute below, so none of these changes
        // what the listen bus gets.
        if (isListening())
            pushToListenBus (buffer);

        if (crossfading)
            crossfadeStep (buffer, bypassPath);
    }

    state.applyOutputGain (buffer);
    // Measured before the mute below, so the meters go on showing the signal while the output is
    // muted.
    pushOutputLevels (buffer);

    auto& muteFade = getMuteRamp();

    // A running ramp is reason enough to enter, so an unmute still fades in when audioMute is
    // already false. Once the ramp is over, audioMute alone decides and the buffer is cleared.
    if (! state.muteAffectsInput.load() && (state.audioMute.load() || muteFade.rampActive.load()))
    {
        if (muteFade.rampActive.load())
            muteFade.applyToBuffer (buffer);
        else
            buffer.clear();
    }

    // MIDI out: with thru on the filtered input leaves the node instead of the instance's.
    applyMidiThru (midi, thru);

    // Skipped blocks return earlier and do not set this.
    processedBlock = true;
}

//==============================================================================
// Controls, texts and context menu

juce::String PluginContainer::getDisplayName() const
{
    if (isPartOfChain())
        if (auto* parent = getParentChain())
            return parent->getName() + " - " + getName();

    return getName();
}

juce::String PluginContainer::getInfoText() const
{
    if (plugin == nullptr)
        return {};

    const auto description = getPluginDescription();
    auto manufacturer = description.manufacturerName;

    if (manufacturer.length() > 10)
        manufacturer = manufacturer.substring (0, 10) + ".";

    const auto format = description.pluginFormatName == "AudioUnit" ? juce::String ("AU") : description.pluginFormatName;
    juce::String latency;

    // The rate can be 0 before the instance is prepared, and the division needs it. 480 samples at
    // 48000 Hz read as 10.0ms.
    if (plugin->getSampleRate() > 0.0)
        latency = " Latency: " + juce::String ((double) plugin->getLatencySamples() / plugin->getSampleRate() * 1000.0, 1) + "ms";

    return description.descriptiveName + " by " + manufacturer + " (" + format + ") " + latency;
}

void PluginContainer::fillParameterTree (juce::ValueTree& parent)
{
    VnProcessorBase::fillParameterTree (parent);

    auto window = createControllerMapNode (*this, -1, "Plugin Window");
    window.appendChild (createControllerMapNode (*this, pluginWindowId, "Show/Hide Plugin Editor"), nullptr);
    parent.appendChild (window, nullptr);

    auto group = createControllerMapNode (*this, -1, "Plugin Parameters");
    const auto& parameters = getHostedParameters();
    // Parameters beyond maxControllerParameters get no node, which bounds the tree for plug-ins
    // with very long lists.
    const auto count = juce::jmin (parameters.size(), maxControllerParameters);

    for (int i = 0; i < count; ++i)
        group.appendChild (createControllerMapNode (*this, i, parameters.getUnchecked (i)->getName (30).substring (0, 30)), nullptr);

    parent.appendChild (group, nullptr);
}

bool PluginContainer::setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source)
{
    // The processor base's ids, and every id while select mode holds this processor back.
    if (VnProcessorBase::setParameterValue (parameterId, value, transform, source))
        return true;

    if (parameterId == pluginWindowId)
    {
        auto* model = getDataModule();
        const bool open = model != nullptr && model->isPluginWindowOpen (getProcessorId());
        // A transform works out the new state from the value and whether the window is open now.
        // Without one, 0 hides the window and anything above shows it.
        const bool show = transform != nullptr ? transform->getButtonState (value, open) : value > 0.0f;

        if (model != nullptr)
            model->setPluginWindowVisible (getProcessorId(), show);

        return true;
    }

    if (plugin != nullptr && parameterId >= 0 && parameterId < enableProcessingId)
    {
        if (auto* parameter = plugin->getParameters()[parameterId])
        {
            const auto current = parameter->getValue();
            // JUCE parameters take normalised values, so a transform result of 1.2 is set as 1.
            const auto newValue = juce::jlimit (0.0f, 1.0f, transform != nullptr ? transform->apply (value, current) : value);
            // In JUCE setValue does not itself notify the parameter's listeners, hence the
            // feedback queued next, which carries the source of the change.
            parameter->setValue (newValue);
            queueParameterFeedback (parameterId, newValue, source);
        }
    }

    return true;
}

float PluginContainer::getParameterValue (int parameterId)
{
    if (plugin != nullptr && parameterId >= 0 && parameterId < enableProcessingId)
        if (auto* parameter = plugin->getParameters()[parameterId])
            return parameter->getValue();

    // Also reached for an id below enableProcessingId that the instance has no parameter for; the
    // name and text methods return an empty string then.
    return VnProcessorBase::getParameterValue (parameterId);
}

const juce::String PluginContainer::getParameterName (int parameterId)
{
    if (parameterId >= enableProcessingId)
        return VnProcessorBase::getParameterName (parameterId);

    if (plugin != nullptr && parameterId >= 0)
        if (auto* parameter = plugin->getParameters()[parameterId])
            return parameter->getName (32).substring (0, 32);

    return {};
}

const juce::String PluginContainer::getParameterText (int parameterId)
{
    if (parameterId >= enableProcessingId)
        return VnProcessorBase::getParameterText (parameterId);

    if (plugin != nullptr && parameterId >= 0)
        if (auto* parameter = plugin->getParameters()[parameterId])
            return parameter->getCurrentValueAsText();

    return {};
}

void PluginContainer::showContextMenu (juce::Component* invoker)
{
    auto* model = getDataModule();
    auto* manager = model != nullptr ? model->getProcessorManager() : nullptr;
    const auto id = getProcessorId();

    juce::PopupMenu menu;
    menu.addItem (renameItem, juce::translate ("Rename plugin"));
    menu.addItem (replaceItem, juce::translate ("Replace plugin"));
    menu.addItem (duplicateItem, juce::translate ("Duplicate Plugin"));
    menu.addItem (removeItem, isPartOfChain() ? juce::translate ("Remove plugin from chain")
                                              : juce::translate ("Remove plugin from project"));
    menu.addSeparator();
    menu.addItem (showButtonsItem, juce::translate ("Show buttons in plugin window"), true, ! useMinimalView);
    menu.addItem (centreWindowItem, juce::translate ("Center plugin window on screen"));
    menu.addItem (updateThumbnailItem, juce::translate ("Update thumbnail image"));
    // A chain sets the buses of its plug-ins itself.
    menu.addItem (ioConfigurationItem, juce::translate ("I/O Configuration"), ! isPartOfChain());
    menu.addSeparator();
    menu.addItem (exportItem, juce::translate ("Export settings to file"));
    menu.addItem (importItem, juce::translate ("Import settings from file"));
    menu.addItem (copyItem, juce::translate ("Copy settings"));
    menu.addItem (pasteItem, juce::translate ("Paste settings"), manager != nullptr && manager->hasCopiedSettings());

    juce::PopupMenu::Item hiDpi (juce::translate ("Plugin is not High-DPI aware"));
    hiDpi.setTicked (! isHiDpiAware());
    hiDpi.setAction ([weak = juce::WeakReference<PluginContainer> (this)]
    {
        if (auto* container = weak.get())
            if (auto* root = container->getDataModule())
                if (auto* catalogue = root->getPluginTypeManager())
                    catalogue->toggleHiDpiAware (container->getPluginDescription());
    });
    menu.addItem (std::move (hiDpi));

    auto options = juce::PopupMenu::Options();

    if (invoker != nullptr)
        options = options.withTargetComponent (invoker);

    const auto screenArea = invoker != nullptr ? invoker->getScreenBounds() : juce::Rectangle<int>();

    // This container may go while the menu is open, and the chosen action may remove it: from
    // here on only the id and the manager (which lives as long as the model) are used, and the
    // manager looks the plug-in up again.
    const auto chosen = ModalPrompts::showPopupMenu ({}, menu, options);

    if (manager == nullptr || chosen == 0)
        return;

    auto self = manager->getPluginById (id);

    if (self == nullptr)
        return;

    switch (chosen)
    {
        case renameItem:          self->showRenameDialog(); break;
        case replaceItem:         manager->showReplacePluginMenu (id, screenArea); break;
        case duplicateItem:       manager->duplicatePlugin (id, 0); break;
        case removeItem:          manager->removeProcessorWithConfirmation (id); break;
        case showButtonsItem:     self->setUseMinimalView (! self->getUseMinimalView()); break;
        case exportItem:          manager->exportPluginSettings (id); break;
        case importItem:          manager->importPluginSettings (id); break;
        case copyItem:            manager->copyPluginSettings (id); break;
        case pasteItem:           manager->pastePluginSettings (id); break;

        case centreWindowItem:
            if (auto* windows = model->getMainContent())
                windows->centrePluginWindow (id);
            break;

        case updateThumbnailItem:
            if (auto* windows = model->getMainContent())
                windows->updatePluginThumbnail (id);
            break;

        case ioConfigurationItem:
            // The plug-in is suspended while its buses change: its window goes first.
            if (auto* ui = model->getMainContent())
            {
                ui->hidePluginWindow (id);
                ui->showIOConfigurationWindow (*self);
            }
            break;

        // The High-DPI item has no case here, as its own action does the work.
        default:
            break;
    }
}

//==============================================================================
bool isSamePluginIdentifier (const juce::String& a, const juce::String& b)
{
    // Only the first two fields between dashes count, without regard to case:
    // "VST3-Reverb-1a2b-3c" and "vst3-reverb-99-0" are the same plug-in. Both sides need at least
    // two fields, so two equal strings without a dash do not match.
    const auto fieldsOfA = juce::StringArray::fromTokens (a, "-", {});
    const auto fieldsOfB = juce::StringArray::fromTokens (b, "-", {});

    return fieldsOfA.size() >= 2 && fieldsOfB.size() >= 2
        && fieldsOfA[0].equalsIgnoreCase (fieldsOfB[0])
        && fieldsOfA[1].equalsIgnoreCase (fieldsOfB[1]);
}
