#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "control/AuxMidiInput.h"
#include "control/BoundedMidiBuffer.h"
#include "control/VnControllable.h"
#include "model/GainRamp.h"
#include "model/MeterSource.h"
#include "model/ProcessingState.h"
#include "model/ProcessorMidiProperties.h"
#include "model/vnProcessorListener.h"

#include <atomic>
#include <memory>

class Cue;
class DataModule;

/** The base of every processor that runs as a node of the audio graph: hosted plug-ins, chains,
    the listen bus, the audio-cue engine and the timecode reader.

    It carries the processor id, name and colour, the switches and gains of ProcessingState with
    the fades that go with them, the MIDI properties, the processor listeners, the selection and
    listen flags and a weak link to the cue that last drove it. As a VnControllable it exposes the
    "Processing State" parameters 12288 to 12296 to controllers.

    The setters run on the message thread. The audio thread reads the switches and gains through
    atomics and never takes a lock of this class.
*/
class VnProcessorBase : public juce::AudioProcessor,
                        public MeterSource,
                        public VnControllable,
                        public AuxMidiInput
{
public:
    using MidiProperties  = ProcessorMidiProperties;
    using MidiModifiers   = ProcessorMidiModifiers;
    using MidiKeyZone     = ProcessorMidiKeyZone;
    using MidiFilter      = ProcessorMidiFilter;
    using MidiFilterEntry = ProcessorMidiFilterEntry;

    /** Controllable parameter ids. */
    enum ParameterId
    {
        enableProcessingId = 12288,
        bypassProcessingId = 12289,
        audioMuteId        = 12290,
        midiMuteId         = 12291,
        inputGainId        = 12292,
        outputGainId       = 12293,
        isolateId          = 12294,
        selectId           = 12295,
        listenId           = 12296
    };

    /** Processor types, as getProcessorType reports them. */
    enum ProcessorType { hostedPlugin = 1, chain = 2, builtInNode = 3 };

    /** One stereo input and one stereo output bus, both disabled; the subclass sets its layout. */
    explicit VnProcessorBase (DataModule* dataModule);

    /** With the given layout (the hosted plug-in's). */
    VnProcessorBase (DataModule* dataModule, const BusesProperties& layout);

    ~VnProcessorBase() override;

    //==============================================================================
    void addProcessorListener (vnProcessorListener* listener);
    void removeProcessorListener (vnProcessorListener* listener);
    int getNumProcessorListeners() const noexcept   { return listeners.size(); }

    void notifyProcessorChanged();
    void notifyStructureChanged (int changeCode);
    void notifyLayoutChanged();
    void notifyNameChanged();
    void notifyStateChanged();
    void notifyGainChanged();

    //==============================================================================
    bool isProcessingEnabled() const noexcept   { return processingState.enabled.load(); }
    bool isBypassed() const noexcept            { return processingState.bypassed.load(); }
    bool isAudioMuted() const noexcept          { return processingState.audioMute.load(); }
    bool isIsolated() const noexcept            { return processingState.isolate; }
    float getInputGain() const noexcept         { return processingState.inputGain.load(); }
    float getOutputGain() const noexcept        { return processingState.outputGain.load(); }
    bool isMidiMuted() const noexcept;
    bool isSelected() const override            { return selected; }
    bool isListening() const noexcept           { return listen.load(); }
    bool isPlaceholder() const noexcept         { return placeholder != 0; }
    int getProcessorId() const noexcept         { return processorId; }
    int getParentChainId() const noexcept       { return parentChainId; }
    juce::Colour getColour() const noexcept     { return colour; }
    DataModule* getDataModule() const noexcept  { return dataModule; }
    MidiProperties& getMidiProperties() noexcept { return *midiProperties; }
    ProcessingState& getProcessingState() noexcept { return processingState; }
    Cue* getTriggeringCue() const;
    bool getChainFlag() const noexcept          { return chainFlag; }
    const juce::String& getStoredName() const noexcept { return name; }
    const juce::String getName() const override { return name; }

    GainRamp& getMuteRamp() noexcept            { return muteRamp; }
    GainRamp& getProcessRamp() noexcept         { return processRamp; }

    /** True while enabled, or while the fade after switching off still runs. */
    bool needsProcessing() const noexcept;

    /** The listen state the views show (the model root decides in solo-in-place mode). */
    bool isListenActive() const;

    bool isMidiChannelEnabled (int channel) const;
    juce::String getMidiChannelsText() const;

    //==============================================================================
    // Setters: message thread. "feedback" asks for controller feedback; listeners are told always.
    void setProcessingEnabled (bool shouldBeEnabled, bool feedback);
    void setBypassed (bool shouldBeBypassed, bool feedback);
    void setAudioMute (bool shouldBeMuted, bool feedback);
    void setMidiMute (bool shouldBeMuted, bool feedback, bool exclusive);
    void setIsolated (bool shouldBeIsolated, bool feedback);

    /** Linear gains from 0 to 4; values outside are clamped and non-finite values ignored. */
    void setInputGain (float newGain, bool feedback);
    void setOutputGain (float newGain, bool feedback);

    void setListen (bool shouldListen, bool feedback);
    void setListenState (bool shouldListen);
    void setName (const juce::String& newName, bool notify);
    void setColour (juce::Colour newColour);
    void setSelected (bool shouldBeSelected);
    void setProcessorId (int newId);
    void setParentChainId (int chainId) noexcept { parentChainId = chainId; }
    void setPlaceholder (int isPlaceholderFlag);
    void setChainFlag (bool muteAffectsInput);
    void selectMidiChannel (int channel, bool exclusive, bool releaseNotes, bool notify);
    void setMidiChannels (const juce::Array<int>& channels, bool releaseNotes);
    void setTriggeringCue (Cue* cue);

    /** Asks the audio pass to end every held note. */
    void requestNoteRelease();

    /** Ends every held note: the note-offs enter the stream in the next MIDI pass. */
    // audio thread: no locks, no allocation
    void releaseHeldNotes();

    /** Modal "Rename Plugin" box; "Next" renames and moves on to the next processor. */
    void showRenameDialog();

    /** Queues the unchanged state of a switch as feedback, so a controller lamp that a release
        message switched shows the real state again. */
    void resendUnchangedToggleState (int parameterId, bool state);

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void numChannelsChanged() override;

    //==============================================================================
    virtual void setSuspended (bool shouldBeSuspended);
    virtual bool hasAudioInput() const = 0;
    virtual bool hasAudioOutput() const = 0;
    virtual bool hasMidiInput() const = 0;
    virtual bool hasMidiOutput() const = 0;
    virtual int getProcessorType() const = 0;
    virtual bool setBusChannelCount (int numChannels, juce::AudioProcessor::Bus* bus);
    virtual bool setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput);
    virtual juce::String getInfoText() const;
    virtual juce::String getPluginIdentifier() const;
    virtual const juce::Array<juce::AudioProcessorParameter*>& getHostedParameters() const;
    virtual bool isPartOfChain() const;
    virtual void nameChanged();

    //==============================================================================
    void fillParameterTree (juce::ValueTree& parent) override;
    juce::String getControllableId() override;
    bool setParameterValue (int parameterId, float value, ControllerTransformOptions* transform, VnControl* source) override;
    float getParameterValue (int parameterId) override;
    using juce::AudioProcessor::getParameterText;
    using juce::AudioProcessor::getParameterName;
    const juce::String getParameterText (int parameterId) override;
    const juce::String getParameterName (int parameterId) override;

