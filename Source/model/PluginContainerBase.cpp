/*
 * Forwards the processor calls of the audio graph to the hosted plug-in instance and keeps the
 * container's own buses, latency and play head in step with it. Nearly every call tolerates a
 * missing instance and then gives a neutral answer. Bus changes travel both ways: adding or
 * removing a container bus asks the instance first, while matchBusCountsToInstance makes the
 * container follow an instance that already differs. A stored layout goes from readBusLayout
 * through collectStoredBuses to setIoLayout, where the layout the instance ends up with decides
 * what the container takes over. Changes reported by the instance come back through the listener
 * callbacks at the end.
 */
#include "model/PluginContainerBase.h"

#include "engine/AudioCore.h"
#include "engine/ProcessorChain.h"
#include "model/PluginInstanceDisposal.h"
#include "model/PluginTreeIds.h"
#include "storage/PlainXmlParser.h"
#include "storage/StoredChannelLayout.h"

//==============================================================================
juce::AudioProcessor::BusesProperties PluginContainerBase::busesPropertiesOf (const juce::AudioPluginInstance* instance)
{
    BusesProperties properties;

    // Without an instance the container starts with no buses at all.
    if (instance == nullptr)
        return properties;

    // Takes each bus's default layout, not the one the instance currently uses; a differing
    // current layout has to be carried over later, as setIoLayout does.
    for (const bool isInput : { true, false })
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
            if (auto* bus = instance->getBus (isInput, i))
                properties.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());

    return properties;
}

// The base class is initialised before the members, so the buses are read through instance.get()
// while the pointer still owns the plug-in; only then is it moved into the member.
PluginContainerBase::PluginContainerBase (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* root)
    : VnProcessorBase (root, busesPropertiesOf (instance.get())),
      plugin (std::move (instance))
{
}

PluginContainerBase::~PluginContainerBase()
{
    // Comes first, so that a change still waiting to be delivered can't reach a container that is
    // being destroyed.
    instanceChangeRelay.cancelPendingUpdate();

    if (plugin != nullptr)
    {
        // The listener goes before the instance is suspended and released, because either step may
        // make the instance report changes to this half-destroyed object.
        plugin->removeListener (this);
        plugin->suspendProcessing (true);
        plugin->releaseResources();
        // Ownership passes to PluginInstanceDisposal instead of the instance being deleted here.
        PluginInstanceDisposal::release (std::move (plugin));
    }

    dryBuffer.setSize (0, 0);
}

//==============================================================================
void PluginContainerBase::setParentChain (bool isPartOfChain, ProcessorChain* holdingChain)
{
    partOfChain = isPartOfChain;
    // A plain, non-owning pointer that handleInstanceChange dereferences. Whoever removes the
    // container from its chain or destroys the chain must call this again with null first.
    parentChain = holdingChain;
    setParentChainId (holdingChain != nullptr ? holdingChain->getProcessorId() : 0);
}

//==============================================================================
void PluginContainerBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Under the callback lock: an audio pass that runs meanwhile skips its block instead of
    // meeting a scratch buffer or an instance that is being re-prepared.
    const juce::ScopedLock sl (getCallbackLock());

    // A device that isn't open yet can report a rate of 0; the instance is then prepared at 48000
    // instead, and a negative block size becomes 0.
    if (sampleRate <= 0.0)
        sampleRate = 48000.0;

    maximumExpectedSamplesPerBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    // Inputs and outputs share one buffer, so the dry copy needs the larger count: 1 input and 2
    // outputs give 2 channels.
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

    // Allocates only when the size differs. Preparing again with 2 channels and 512 samples keeps
    // the buffer along with its old contents, which are not cleared in that case.
    if (numChannels != preparedDryChannels || maximumExpectedSamplesPerBlock != preparedDrySamples)
    {
        dryBuffer.setSize (numChannels, maximumExpectedSamplesPerBlock);
        dryBuffer.clear();
        preparedDryChannels = numChannels;
        preparedDrySamples = maximumExpectedSamplesPerBlock;
    }

    if (plugin != nullptr)
        plugin->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    VnProcessorBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

