#pragma once

#include "engine/ChainLatency.h"
#include "engine/ChainPluginList.h"
#include "engine/ChainSettings.h"
#include "model/PlainProcessor.h"
#include "model/ProcessorWithSnapshot.h"
#include "model/VnProcessorBase.h"

#include <atomic>
#include <memory>

class ChainSnapshotsList;
class PluginContainer;
class ProjectLoadLogger;

/** A signal chain: one node of the audio graph that runs an ordered list of hosted plug-ins in
    series on a work buffer of its own, between an input stage (mono spread, input gain, mute
    when it affects the input, input meters) and an output stage (delay line, output gain, mute,
    solo mute, output meters). It keeps its own output delay for latency alignment (a manual
    delay or the time-align group of the ChainManager), solo and listen handling and a list of
    chain snapshots.

    The ChainManager creates and owns the chains; the router holds each one as a node under its
    processor id. The chain holds shared pointers to its plug-in containers but never creates or
    deletes them: the ProcessorManager does.

    The chain is made of parts, each in its own file pair: the audio block with its stages, solo
    and settings (this class), the plug-in list with its editing and bus-layout fitting
    (ChainPluginList), the output delay with latency and time alignment (ChainLatency), and the
    state tree with the chain files (ChainFile). The operations below are the chain's; those of
    the parts are handed on to them.

    Threads. Everything but the audio block runs on the message thread. Edits of the plug-in list,
    layout changes, settings and preparation hold chainLock; taking a plug-in out holds chainLock
    and then removalLock (always in that order). The audio block only try-locks both and renders one silent block when either is
    held, so it never waits and never sees a half-changed chain. Plug-ins are never created under
    either lock. The values the audio block reads besides the locked state are atomics.
*/
class ProcessorChain final : public PlainProcessor<VnProcessorBase>,
                             public vnProcessorListener,
                             public ProcessorWithSnapshot
{
public:
    /** The settings the chain dialogs, the new-chain dialog and the chain settings container
        exchange with a chain (engine/ChainSettings.h). */
    using ChainSettings = ::ChainSettings;

    /** The delay modes. */
    enum DelayMode { noDelay = 0, timeAlignGroup = 1, manualDelay = 2 };

    /** A chain with a fresh processor id that no processor or router node of the model has, at
        that rate and block size. Its layout arrives with the settings the ChainManager applies. */
    explicit ProcessorChain (DataModule* dataModule, double sampleRate = 48000.0, int samplesPerBlock = 512);
    ~ProcessorChain() override;

    //==============================================================================
    int getChainOrder() const noexcept      { return chainViewOrder; }
    void setChainOrder (int newOrder) noexcept   { chainViewOrder = newOrder; }

    bool isSoloed() const noexcept          { return soloedInPlace.load(); }
    bool isMutedBySolo() const noexcept     { return mutedBySolo.load(); }

    /** Soloed in place: never muted by solo at the same time (unmuted at once, no fade). */
    void setSoloed (bool shouldBeSoloed);

    /** Muted because another chain is soloed in place: fades the chain out (or in again) over the
        mute ramp and tells the listeners (processorStateChanged). */
    void setMutedBySolo (bool shouldBeMuted);

    /** Every plug-in, then the chain, gets the isolate flag, with notification and feedback. */
    void setIsolateAll (bool shouldBeIsolated);

    /** The chain's colour, name, bus layout, delay settings and mute-affects-input flag; the
        new-chain fields keep their defaults. */
    void getSettings (ChainSettings& settings) const;

    /** Applies every item that differs from the chain's (or all of them without onlyChanged):
        name, colour, bus layout, manual delay, time-align group, delay mode, mute-affects-input.
        Then processorChanged when notify is set. */
    void applySettings (const ChainSettings& settings, bool notify, bool onlyChanged);

    //==============================================================================
    /** Prepares the delay line, the work buffers, the processor base and every plug-in (with
        the chain's play head), under chainLock. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Releases every plug-in, under chainLock. */
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;

    /** The chain's block: the input stage, the plug-ins in series on exactly the block's samples,
        the listen push, the enable/bypass crossfade, MIDI thru, the output stage. A silent block
        (MIDI untouched) while a layout change runs, while either lock is held elsewhere, or for a
        block longer than the prepared one. */
    // audio thread: two try-locks that skip the block, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The chain's play head, then every plug-in's. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    /** Delay line, output gain, mute, solo mute, output meters. */
    // audio thread: no locks, no allocation
    virtual void processOutputStage (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Mono spread, input gain, mute when it affects the input, input meters. */
    // audio thread: no locks, no allocation
    virtual void processInputStage (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** The lock that edits and preparation hold; the audio block only try-locks it. */
    const juce::CriticalSection& getChainLock() const noexcept   { return chainLock; }

    //==============================================================================
    // Delay and latency (message thread; ChainLatency)
    int getDelayMode() const noexcept       { return latency.getDelayMode(); }

    /** 0 stops the delay and takes it out of the reported latency (the line keeps its value);
        1 aligns the chain with its time-align group; 2 uses the manual delay. A chain that
        leaves mode 1 realigns its old group. */
    void setDelayMode (int newMode)         { latency.setDelayMode (newMode); }

    bool isDelayEnabled() const noexcept    { return latency.isDelayEnabled(); }
    void setDelayEnabled (bool shouldBeEnabled)   { latency.setDelayEnabled (shouldBeEnabled); }

    int getAdcGroup() const noexcept        { return latency.getAdcGroup(); }

    /** Moves the chain to another time-align group; both groups are realigned. */
    void setAdcGroup (int newGroup)         { latency.setAdcGroup (newGroup); }

    float getManualDelayMs() const noexcept { return latency.getManualDelayMs(); }

    /** Stores the manual delay; in mode 2 the line delays by it, to the nearest sample. */
    void setManualDelayMs (float milliseconds)   { latency.setManualDelayMs (milliseconds); }

    int getPluginLatencySum() const noexcept { return latency.getPluginLatencySum(); }
    int getDelaySamples() const noexcept     { return latency.getDelaySamples(); }

    /** From the time-align group: the delay that aligns this chain with the group. Only in mode 1. */
    void setAdcDelaySamples (int numSamples) { latency.setAdcDelaySamples (numSamples); }

    /** Recomputes the plug-in latency, the reported latency and, in mode 1, the group's
        alignment; then processorChanged. */
    void updateLatency()                    { latency.updatePluginLatency(); }
    void updatePluginLatency()              { latency.updatePluginLatency(); }

    /** The reported latency: the plug-ins' plus, in modes 1 and 2, the delay line's. */
    void updateReportedLatency()            { latency.updateReportedLatency(); }

    /** Asks the ChainManager to align this chain's time-align group. */
    void requestAdcAlignment()              { latency.requestAdcAlignment(); }

    /** The reported latency in milliseconds. */
    float getLatencyMs() const              { return latency.getLatencyMs(); }

    //==============================================================================
    // The plug-in list (no lock for the queries; message thread; ChainPluginList)
    int getNumPlugins() const noexcept   { return pluginList.size(); }

    /** The container at the index, empty when out of range. */
    std::shared_ptr<PluginContainer> getPlugin (int index) const   { return pluginList.getPlugin (index); }
    const juce::Array<std::shared_ptr<PluginContainer>>& getPlugins() const noexcept   { return pluginList.getPlugins(); }

    /** The first container with that processor id, empty when none. */
    std::shared_ptr<PluginContainer> getPluginById (int id) const   { return pluginList.getPluginById (id); }

    /** The container's index; -1 when it is null or not in the chain. */
    int indexOfPlugin (const PluginContainer* container) const      { return pluginList.indexOfPlugin (container); }

    /** The index of the first container with that id; -1 when none. */
    int indexOfPluginId (int id) const                              { return pluginList.indexOfPluginId (id); }

    /** 0 for an empty chain; the first plug-in's id for id 0; else the plug-in after the one with
        the id (the last wraps to the first). An id not in the chain counts as the first. */
    int getNextPluginId (int id) const                              { return pluginList.getNextPluginId (id); }

    /** 0 for an empty chain; the last plug-in's id for id 0; else the plug-in before it, 0 for
        the first (no wrap). An id not in the chain counts as the first. */
    int getPreviousPluginId (int id) const                          { return pluginList.getPreviousPluginId (id); }

    //==============================================================================
    // Editing the plug-in list (message thread; ChainPluginList)

    /** Inserts the container at the index (out of range appends), makes it part of the chain,
        fits every plug-in's layout, re-prepares the chain and resumes the container. Nothing for
        an empty pointer or a container already in the chain. */
    void insertPlugin (std::shared_ptr<PluginContainer> container, int index)   { pluginList.insertPlugin (std::move (container), index); }

    /** Takes the container out, under chainLock and removalLock: its controller feedback stops, the chain
        stops listening, it is released and every occurrence leaves the list; the remaining
        layouts are fitted and the buffers follow a lower channel count. The container's own
        chain record is left to the caller. Nothing for an empty pointer. */
    void removePlugin (std::shared_ptr<PluginContainer> container)   { pluginList.removePlugin (std::move (container)); }

    /** Hands every plug-in, last first, to the ProcessorManager's removal. */
    void removeAllPlugins()                 { pluginList.removeAllPlugins(); }

    /** Moves the container to newIndex (out of range: the end) or, with copy, appends a
        duplicate made by the ProcessorManager. Nothing for a container not in the chain. */
    void movePlugin (int newIndex, PluginContainer* container, bool copy)   { pluginList.movePlugin (newIndex, container, copy); }

    /** Moves the container (or, with copy, a duplicate) into the target chain at the index. A
        copy always lands at the target's end. Nothing when it is not in this chain. */
    void movePluginToChain (PluginContainer* container, ProcessorChain* target, bool copy, int index)
    {
        pluginList.movePluginToChain (container, target, copy, index);
    }

    /** Prepares one container again for the chain (after its instance was replaced). */
    void preparePlugin (PluginContainer* container)   { pluginList.preparePlugin (container); }

    /** Gives each plug-in the chain's layout: the first one as it is, every later one with the
        chain's main output set as its main input. */
    void fitPluginLayouts()                           { pluginList.fitPluginLayouts(); }
    void fitPluginLayout (PluginContainer* container) { pluginList.fitPluginLayout (container); }

    /** The largest channel count of the chain, its containers and their instances; at least 1. */
    int getMaxChannelCount() const                    { return pluginList.getMaxChannelCount(); }

    /** maxChannels follows getMaxChannelCount; the delay line and the chain are prepared again. */
    void updateChannelCount();

    /** The chain's channel count as last sized (maxChannels). */
    int getMaxChannels() const noexcept         { return maxChannels; }

    /** The number of channels of the work buffer (at least maxChannels once prepared). */
    int getNumWorkChannels() const noexcept     { return workBuffer.getNumChannels(); }

    /** Whether a mono main input is spread over the first two channels. */
    bool isSpreadingMonoInput() const noexcept  { return spreadMonoInput.load(); }

    /** Changes the chain's buses to the layout (adding or removing buses), tells the router,
        then gives each plug-in the layout fitted to its position where it accepts it (or marks
        it as unable to), and re-prepares the chain. The chain renders silence meanwhile. */
    void changeBusLayout (juce::AudioProcessor::BusesLayout layout);

    /** Opens the plug-in chooser at the anchor; the chosen plug-in is created by the
        ProcessorManager and inserted at the index (negative: the end). */
    void showAddPluginMenu (int index, juce::Component* anchor)   { pluginList.showAddPluginMenu (index, anchor); }

    /** Opens the plug-in chooser at the screen area; the chosen plug-in goes right after the
        plug-in of that id, or to the end when the chain holds no plug-in of that id (0, or one
        that has left the chain meanwhile). */
    void showAddPluginMenuAfter (int pluginId, juce::Rectangle<int> screenArea)   { pluginList.showAddPluginMenuAfter (pluginId, screenArea); }

    /** Moves the chain's strip in the chain view. */
    void moveInChainView (int position);

    //==============================================================================
    bool acceptsMidi() const override               { return true; }
    bool producesMidi() const override              { return true; }
    bool canAddBus (bool) const override            { return true; }
    bool canRemoveBus (bool) const override         { return true; }

    bool hasAudioInput() const override    { return true; }
    bool hasAudioOutput() const override   { return true; }
    bool hasMidiInput() const override     { return true; }
    bool hasMidiOutput() const override    { return true; }
    int getProcessorType() const override  { return chain; }
    juce::String getInfoText() const override   { return "Chain"; }

    /** Every plug-in tells its listeners that its name changed (their captions show the chain's). */
    void nameChanged() override;

    //==============================================================================
    /** "ProcessorChain" for every chain, so assignments can be copied between chains. */
    juce::String getControllableType() override   { return "ProcessorChain"; }

    /** The processor's tree with "PFL/Solo" (12296) added to its "Processing State" group. */
    void fillParameterTree (juce::ValueTree& parent) override;

    /** The processor's parameters; 12296 switches listen (without feedback). */
    bool setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source) override;

    /** The chain itself, else the first plug-in that finds a target. */
    VnControllable* findControllable (const juce::String& id) override;

    //==============================================================================
    // The chain state tree and chain files (message thread; ChainFile)

    /** Writes "ChainViewOrder", then the children "ChainSettings", "ChainPlugins" (one "Plugin"
        per plug-in, in order) and "ChainSnapshotList" into the tree, whose type the caller chose. */
    void writeToValueTree (juce::ValueTree& tree);

    /** Reads a chain state tree into the chain: with keepStoredIdentity the view order, id and
        name come from the tree, else the chain keeps its own. The settings (delay mode and
        time-align group included), the plug-ins (through the ProcessorManager's load path, so
        only types the catalogue knows are instantiated) and the snapshots come from the tree.
        Nothing for an invalid tree. */
    void restoreFromValueTree (const juce::ValueTree& tree, bool keepStoredIdentity, ProjectLoadLogger* log);

    /** The processor id stored in the tree's "ChainSettings" child, as stored (any 64-bit
        number); 0 when there is none. */
    static juce::int64 getStoredChainId (const juce::ValueTree& tree);

    /** Asks for a "*.chain" file and writes the chain into it (see writeToChainFile). */
    void saveChainToFile();

    /** Asks for a "*.chain" file and loads it (see loadFromChainFile). */
    void loadChainFromFile();

    /** Writes the chain as a "VelunorChain" XML document through a temporary file that then
        replaces the target; on failure the old file is left as it was and error says why. */
    bool writeToChainFile (const juce::File& file, juce::String& error);

    /** Reads a chain file: every plug-in is removed and the file's state restored, keeping the
        chain's id, name and view order. A file that cannot be read or parsed changes nothing and
        error says why. */
    bool loadFromChainFile (const juce::File& file, juce::String& error);

    //==============================================================================
    /** The chain's snapshot list (owned; never null), as a list of any processor and as the
        chain's own type. */
    SnapshotListBase* getSnapshotList() override;
    ChainSnapshotsList& getChainSnapshotsList() const noexcept;

    //==============================================================================
    /** A plug-in's switches changed: the latency sum follows. */
    void processorStateChanged (VnProcessorBase* processor) override;
    void processorChanged (VnProcessorBase*) override {}

protected:
    /** Adding an input bus names it "Side Chain"; a chain without buses on a side may add its
        first one again (stereo, "Input" or "Output"). */
    bool canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties) override;

private:
    // The plug-in list's removal takes removalLock and lets the buffers follow a lower channel
    // count (followChannelCount).
    friend class ChainPluginList;

    /** What one block decided once, read by both stages. Audio thread only. */
    struct BlockState
    {
        bool muteAffectsInput = false;
        bool audioMuted = false;
        bool mutedBySolo = false;

        /** Whether a stage's mute left it fully silent at the end of the last block. */
        bool inputSilenced = false;
        bool outputSilenced = false;
    };

    static int drawChainId (DataModule* dataModule);

    // audio thread: no locks, no allocation
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                      juce::AudioBuffer<float>& work, juce::AudioBuffer<float>& dry) noexcept;
    // audio thread: no locks, no allocation
    void applyMute (juce::AudioBuffer<float>& buffer, bool muteHolds, bool& silenced) noexcept;
    // audio thread: no locks, no allocation
    void pushToListenBus (const juce::AudioBuffer<float>& buffer) noexcept;
    // audio thread: no locks, no allocation
    static void copyChannelZeroOverOne (juce::AudioBuffer<float>& buffer) noexcept;

    /** Sizes the work and dry buffers and points the full-block views at them. */
    void sizeWorkBuffers (int numChannels, int numSamples);

    /** After a removal: maxChannels, the delay line and (once sized) the work buffers take the
        new channel count, without preparing the chain again. */
    void followChannelCount (int numChannels);

    ChainPluginList pluginList { *this };
    std::unique_ptr<ChainSnapshotsList> snapshotList;
    juce::CriticalSection chainLock;
    juce::CriticalSection removalLock;
    std::atomic<bool> audioActive { true };
    std::atomic<bool> mutedBySolo { false };
    std::atomic<bool> soloedInPlace { false };
    ChainLatency latency { *this };
    int maxChannels = 1;
    int chainViewOrder = 0;
    std::atomic<bool> spreadMonoInput { false };
    juce::AudioBuffer<float> workBuffer;

    /** The signal after the input stage, for the dry path and the enable/bypass crossfade. */
    juce::AudioBuffer<float> dryBuffer;

    /** Views of the whole work and dry buffers, used for blocks of the prepared length. */
    juce::AudioBuffer<float> workView, dryView;
    int preparedSamples = 0;

    BlockState blockState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChain)
};
