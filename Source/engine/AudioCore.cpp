/*
 * Builds and owns the audio engine on top of JUCE's device manager and keeps it in step with the
 * device. The device drives the graph processor, which renders the processing graph, and the
 * router feeds that graph its structure. Two guards decide whether audio is heard: the output mute
 * on the graph processor and the suspension of the graph. The constructor sets both, and
 * startAudio and stopAudio move them in a fixed order. A device change comes back as a change
 * message to the core itself, which refits labels, names, router counts and graph.
 */
#include "engine/AudioCore.h"

#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/AudioCueEngine.h"
#include "engine/GraphProcessor.h"
#include "engine/JackDeviceType.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessingTimeTracker.h"
#include "engine/Router.h"

#include <cmath>

namespace AudioCoreHelpers
{
    /** Every caller of the graph's watchdog uses the same limit. */
    constexpr double stallLimitMs = 2000.0;

    // Used by getSampleRate and getBufferSize without a device, and also when an open device
    // reports a value that cannot be used.
    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBufferSize = 512;
}

//==============================================================================
AudioCore::AudioCore (DataModule* root, juce::PropertiesFile* settingsToUse, std::shared_ptr<MidiPorts> midiPorts)
    : dataModule (root),
      settings (settingsToUse)
{
    graphProcessor = std::make_unique<GraphProcessor>();
    graphProcessor->setTapSettings (settings);
    graphProcessor->setOutputMuted (true);
    // Registered while muted, so that a device opened later gets silence until startAudio lifts
    // the mute.
    addAudioCallback (graphProcessor.get());

    router = std::make_unique<AudioEngine::Router> (this);

    // The graph takes a reference to the router, so the router has to exist first.
    processingGraph = std::make_unique<AudioEngine::ProcessingGraph> (*router, settings);
    processingGraph->setPlayHead (graphProcessor.get());
    processingGraph->suspendProcessing (true);
    graphProcessor->setOutputMuted (true);
    graphProcessor->setProcessor (processingGraph.get());
    // Joined before the nodes below are added, so that the graph is already listening when the
    // router's structure first changes.
    router->addGraphStructureListener (processingGraph.get());

    midiHandler = std::make_unique<MidiHandler> (*router, std::move (midiPorts));
    audioCueEngine = std::make_shared<AudioCueEngine> (root);
    // The core listens to its own broadcaster. This comes after the graph and the router are
    // built, because changeListenerCallback uses both without a null check.
    addChangeListener (this);

    ltcReader = std::make_shared<LTCreader> (root);

    router->addNode (audioCueEngine, AudioCueEngine::processorId);
    listenProcessor = std::make_shared<ListenProcessor> (root);
    router->addNode (listenProcessor, ListenProcessor::processorId);
    // The reader is told its id before it enters the router under that same id.
    ltcReader->setProcessorId (LTCreader::processorId);
    router->addNode (ltcReader, LTCreader::processorId);

    processingTimeTracker = std::make_unique<ProcessingTimeTracker> (this, true);
}

AudioCore::~AudioCore()
{
    // Goes first, so that no change message can run changeListenerCallback on an engine that is
    // being taken down.
    removeChangeListener (this);

    // The model root closes the device before it deletes the core; a core used on its own
    // closes it here, so that no device thread reaches the engine while it goes.
    closeAudioDevice();

    // Every graph-structure listener goes (the graph, and whoever else follows the routing),
    // so that emptying the router below reaches nobody.
    router->removeAllGraphStructureListeners();
    // Detached before its processor is taken away, so that the device manager no longer calls it.
    removeAudioCallback (graphProcessor.get());
    graphProcessor->setProcessor (nullptr);
    router->clear();

    inputs.clear();
    outputs.clear();

    // The reader, the cue engine and the listen processor are shared. Resetting them gives up the
    // core's own reference, and an object lives on while someone else still holds the pointer from
    // a getter.
    ltcReader.reset();
    processingTimeTracker.reset();
    audioCueEngine.reset();
    listenProcessor.reset();
    midiHandler.reset();
    router.reset();
    processingGraph.reset();
    graphProcessor.reset();
}

//==============================================================================
void AudioCore::playTestTone()
{
    if (auto* device = getCurrentAudioDevice())
        graphProcessor->getTestTone().play (device->getCurrentSampleRate());
}

//==============================================================================
void AudioCore::startAudio()
{
    // A device change while the graph was suspended left it prepared for the device as it was:
    // it is prepared for this one before it runs, so every output in use gets its audio.
    if (getCurrentAudioDevice() != nullptr
         && ! processingGraph->isStalled (AudioCoreHelpers::stallLimitMs)
         && ! processingGraph->isPreparedFor (getSampleRate(), getBufferSize()))
        processingGraph->prepareToPlay (getSampleRate(), getBufferSize());

    // The graph resumes before the mute is lifted, so the output stays silent until there is
    // something to render.
    processingGraph->suspendProcessing (false);
    graphProcessor->setOutputMuted (false);
}