bool PluginContainerBase::dryBufferFits (int numChannels, int numSamples) const noexcept
{
    // Compares with the sizes noted by prepareToPlay. Prepared for 2 channels and 512 samples, a
    // block of 2 by 256 fits and one of 2 by 1024 doesn't; a caller must not copy a block that
    // doesn't fit, since the buffer would have to grow or be overrun.
    return numChannels <= preparedDryChannels && numSamples <= preparedDrySamples;
}

void PluginContainerBase::releaseResources()
{
    // Takes the same lock as prepareToPlay, so the instance isn't released in the middle of a
    // block that holds it. The dry buffer and its noted sizes stay, and preparing with the same
    // sizes needs no new allocation.
    const juce::ScopedLock sl (getCallbackLock());

    if (plugin != nullptr)
        plugin->releaseResources();
}

void PluginContainerBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Without an instance the buffer and the MIDI are left as they came in, so both pass through.
    if (plugin != nullptr)
        plugin->processBlockBypassed (buffer, midi);
}

bool PluginContainerBase::canAddBus (bool isInput) const
{
    if (plugin == nullptr)
        return true;

    // An instance with more buses than the container counts as a yes without being asked, because
    // canApplyBusCountChange then only follows it. With 1 container bus and 2 instance buses the
    // answer is true even if the instance can't add a third.
    return plugin->getBusCount (isInput) > getBusCount (isInput) || plugin->canAddBus (isInput);
}

bool PluginContainerBase::canRemoveBus (bool isInput) const
{
    if (plugin == nullptr)
        return false;

    // The mirror of canAddBus: a container with 3 buses may drop one when the instance has only 2,
    // whatever the instance says about removing its own.
    return plugin->getBusCount (isInput) < getBusCount (isInput) || plugin->canRemoveBus (isInput);
}

bool PluginContainerBase::supportsDoublePrecisionProcessing() const   { return plugin != nullptr && plugin->supportsDoublePrecisionProcessing(); }
double PluginContainerBase::getTailLengthSeconds() const              { return plugin != nullptr ? plugin->getTailLengthSeconds() : 0.0; }
bool PluginContainerBase::acceptsMidi() const                         { return plugin != nullptr && plugin->acceptsMidi(); }
bool PluginContainerBase::producesMidi() const                        { return plugin != nullptr && plugin->producesMidi(); }
bool PluginContainerBase::supportsMPE() const                         { return plugin != nullptr && plugin->supportsMPE(); }
bool PluginContainerBase::isMidiEffect() const                        { return plugin != nullptr && plugin->isMidiEffect(); }

void PluginContainerBase::reset()
{
    if (plugin != nullptr)
        plugin->reset();
}

juce::AudioProcessorEditor* PluginContainerBase::createEditor()   { return plugin != nullptr ? plugin->createEditor() : nullptr; }
bool PluginContainerBase::hasEditor() const                       { return plugin != nullptr && plugin->hasEditor(); }

int PluginContainerBase::getNumPrograms()      { return plugin != nullptr ? plugin->getNumPrograms() : 0; }
int PluginContainerBase::getCurrentProgram()   { return plugin != nullptr ? plugin->getCurrentProgram() : 0; }

void PluginContainerBase::setCurrentProgram (int index)
{
    if (plugin != nullptr)
        plugin->setCurrentProgram (index);
}

const juce::String PluginContainerBase::getProgramName (int index)
{
    return plugin != nullptr ? plugin->getProgramName (index) : juce::String();
}

void PluginContainerBase::changeProgramName (int index, const juce::String& newName)
{
    if (plugin != nullptr)
        plugin->changeProgramName (index, newName);
}

void PluginContainerBase::getStateInformation (juce::MemoryBlock& destData)
{
    if (plugin != nullptr)
        plugin->getStateInformation (destData);
}

