#pragma once

#include "model/VnProcessorBase.h"

#include <atomic>
#include <memory>

class ProcessorChain;

/** The wrapper around one hosted plug-in instance: it mirrors the instance's buses, forwards the
    juce::AudioProcessor interface to the instance and keeps the scratch buffer of the audio pass.
    PluginContainer builds the graph node on it.

    Every operation that needs the instance gives a neutral answer when there is none.

    Threads: everything runs on the message thread except the audio pass of the subclass and
    audioProcessorParameterChanged, which the instance may call from any thread. The audio pass
    runs under a try-lock of the processor's callback lock (juce::AudioProcessor::getCallbackLock)
    and skips its block when the lock is taken; the message thread takes that lock while it
    suspends, prepares or releases the container, so that after suspendProcessing (true) returns
    no audio pass is inside the instance any more.
*/
class PluginContainerBase : public VnProcessorBase,
                            public juce::AudioProcessorListener
{
public:
    /** Builds the container's buses from the instance's: every input bus, then every output bus,
        each with its name, default channel set and enabled-by-default flag. The instance may be
        null. */
    PluginContainerBase (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* dataModule);

    /** Stops listening to the instance, suspends it, releases its resources and deletes it. */
    ~PluginContainerBase() override;

    //==============================================================================
    /** The hosted instance (owned by the container); null when there is none. */
    juce::AudioPluginInstance* getPluginInstance() const noexcept   { return plugin.get(); }

    /** Marks the container as part of a chain (or standalone for a null chain); the parent chain
        id becomes the chain's processor id (0 for none). */
    void setParentChain (bool isPartOfChain, ProcessorChain* holdingChain);
    ProcessorChain* getParentChain() const noexcept   { return parentChain; }

    /** The channel counts of the first input and first output bus (0 without one). Any thread. */
    int getMainInputChannels() const noexcept    { return mainInputChannels.load(); }
    int getMainOutputChannels() const noexcept   { return mainOutputChannels.load(); }

    /** Whether the instance reported a parameter change since the flag was last cleared. */
    bool haveParametersChanged() const noexcept   { return parametersChanged.load(); }

    /** Reads and clears the parameter-change flag in one step (the session sync's poll). */
    bool fetchAndClearParametersChanged() noexcept   { return parametersChanged.exchange (false); }

    //==============================================================================
    /** Appends a "bussesLayout" child describing the container's current layout: "inputBusses"
        with one "inputBus" per input bus and "outputBusses" with one "outputBus" per output bus,
        each with "channelCount", "index" and "busLayoutName". */
    void writeBusLayout (juce::ValueTree& tree) const;

    /** Restores a layout written by writeBusLayout. Missing buses are added first; a bus that
        cannot be added stops the restore (buses added so far stay, no channel set is applied).
        Bus indexes outside 0 to maxStoredBusIndex are ignored, and so are configurations of
        more channels than the audio core supports (AudioCore::maxChannels). The container is suspended while
        the layout changes and prepared again afterwards. */
    void readBusLayout (const juce::ValueTree& bussesLayout);

    /** Applies a layout to the instance and the container; layout receives the layout actually
        applied. A layout the instance refuses leaves it on its own, and the container follows
        the instance. Call it while the instance is released (not prepared). */
    void setIoLayout (juce::AudioProcessor::BusesLayout& layout);

    /** The layout padded to the instance's bus counts: missing input buses are added disabled,
        missing output buses with the instance's current channel set of that bus. */
    juce::AudioProcessor::BusesLayout getPluginBusesLayout (juce::AudioProcessor::BusesLayout layout) const;

    /** The highest stored bus index readBusLayout accepts. */
    static constexpr int maxStoredBusIndex = 63;

    //==============================================================================
    /** A rate of 0 counts as 48000. Sizes the scratch buffer, prepares the instance, then the
        processor base (MIDI buffers, meter channels). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;

    /** The instance's own editor (the editor belongs to the instance). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    /** A state whose bytes hold XML (as JUCE's VST3 host keeps every state) reaches the
        instance only when that XML is plain and bounded (PlainXmlParser::checkXmlInBinary);
        another is logged and not applied, and the instance keeps the state it has. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** The instance's, then the processor base's; then the main channel counts are updated. */
    void numChannelsChanged() override;
    void numBusesChanged() override;
    void processorLayoutsChanged() override;

    /** The container's own play head, then the instance's. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    int getProcessorType() const override   { return hostedPlugin; }
    bool isPartOfChain() const override     { return partOfChain; }

    //==============================================================================
    /** Any thread: sets the parameter-change flag and queues controller feedback (lock-free). */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;

    /** Takes over the instance's latency (the holding chain recomputes its own) and tells the
        container's own listeners and the processor listeners. A call from another thread is
        handed to the message thread. */
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    bool canApplyBusesLayout (const BusesLayout& layout) const override;

    /** Adding a bus adds one to the instance (or takes the instance's next bus when it already
        has more buses than the container); removing one removes it from the instance (or just
        follows an instance that already has fewer). */
    bool canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties) override;

    /** Adds or removes container buses until both directions have the instance's bus counts. */
    void matchBusCountsToInstance();

    /** Whether dryBuffer can hold a block of that size without allocating. */
    bool dryBufferFits (int numChannels, int numSamples) const noexcept;

    std::unique_ptr<juce::AudioPluginInstance> plugin;

    /** The unprocessed block while the enable/bypass crossfade runs; sized in prepareToPlay. */
    juce::AudioBuffer<float> dryBuffer;


private:
    struct InstanceChangeRelay final : public juce::AsyncUpdater
    {
        explicit InstanceChangeRelay (PluginContainerBase& c) : container (c) {}
        void handleAsyncUpdate() override   { container.handleInstanceChange(); }
        PluginContainerBase& container;
    };

    static BusesProperties busesPropertiesOf (const juce::AudioPluginInstance* instance);
    bool isStateReadable (const void* data, int sizeInBytes) const;
    void handleInstanceChange();
    bool collectStoredBuses (const juce::ValueTree& busses, bool isInput, BusesLayout& working);

    std::atomic<int> mainInputChannels { 0 }, mainOutputChannels { 0 };
    std::atomic<bool> parametersChanged { false };
    int preparedDryChannels = 0, preparedDrySamples = 0;
    bool partOfChain = false;
    ProcessorChain* parentChain = nullptr;
    InstanceChangeRelay instanceChangeRelay { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginContainerBase)
};