void AudioCore::stopAudio()
{
    // A graph stalled past the 2000 ms limit is neither emptied nor suspended, and the mute alone
    // silences the output. isProcessingRunning can therefore still return true after a stop.
    if (! processingGraph->isStalled (AudioCoreHelpers::stallLimitMs))
    {
        processingGraph->clearNode();
        processingGraph->suspendProcessing (true);
    }

    graphProcessor->setOutputMuted (true);
}

void AudioCore::muteAndStopAudio()
{
    graphProcessor->setOutputMuted (true);
    stopAudio();
}

bool AudioCore::isOutputMuted() const noexcept
{
    return graphProcessor->isOutputMuted();
}

bool AudioCore::isProcessingRunning() const
{
    return ! processingGraph->isSuspended();
}

//==============================================================================
bool AudioCore::hasNode (int nodeId) const
{
    return router->hasNode (nodeId);
}

juce::String AudioCore::getNodeName (int nodeId) const
{
    if (auto* processor = router->getProcessorForId (nodeId))
        return processor->getName();

    return "Device Not Found";
}

int AudioCore::getNumberOfThreads() const
{
    return processingGraph->getNumberOfThreads();
}

void AudioCore::setNumberOfThreads (int count)
{
    processingGraph->setNumberOfThreads (count);
}

//==============================================================================
int AudioCore::getBufferSize() const
{
    if (auto* device = getCurrentAudioDevice())
    {
        const auto size = device->getCurrentBufferSizeSamples();

        // An open device may report 0, in which case callers get 512 and never a block size of
        // zero.
        if (size > 0)
            return size;
    }

    return AudioCoreHelpers::defaultBufferSize;
}

double AudioCore::getSampleRate() const
{
    if (auto* device = getCurrentAudioDevice())
    {
        const auto rate = device->getCurrentSampleRate();

        // The comparison alone would turn away NaN but let infinity through, hence the finite
        // check.
        if (std::isfinite (rate) && rate > 0.0)
            return rate;
    }

    return AudioCoreHelpers::defaultSampleRate;
}

bool AudioCore::setBufferSize (int newBufferSize)
{
    if (getCurrentAudioDevice() == nullptr || newBufferSize <= 0)
        return false;

    // Starting from the current setup leaves devices and channels as they are. A true result means
    // that no error was reported, not that the exact size was taken: JUCE may settle on one the
    // device offers, which getBufferSize then returns.
    auto setup = getAudioDeviceSetup();
    setup.bufferSize = newBufferSize;
    return setAudioDeviceSetup (setup, true).isEmpty();
}