void PluginContainerBase::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    if (plugin != nullptr)
        plugin->getCurrentProgramStateInformation (destData);
}

bool PluginContainerBase::isStateReadable (const void* data, int sizeInBytes) const
{
    // An empty state has nothing to check and is passed on to the instance as it is.
    if (sizeInBytes <= 0)
        return true;

    // A placeholder never reads the state: it keeps it, to be saved again, so only the bound on
    // its size applies. A real instance gets only plain XML within the bounds.
    const auto problem = isPlaceholder() ? PlainXmlParser::checkXmlSizeInBinary (data, (size_t) sizeInBytes)
                                         : PlainXmlParser::checkXmlInBinary (data, (size_t) sizeInBytes);

    if (problem.isEmpty())
        return true;

    // A refused state is logged and dropped; the setters below then leave the instance with the
    // state it had.
    juce::Logger::writeToLog ("The stored state of " + getName().quoted() + " was not used: " + problem);
    return false;
}

void PluginContainerBase::setStateInformation (const void* data, int sizeInBytes)
{
    if (plugin != nullptr && isStateReadable (data, sizeInBytes))
        plugin->setStateInformation (data, sizeInBytes);
}

void PluginContainerBase::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (plugin != nullptr && isStateReadable (data, sizeInBytes))
        plugin->setCurrentProgramStateInformation (data, sizeInBytes);
}

void PluginContainerBase::numChannelsChanged()
{
    if (plugin != nullptr)
        plugin->numChannelsChanged();

    VnProcessorBase::numChannelsChanged();

    // Caches the size of the first bus in each direction, 0 when there is none. Further buses
    // don't count: a stereo main input with a mono side chain gives 2. The values are only as
    // fresh as the last call of this method.
    mainInputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    mainOutputChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
}

void PluginContainerBase::numBusesChanged()
{
    if (plugin != nullptr)
        plugin->numBusesChanged();
}

void PluginContainerBase::processorLayoutsChanged()
{
    if (plugin != nullptr)
        plugin->processorLayoutsChanged();
}

void PluginContainerBase::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // The qualified call sets the container's own play head; the instance holds a separate one and
    // must be given it too.
    juce::AudioProcessor::setPlayHead (newPlayHead);

    if (plugin != nullptr)
        plugin->setPlayHead (newPlayHead);
}

//==============================================================================
bool PluginContainerBase::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (plugin == nullptr)
        return false;

    // The layout the instance already has is accepted without asking. setIoLayout relies on this
    // when it gives the container whatever the instance reports.
    return layout == plugin->getBusesLayout() || plugin->checkBusesLayoutSupported (layout);
}

bool PluginContainerBase::canApplyBusesLayout (const BusesLayout& layout) const
{
    return isBusesLayoutSupported (layout);
}

bool PluginContainerBase::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties)
{
    if (plugin == nullptr)
        return juce::AudioProcessor::canApplyBusCountChange (isInput, isAddingBuses, outNewBusProperties);

    // The count before the change, which is also the index the new bus will get.
    const auto ownCount = getBusCount (isInput);

    // Removing is more than a question: when the counts are equal, the instance really loses a bus
    // here. With 2 container buses and 1 instance bus it is left alone, as it is already behind.
    if (! isAddingBuses)
        return plugin->getBusCount (isInput) < ownCount || plugin->removeBus (isInput);

    // An instance that already has the bus (after a swap) is followed; otherwise it is asked to
    // add one.
    if (plugin->getBusCount (isInput) <= ownCount && ! plugin->addBus (isInput))
        return false;

    // Describes the new container bus after the instance's bus at that index. If both had 1 bus,
    // the instance now has 2, and its bus 1 supplies the name and default layout.
    if (auto* bus = plugin->getBus (isInput, ownCount))
    {
        outNewBusProperties.busName = bus->getName();
        outNewBusProperties.defaultLayout = bus->getDefaultLayout();
        outNewBusProperties.isActivatedByDefault = bus->isEnabledByDefault();
        return true;
    }

    return false;
}