protected:
    /** MIDI thru, before the processor's own work: while thru is on, keeps the block's filtered
        input (as much as the 4096 bytes reserved in prepareToPlay hold). Returns whether thru
        is on, for applyMidiThru. */
    // audio thread: no locks, no allocation
    bool keepMidiForThru (const juce::MidiBuffer& midi) noexcept;

    /** MIDI thru, after the processor's own work: while thru is on the kept input leaves in
        place of what the processor made; right after thru was switched off one empty block
        leaves and held notes end. */
    // audio thread: no locks, no allocation
    void applyMidiThru (juce::MidiBuffer& midi, bool thru) noexcept;

private:
    static BusesProperties defaultLayout();
    void applySwitch (int parameterId, bool newState);
    void sendStateFeedback (int parameterId, bool state, bool feedback);

    std::unique_ptr<MidiProperties> midiProperties;
    BoundedMidiBuffer midiThruBuffer;
    int processorId = 0;
    int parentChainId = 0;
    ProcessingState processingState;
    DataModule* dataModule = nullptr;
    juce::String name;
    juce::ListenerList<vnProcessorListener> listeners;
    juce::WeakReference<Cue> triggeringCue;
    juce::Colour colour { 0x00000000 };
    bool chainFlag = false;
    GainRamp muteRamp, processRamp;
    int placeholder = 0;
    bool selected = false;
    std::atomic<bool> listen { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VnProcessorBase)
    JUCE_DECLARE_WEAK_REFERENCEABLE (VnProcessorBase)
};