bool AudioCore::setSampleRate (double newSampleRate)
{
    // NaN passes the test for 0 or below, so it needs the finite check to be refused.
    if (getCurrentAudioDevice() == nullptr || ! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        return false;

    auto setup = getAudioDeviceSetup();
    setup.sampleRate = newSampleRate;
    return setAudioDeviceSetup (setup, true).isEmpty();
}

//==============================================================================
bool AudioCore::isTransportPlaying() const
{
    return graphProcessor->isPlaying();
}

void AudioCore::setTransportPlaying (bool shouldPlay)
{
    if (shouldPlay)
        graphProcessor->startTransport();
    else
        graphProcessor->stopTransport();
}

void AudioCore::returnToZero()
{
    graphProcessor->returnToZero();
}

void AudioCore::tapTempo()
{
    graphProcessor->tapTempo();
}

bool AudioCore::isMidiClockSyncActive() const
{
    return graphProcessor->isActive();
}

void AudioCore::setMidiClockSyncActive (bool shouldBeActive)
{
    graphProcessor->setActive (shouldBeActive);
}

int AudioCore::getMidiClockDevice() const
{
    return graphProcessor->getDeviceId();
}

void AudioCore::setMidiClockDevice (int deviceId)
{
    // The clock listens to the input device of that id, registered with the MIDI handler by id:
    // it stays with that id when the device setup is rebuilt.
    const auto previousId = graphProcessor->getDeviceId();

    // The listener is registered under the old id, so it is removed before the id changes. Going
    // from 2 to 5 removes it from 2 and adds it to 5; going from 2 to -1 just removes it.
    if (previousId >= 0)
        midiHandler->removeInputListener (graphProcessor.get(), previousId);

    graphProcessor->setDevice (deviceId, previousId);

    // The id is read back from the processor, so the registration follows what the processor holds
    // and not the argument.
    if (graphProcessor->getDeviceId() >= 0)
        midiHandler->addInputListener (graphProcessor.get(), graphProcessor->getDeviceId());
}

//==============================================================================
void AudioCore::chooseDeviceType (const juce::String& typeName)
{
    juce::AudioIODeviceType* type = nullptr;

    for (auto* available : getAvailableDeviceTypes())
        if (available->getTypeName() == typeName)
            type = available;

    // An unknown type name leaves the current type and device untouched.
    if (type == nullptr)
        return;

    // A type whose devices were never listed (JACK without a server at the start) would open
    // nothing: its default devices are only known once it has been asked again.
    type->scanForDevices();
    setCurrentAudioDeviceType (typeName, true);

    // Goes on only when the type did become current but no device opened with it.
    if (getCurrentAudioDevice() != nullptr || getCurrentAudioDeviceType() != typeName)
        return;

    auto setup = getAudioDeviceSetup();
    const auto outputNames = type->getDeviceNames (false);
    const auto inputNames = type->hasSeparateInputsAndOutputs() ? type->getDeviceNames (true) : outputNames;

    // A default index of -1 is raised to 0. With an empty name list, entry 0 is an empty string,
    // so the name stays empty and the check below opens nothing. A name already in the setup is
    // kept.
    if (setup.outputDeviceName.isEmpty())
        setup.outputDeviceName = outputNames[juce::jmax (0, type->getDefaultDeviceIndex (false))];

    // In a type without separate sides one device serves both, so the input takes the output's
    // name.
    if (setup.inputDeviceName.isEmpty())
        setup.inputDeviceName = type->hasSeparateInputsAndOutputs() ? inputNames[juce::jmax (0, type->getDefaultDeviceIndex (true))]
                                                                    : setup.outputDeviceName;

    // Lets the device manager pick the channels, as the bits in the setup may belong to another
    // device.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;

    if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
        if (const auto error = setAudioDeviceSetup (setup, true); error.isNotEmpty())
            juce::Logger::writeToLog ("AudioCore: the default devices of " + typeName + " did not open: " + error);
}

juce::AudioDeviceManager::AudioDeviceSetup AudioCore::withDefaultOtherSide (juce::AudioIODeviceType& type, AudioDeviceSetup chosen,
                                                                            const AudioDeviceSetup& before, bool inputChosen)
{
    if (! type.hasSeparateInputsAndOutputs() || before.inputDeviceName.isNotEmpty() || before.outputDeviceName.isNotEmpty())
        return chosen;

    // With no device before, choosing an input while the output is empty fills in the output: a
    // default index of 1 in the list X, Y gives Y. The second branch mirrors this for a chosen
    // output.
    if (inputChosen && chosen.inputDeviceName.isNotEmpty() && chosen.outputDeviceName.isEmpty())
        chosen.outputDeviceName = type.getDeviceNames (false)[juce::jmax (0, type.getDefaultDeviceIndex (false))];
    else if (! inputChosen && chosen.outputDeviceName.isNotEmpty() && chosen.inputDeviceName.isEmpty())
        chosen.inputDeviceName = type.getDeviceNames (true)[juce::jmax (0, type.getDefaultDeviceIndex (true))];

    chosen.useDefaultInputChannels = chosen.useDefaultOutputChannels = true;
    return chosen;
}

//==============================================================================
void AudioCore::rebuildActiveChannelNames()
{
    inputs.rebuildActiveNames();
    outputs.rebuildActiveNames();
}

//==============================================================================
void AudioCore::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // While the graph is stalled the whole update is skipped, so labels, names and router counts
    // stay as they were.
    if (source != this || processingGraph->isStalled (AudioCoreHelpers::stallLimitMs))
        return;

    // Remembered so that a graph stopped on purpose stays suspended; startAudio prepares it later
    // if the device no longer matches.
    const auto wasSuspended = processingGraph->isSuspended();

    if (! wasSuspended)
        processingGraph->suspendProcessing (true);

    // The labels are fitted first, because the names rebuilt below are made from them.
    inputs.fitLabelsToChannels();
    outputs.fitLabelsToChannels();

    if (getCurrentAudioDevice() != nullptr)
        graphProcessor->setSampleRate (getSampleRate());

    rebuildActiveChannelNames();
    // The counts include the virtual channels: 2 active device inputs and 3 virtual ones give the
    // router 5.
    router->setHardwareChannelCounts (getNumActiveInputChannels (true), getNumActiveOutputChannels (true));

    if (! wasSuspended)
    {
        // Prepared while still suspended, so that rendering does not resume with the old rate or
        // block size.
        processingGraph->prepareToPlay (getSampleRate(), getBufferSize());
        processingGraph->suspendProcessing (false);
    }
}

void AudioCore::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);

   #if JUCE_LINUX
    for (int i = 0; i < types.size(); ++i)
    {
        if (types.getUnchecked (i)->getTypeName() == "JACK")
        {
            // removeAndReturn hands over ownership without deleting the type. The wrapper takes it
            // and goes in at the same index, so the order of the types is unchanged.
            std::unique_ptr<juce::AudioIODeviceType> jack (types.removeAndReturn (i));
            types.insert (i, new JackDeviceType (std::move (jack)));
            break;
        }
    }
   #endif
}