void PluginContainerBase::matchBusCountsToInstance()
{
    if (plugin == nullptr)
        return;

    for (const bool isInput : { true, false })
    {
        // addBus comes back through canApplyBusCountChange, which finds the bus already present in
        // the instance and leaves the instance unchanged. Going from 1 to 3 takes two rounds. A
        // refusal must end the loop, or it would never finish.
        while (getBusCount (isInput) < plugin->getBusCount (isInput))
            if (! addBus (isInput))
                break;

        while (getBusCount (isInput) > plugin->getBusCount (isInput))
            if (! removeBus (isInput))
                break;
    }
}

//==============================================================================
juce::AudioProcessor::BusesLayout PluginContainerBase::getPluginBusesLayout (BusesLayout layout) const
{
    if (plugin == nullptr)
        return layout;

    // Only lengthens the layout, which is a copy, so the caller's stays as it was. Extra inputs
    // are added as disabled, extra outputs with the instance's current layout: one stereo input
    // for an instance with two input buses becomes stereo plus disabled.
    while (layout.inputBuses.size() < plugin->getBusCount (true))
        layout.inputBuses.add (juce::AudioChannelSet::disabled());

    while (layout.outputBuses.size() < plugin->getBusCount (false))
        layout.outputBuses.add (plugin->getChannelLayoutOfBus (false, layout.outputBuses.size()));

    return layout;
}

void PluginContainerBase::setIoLayout (BusesLayout& layout)
{
    if (plugin != nullptr)
    {
        const auto padded = getPluginBusesLayout (layout);

        // The padded form replaces the layout only if the instance supports it; otherwise the
        // original goes on to the count check below.
        if (padded != layout && plugin->checkBusesLayoutSupported (padded))
            layout = padded;

        // A layout with other bus counts than the instance's is refused here: the instance would
        // read its buses past the end of it.
        if (layout.inputBuses.size() == plugin->getBusCount (true)
             && layout.outputBuses.size() == plugin->getBusCount (false))
            plugin->setBusesLayout (layout);

        // The instance has the last word: whether it took the request or not, the caller's layout
        // now holds what it really uses. The bus counts are matched next, as the container can
        // take this layout only with equal counts.
        layout = plugin->getBusesLayout();
        matchBusCountsToInstance();
    }

    if (layout.inputBuses.size() == getBusCount (true) && layout.outputBuses.size() == getBusCount (false))
        setBusesLayout (layout);

    // Passes on the rate and block size without preparing the instance; a caller that released it
    // has to prepare it again, as readBusLayout does.
    if (plugin != nullptr)
        plugin->setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());

    notifyLayoutChanged();
}

void PluginContainerBase::writeBusLayout (juce::ValueTree& tree) const
{
    juce::ValueTree layoutTree (PluginBusTree::bussesLayout);

    const auto writeBusses = [this] (bool isInput)
    {
        juce::ValueTree busses (isInput ? PluginBusTree::inputBusses : PluginBusTree::outputBusses);

        // Records the container's buses, not the instance's. A stereo bus is stored with a count
        // of 2 and the name "L R", a disabled one with 0 and an empty name.
        for (int i = 0; i < getBusCount (isInput); ++i)
        {
            const auto set = getChannelLayoutOfBus (isInput, i);
            juce::ValueTree bus (isInput ? PluginBusTree::inputBus : PluginBusTree::outputBus);
            bus.setProperty (PluginBusTree::channelCount, set.size(), nullptr);
            bus.setProperty (PluginBusTree::index, i, nullptr);
            bus.setProperty (PluginBusTree::busLayoutName, set.isDisabled() ? juce::String() : set.getSpeakerArrangementAsString(), nullptr);
            busses.appendChild (bus, nullptr);
        }

        return busses;
    };

    layoutTree.appendChild (writeBusses (true), nullptr);
    layoutTree.appendChild (writeBusses (false), nullptr);
    tree.appendChild (layoutTree, nullptr);
}

