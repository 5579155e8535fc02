#pragma once

#include "model/PluginContainerBase.h"
#include "model/ProcessorWithSnapshot.h"

#include <atomic>
#include <memory>

class PluginSnapshotList;

/** The hosted plug-in node: one plug-in instance (a VST2 or VST3 plug-in, or the placeholder
    DummyPlugin) as a processor of the audio graph.

    Its audio pass adds to the instance's processing what every processor has: the MIDI
    properties and thru, input and output gain, the enable/bypass crossfade, the mute fade, the
    meters and the listen bus. It keeps the plug-in's window bounds and minimal-view flag and its
    snapshot list, and writes the plug-in's stored tree.

    The processor manager creates every container and holds it through std::shared_ptr, as do
    chains and router nodes; views hold juce::WeakReference<PluginContainer>. Everything but the
    audio pass and the instance's parameter callbacks runs on the message thread.
*/
class PluginContainer final : public PluginContainerBase,
                              public ProcessorWithSnapshot
{
public:
    /** Builds the buses from the instance and attaches it. */
    PluginContainer (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* dataModule);
    ~PluginContainer() override;

    //==============================================================================
    /** Wires the current instance into the container: listener, hosted parameters, play head
        and latency, the snapshots' validity, channel counts; the processor listeners hear processorChanged,
        processorLayoutChanged and processorStructureChanged (pluginInstanceReplaced). Nothing
        without an instance. */
    void attachPluginInstance();

    /** Exchanges the hosted instance with other (which then holds the old one) while the
        container is suspended, attaches the new one and takes over its bus layout without
        enabling buses. */
    void swapPluginInstance (std::unique_ptr<juce::AudioPluginInstance>& other);

    juce::AudioPluginInstance* getPlugin() const noexcept   { return getPluginInstance(); }

    /** The instance's description; an empty one without an instance. */
    juce::PluginDescription getPluginDescription() const;
    int getPluginLatencySamples() const;

    /** The instance's parameters, or the container's own without an instance. */
    const juce::Array<juce::AudioProcessorParameter*>& getPluginParameters() const;

    //==============================================================================
    /** True unless the user marked the plug-in as not HiDPI aware in the catalogue (also true
        when there is no catalogue). */
    bool isHiDpiAware() const;
    bool isNonHiDpiAware() const   { return ! isHiDpiAware(); }

    bool isBusLayoutUnsupported() const noexcept            { return busLayoutUnsupported; }
    void setBusLayoutUnsupported (bool unsupported) noexcept { busLayoutUnsupported = unsupported; }

    /** Set at the end of every audio block. Any thread. */
    bool hasProcessedBlock() const noexcept   { return processedBlock.load(); }

    /** Clears the flag that hasProcessedBlock reads (the next block sets it again). Any thread. */
    void clearProcessedBlock() noexcept       { processedBlock = false; }

    bool getUseMinimalView() const noexcept   { return useMinimalView; }

    /** Stores the flag and tells the processor listeners (processorChanged). */
    void setUseMinimalView (bool shouldUseMinimalView);

    juce::Point<int> getWindowBoundsOrigin() const noexcept   { return windowBounds.getPosition(); }
    juce::Point<int> getWindowBoundsSize() const noexcept     { return { windowBounds.getWidth(), windowBounds.getHeight() }; }
    void setWindowBounds (juce::Point<int> position, juce::Point<int> size) noexcept;

    /** The compatibility switch of old projects: the instance gets the input gain twice. */
    void setApplyInputGainTwice (bool shouldApplyTwice) noexcept   { applyInputGainTwice = shouldApplyTwice; }
    bool getApplyInputGainTwice() const noexcept                   { return applyInputGainTwice.load(); }

    //==============================================================================
    /** Writes "pluginTypeId", "pluginTypeName", "pluginUid", the settings captured from the
        container (the children "ProcessorSettingsContainer" and "Plugin") and the "bussesLayout"
        child into the tree. */
    void writeToValueTree (juce::ValueTree& tree);

    //==============================================================================
    /** The plug-in's snapshot list (owned by the container; never null). */
    SnapshotListBase* getSnapshotList() override;
    PluginSnapshotList& getPluginSnapshotList() noexcept   { return *snapshotList; }

    /** The highest channel count from 1 to 64 that the instance's bus supports; 0 without an
        instance or bus. */
    int getMaxSupportedChannels (bool isInput, int busIndex) const;

    /** Sets the first input bus, then the first output bus to the largest channel count the
        instance supports. */
    void setMaximumChannelCounts();

    /** Reruns numChannelsChanged and tells the router that the node's channels changed. */
    void refreshChannels();

    //==============================================================================
    /** The processor name, or the plug-in's descriptive name while the name is empty. */
    const juce::String getName() const override;

    using juce::AudioProcessor::processBlock;

    /** The node's audio block: MIDI, input gain, the instance, the crossfade, output gain,
        meters, mute and MIDI out. Skips the block (clears the audio, keeps the MIDI) while the
        container is suspended or has no instance, while the message thread holds the callback
        lock (suspending, preparing or releasing it), and for a buffer with fewer channels than
        the instance uses. */
    // audio thread: no waiting (one try-lock that skips the block), no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    //==============================================================================
    /** True suspends the container and the instance and releases the instance; false prepares
        the container with the audio device's rate and block size (inside a chain with the
        chain's) and resumes both. */
    void setSuspended (bool shouldBeSuspended) override;

    bool hasAudioInput() const override;
    bool hasAudioOutput() const override;
    bool hasMidiInput() const override;
    bool hasMidiOutput() const override;
    /** The description's identifier string; for a placeholder loaded from a stored tree, the
        stored identifier it was made for (see setStoredPluginIdentifier). */
    juce::String getPluginIdentifier() const override;
    const juce::Array<juce::AudioProcessorParameter*>& getHostedParameters() const override;

    /** Limits the count to what the instance's bus supports (probed up to 128), sets the
        instance's bus, then the container's through the processor base. */
    bool setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput) override;

    /** "plugin-UID" and the plug-in's unique id; "no plugin" without an instance. */
    juce::String getControllableType() override;

    //==============================================================================
    /** The instance's gesture start: the controller manager remembers the parameter as the one
        touched last. */
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;

    //==============================================================================
    // Controls, texts and context menu

    /** The controller parameter that shows or hides the plug-in window. */
    static constexpr int pluginWindowId = 12320;

    /** At most this many of the plug-in's parameters are offered to controller mapping. */
    static constexpr int maxControllerParameters = 2500;

    /** The name shown for the plug-in (getName); inside a chain the chain's name, " - " and it. */
    juce::String getDisplayName() const;

    /** The plug-in window header's line: descriptive name, manufacturer (10 characters at most,
        then "."), format ("AU" for "AudioUnit") and the latency in milliseconds while the
        instance has a sample rate. Empty without an instance. */
    juce::String getInfoText() const override;

    /** The "Processing State" group, then "Plugin Window" (12320 "Show/Hide Plugin Editor"), then
        "Plugin Parameters" with the first maxControllerParameters parameters (id = index, name
        cut to 30 characters). */
    void fillParameterTree (juce::ValueTree& parent) override;

    /** The processor base's ids there; 12320 shows or hides the plug-in window; an index of the
        instance's parameter list sets that parameter (through the transform, clamped to 0..1)
        and queues its feedback. Every id counts as handled. */
    bool setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source) override;

    /** The instance parameter's value for an index of its list, else the processor base's. */
    float getParameterValue (int parameterId) override;

    using juce::AudioProcessor::getParameterText;
    using juce::AudioProcessor::getParameterName;

    /** For 12288 and above the processor base's; else the instance parameter's name cut to 32
        characters, or its current value as text. Empty out of range or without an instance. */
    const juce::String getParameterName (int parameterId) override;
    const juce::String getParameterText (int parameterId) override;

    /** The plug-in's context menu, shown synchronously at the invoking component (which may be
        null): rename, replace, duplicate, remove, window options, settings export, import, copy
        and paste, and the HiDPI mark. Message thread. */
    void showContextMenu (juce::Component* invoker);

    /** Menu item ids of the context menu. */
    enum ContextMenuItem
    {
        renameItem = 1, removeItem = 2, replaceItem = 5, duplicateItem = 6, showButtonsItem = 7,
        centreWindowItem = 9, exportItem = 10, importItem = 11, copyItem = 12, pasteItem = 13,
        updateThumbnailItem = 14, ioConfigurationItem = 15
    };

    //==============================================================================
    /** A placeholder made from a stored tree keeps the identifier string it was stored under, so
        that saving it again names the plug-in the file named. Empty for every other container;
        swapping in a real instance should clear it. */
    void setStoredPluginIdentifier (const juce::String& identifier)   { storedPluginIdentifier = identifier; }

    /** A placeholder made from a stored tree keeps the stored state of the missing plug-in (its
        "PluginSnapshot": parameter values, program, chunk), which it cannot hold itself, so that
        saving it again writes the state back as it was. */
    void keepStoredPluginState (const juce::ValueTree& storedSnapshot)  { storedPluginState = storedSnapshot.createCopy(); }

    /** For a placeholder with a kept state: that state with the chunk the placeholder holds now
        (a recall may have given it another) and its current id. Invalid otherwise. */
    juce::ValueTree getKeptPluginState();

private:
    // audio thread: no locks, no allocation
    void crossfadeStep (juce::AudioBuffer<float>& buffer, bool bypassPath) noexcept;
    // audio thread: no locks, no allocation
    void pushToListenBus (const juce::AudioBuffer<float>& buffer) noexcept;
    // audio thread: no locks, no allocation
    void copyDryBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    bool busLayoutUnsupported = false;
    std::atomic<bool> processedBlock { false };
    juce::Array<juce::AudioProcessorParameter*> hostedParameters;
    juce::Rectangle<int> windowBounds;
    bool useMinimalView = false;
    std::atomic<bool> applyInputGainTwice { false };
    juce::String storedPluginIdentifier;
    juce::ValueTree storedPluginState;
    std::unique_ptr<PluginSnapshotList> snapshotList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginContainer)
    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginContainer)
};

/** True when both plug-in identifier strings, split at "-", have at least two fields and their
    first two fields (format name and plug-in name) are equal ignoring case. */
bool isSamePluginIdentifier (const juce::String& a, const juce::String& b);