bool PluginContainerBase::collectStoredBuses (const juce::ValueTree& busses, bool isInput, BusesLayout& working)
{
    auto& sets = isInput ? working.inputBuses : working.outputBuses;

    for (const auto& bus : busses)
    {
        const auto& indexValue = bus[PluginBusTree::index];
        // A bus stored without an index is taken as the first one. Indexes outside the range are
        // skipped, which also bounds the two loops below.
        const int index = indexValue.isVoid() ? 0 : (int) indexValue;

        if (index < 0 || index > maxStoredBusIndex)
            continue;

        // The container needs the bus before its layout can be read below. addBus may add a bus to
        // the instance as well, and buses added before a refusal stay.
        while (getBusCount (isInput) < index + 1)
            if (! addBus (isInput))
                return false;

        // Fills the gaps with the container's current layouts. If the first stored index is 2,
        // entries 0 to 2 are filled and only entry 2 can then be replaced by the stored name.
        while (sets.size() < index + 1)
            sets.add (getChannelLayoutOfBus (isInput, sets.size()));

        const auto layoutName = bus[PluginBusTree::busLayoutName].toString();

        // An empty or unusable name leaves the entry as it was filled in, so one bad bus doesn't
        // discard the rest.
        if (layoutName.isNotEmpty() && StoredChannelLayout::isUsableArrangement (layoutName, AudioCore::maxChannels))
            sets.getReference (index) = juce::AudioChannelSet::fromAbbreviatedString (layoutName);
    }

    return true;
}

void PluginContainerBase::readBusLayout (const juce::ValueTree& bussesLayout)
{
    // Suspended from the start: adding buses changes the instance too.
    const bool wasSuspended = isSuspended();

    if (! wasSuspended)
        suspendProcessing (true);

    BusesLayout working;

    // A missing child is an invalid tree without children: the loop over it does nothing and
    // counts as success, leaving that direction to the padding in setIoLayout.
    if (collectStoredBuses (bussesLayout.getChildWithName (PluginBusTree::inputBusses), true, working)
         && collectStoredBuses (bussesLayout.getChildWithName (PluginBusTree::outputBusses), false, working))
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        setIoLayout (working);

        // The instance was released for the layout change and has to be prepared again, which also
        // resizes the dry buffer to the new channel count. Before the first prepareToPlay there is
        // no rate, and this is left to that call.
        if (plugin != nullptr && getSampleRate() > 0.0)
            prepareToPlay (getSampleRate(), getBlockSize());
    }

    // Resumes only what was running on entry; a container suspended by someone else stays
    // suspended.
    if (! wasSuspended)
        suspendProcessing (false);
}

//==============================================================================
void PluginContainerBase::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // An instance may call this from its audio pass, so the work is limited to setting a flag and
    // queueing the feedback.
    parametersChanged = true;
    queueParameterFeedback (parameterIndex, newValue);
}

void PluginContainerBase::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    // Instances may report changes from any thread, but the handling belongs on the message
    // thread. Triggers that pile up before delivery merge into one, and the change details are not
    // carried along.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleInstanceChange();
    else
        instanceChangeRelay.triggerAsyncUpdate();
}

void PluginContainerBase::handleInstanceChange()
{
    if (plugin == nullptr)
        return;

    if (plugin->getLatencySamples() != getLatencySamples())
    {
        // Done only on a real difference, so other changes don't make the chain recalculate. The
        // container's value is set before the chain is told.
        setLatencySamples (plugin->getLatencySamples());

        // The holding chain's latency (and its time-align group) follows.
        if (parentChain != nullptr)
            parentChain->updateLatency();
    }

    // What exactly changed is no longer known here, so latency, parameters and programs are all
    // reported as changed.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true)
                                      .withParameterInfoChanged (true)
                                      .withProgramChanged (true));
    notifyProcessorChanged();
}
