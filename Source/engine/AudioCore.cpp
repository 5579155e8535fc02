#include "engine/AudioCore.h"

#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "engine/AudioCueEngine.h"
#include "engine/GraphProcessor.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessingTimeTracker.h"
#include "engine/Router.h"

#include <cmath>

namespace AudioCoreHelpers
{
    /** Every caller of the graph's watchdog uses the same limit. */
    constexpr double stallLimitMs = 2000.0;

    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBufferSize = 512;

    const juce::String audioMidiSettingsFileName ("AudioMidiSettings.xml");
    const juce::String defaultLabelsFileName ("DefaultAudioLabels.xml");
    const juce::String damagedSettingsTitle ("Audio & Midi settings");

    /** A channel count of a project block: absent gives the default; present, it must be a whole
        number from 0 to maxChannels. */
    bool readChannelCount (const juce::ValueTree& tree, const juce::Identifier& name,
                           int& result, juce::String& problem)
    {
        if (! tree.hasProperty (name))
            return true;

        const auto& value = tree.getProperty (name);
        juce::int64 number = 0;
        bool isWholeNumber = false;

        if (value.isInt() || value.isInt64() || value.isBool())
        {
            number = (juce::int64) value;
            isWholeNumber = true;
        }
        else if (value.isDouble())
        {
            const auto d = (double) value;
            isWholeNumber = std::isfinite (d) && std::floor (d) == d && std::abs (d) < 1.0e12;
            number = isWholeNumber ? (juce::int64) d : 0;
        }
        else if (value.isString())
        {
            const auto text = value.toString().trim();
            const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
            isWholeNumber = digits.isNotEmpty() && digits.length() <= 12 && digits.containsOnly ("0123456789");
            number = isWholeNumber ? text.getLargeIntValue() : 0;
        }

        if (! isWholeNumber || number < 0 || number > AudioCore::maxChannels)
        {
            problem = name.toString() + " is " + value.toString().substring (0, 40).quoted()
                    + ", not a channel count from 0 to " + juce::String (AudioCore::maxChannels);
            return false;
        }

        result = (int) number;
        return true;
    }

    /** A channel set of a project block: a memory block, or its text form when the block came
        through XML (an exported channel setup). */
    bool readChannelSet (const juce::ValueTree& tree, const juce::Identifier& name,
                         juce::BigInteger& result, bool& present, juce::String& problem)
    {
        present = false;

        if (! tree.hasProperty (name))
            return true;

        const auto& value = tree.getProperty (name);

        if (auto* block = value.getBinaryData())
        {
            result.loadFromMemoryBlock (*block);
            present = true;
            return true;
        }

        if (value.isString())
        {
            juce::MemoryBlock block;

            if (block.fromBase64Encoding (value.toString()))
            {
                result.loadFromMemoryBlock (block);
                present = true;
                return true;
            }
        }

        problem = name.toString() + " is not a channel set";
        return false;
    }

    /** Clears every bit from numChannels upwards. */
    void keepChannelsBelow (juce::BigInteger& channels, int numChannels)
    {
        const auto highest = channels.getHighestBit();

        if (highest >= numChannels)
            channels.setRange (juce::jmax (0, numChannels), highest + 1 - juce::jmax (0, numChannels), false);
    }

    bool settingIsOn (const char* key)
    {
        return appProperties != nullptr && appProperties->getBoolValue (key, false);
    }

    /** Fits a label list to n entries, changing it at the front, so that the labels at the end
        (the virtual channels) stay on their channels. */
    void fitLabelsAtFront (juce::StringArray& labels, int n)
    {
        while (labels.size() > n)
            labels.remove (0);

        while (labels.size() < n)
            labels.insert (0, {});
    }

    void fillLabelElement (juce::XmlElement& parent, const juce::String& tag, const juce::StringArray& labels)
    {
        auto* list = parent.createNewChildElement (tag);

        for (auto& label : labels)
            list->createNewChildElement ("label")->addTextElement (label);
    }

    void readLabelElement (const juce::XmlElement* list, juce::StringArray& labels)
    {
        if (list == nullptr)
            return;

        int index = 0;

        for (auto* label : list->getChildWithTagNameIterator ("label"))
        {
            if (index >= labels.size())
                break;

            labels.set (index++, label->getAllSubText());
        }
    }
}

//==============================================================================
AudioCore::AudioCore (DataModule* root)
    : dataModule (root)
{
    graphProcessor = std::make_unique<GraphProcessor>();
    graphProcessor->setOutputMuted (true);
    addAudioCallback (graphProcessor.get());

    router = std::make_unique<AudioEngine::Router> (this);

    processingGraph = std::make_unique<AudioEngine::ProcessingGraph> (*router);
    processingGraph->setPlayHead (graphProcessor.get());
    processingGraph->suspendProcessing (true);
    graphProcessor->setOutputMuted (true);
    graphProcessor->setProcessor (processingGraph.get());
    router->addGraphStructureListener (processingGraph.get());

    midiHandler = std::make_unique<MidiHandler> (*router);
    audioCueEngine = std::make_shared<AudioCueEngine> (root);
    addChangeListener (this);

    ltcReader = std::make_shared<LTCreader> (root);
    requiredInputChannels = 0;
    requiredOutputChannels = 0;

    router->addNode (audioCueEngine, AudioCueEngine::processorId);
    listenProcessor = std::make_shared<ListenProcessor> (root);
    router->addNode (listenProcessor, ListenProcessor::processorId);
    ltcReader->setProcessorId (LTCreader::processorId);
    router->addNode (ltcReader, LTCreader::processorId);

    processingTimeTracker = std::make_unique<ProcessingTimeTracker> (this, true);
}

AudioCore::~AudioCore()
{
    removeChangeListener (this);

    // The model root closes the device before it deletes the core; a core used on its own
    // closes it here, so that no device thread reaches the engine while it goes.
    closeAudioDevice();

    removeAudioCallback (graphProcessor.get());
    graphProcessor->setProcessor (nullptr);
    router->removeGraphStructureListener (processingGraph.get());

    storedHardwareState = {};
    inputLabels.clear();
    activeInputNames.clear();
    outputLabels.clear();
    activeOutputNames.clear();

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
void AudioCore::startAudio()
{
    // A device change while the graph was suspended left it prepared for the device as it was:
    // it is prepared for this one before it runs, so every output in use gets its audio.
    if (getCurrentAudioDevice() != nullptr
         && ! processingGraph->isStalled (AudioCoreHelpers::stallLimitMs)
         && ! processingGraph->isPreparedFor (getSampleRate(), getBufferSize()))
        processingGraph->prepareToPlay (getSampleRate(), getBufferSize());

    processingGraph->suspendProcessing (false);
    graphProcessor->setOutputMuted (false);
}

void AudioCore::stopAudio()
{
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

        if (std::isfinite (rate) && rate > 0.0)
            return rate;
    }

    return AudioCoreHelpers::defaultSampleRate;
}

bool AudioCore::setBufferSize (int newBufferSize)
{
    if (getCurrentAudioDevice() == nullptr || newBufferSize <= 0)
        return false;

    auto setup = getAudioDeviceSetup();
    setup.bufferSize = newBufferSize;
    return setAudioDeviceSetup (setup, true).isEmpty();
}

bool AudioCore::setSampleRate (double newSampleRate)
{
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

    if (previousId >= 0)
        midiHandler->removeInputListener (graphProcessor.get(), previousId);

    graphProcessor->setDevice (deviceId, previousId);

    if (graphProcessor->getDeviceId() >= 0)
        midiHandler->addInputListener (graphProcessor.get(), graphProcessor->getDeviceId());
}

//==============================================================================
int AudioCore::getNumDeviceInputChannels() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getInputChannelNames().size();

    return 0;
}

int AudioCore::getNumDeviceOutputChannels() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getOutputChannelNames().size();

    return 0;
}

int AudioCore::getNumInputChannels() const    { return getNumDeviceInputChannels() + numVirtualInputs; }
int AudioCore::getNumOutputChannels() const   { return getNumDeviceOutputChannels() + numVirtualOutputs; }

juce::BigInteger AudioCore::getActiveInputChannels() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getActiveInputChannels();

    return {};
}

juce::BigInteger AudioCore::getActiveOutputChannels() const
{
    if (auto* device = getCurrentAudioDevice())
        return device->getActiveOutputChannels();

    return {};
}

int AudioCore::getNumActiveInputChannels (bool withVirtual) const
{
    return getActiveInputChannels().countNumberOfSetBits() + (withVirtual ? numVirtualInputs : 0);
}

int AudioCore::getNumActiveOutputChannels (bool withVirtual) const
{
    return getActiveOutputChannels().countNumberOfSetBits() + (withVirtual ? numVirtualOutputs : 0);
}

bool AudioCore::isVirtualChannel (int channel, bool isInput) const
{
    return channel >= (isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels());
}

bool AudioCore::isInputChannelActive (int channel) const
{
    if (isVirtualChannel (channel, true))
        return true;

    return channel >= 0 && getActiveInputChannels()[channel];
}

bool AudioCore::isOutputChannelActive (int channel) const
{
    if (isVirtualChannel (channel, false))
        return true;

    return channel >= 0 && getActiveOutputChannels()[channel];
}

namespace AudioCoreHelpers
{
    int activeChannelIndex (const juce::BigInteger& active, int k)
    {
        if (active.isZero())
            return k;

        // Each step searches on from the previous hit; past the last active channel the search
        // yields -1 and the next one starts again at channel 0.
        int index = -1;

        for (int i = 0; i <= k; ++i)
            index = active.findNextSetBit (index + 1);

        return index;
    }
}

int AudioCore::getActiveInputChannelIndex (int k) const
{
    return AudioCoreHelpers::activeChannelIndex (getActiveInputChannels(), k);
}

int AudioCore::getActiveOutputChannelIndex (int k) const
{
    return AudioCoreHelpers::activeChannelIndex (getActiveOutputChannels(), k);
}

//==============================================================================
void AudioCore::refreshRouterCountsFromRequired()
{
    router->setHardwareChannelCounts (requiredInputChannels, requiredOutputChannels);
}

void AudioCore::setInputChannelActive (int channel, bool shouldBeActive)
{
    if (channel < 0)
        return;

    if (getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCountsFromRequired();
        return;
    }

    if (isVirtualChannel (channel, true))
        return;

    if (! shouldBeActive && getNumActiveInputChannels (true) <= 1)
        return;

    auto setup = getAudioDeviceSetup();
    setup.inputChannels.setBit (channel, shouldBeActive);
    setup.useDefaultInputChannels = false;
    requiredInputChannels = setup.inputChannels.countNumberOfSetBits();
    setAudioDeviceSetup (setup, true);
}

void AudioCore::setOutputChannelActive (int channel, bool shouldBeActive)
{
    if (channel < 0)
        return;

    if (getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCountsFromRequired();
        return;
    }

    if (isVirtualChannel (channel, false))
        return;

    if (! shouldBeActive && getNumActiveOutputChannels (true) <= 1)
        return;

    auto setup = getAudioDeviceSetup();
    setup.outputChannels.setBit (channel, shouldBeActive);
    setup.useDefaultOutputChannels = false;
    requiredOutputChannels = setup.outputChannels.countNumberOfSetBits() + numVirtualOutputs;
    setAudioDeviceSetup (setup, true);
}

void AudioCore::setActiveInputChannels (const juce::BigInteger& channels)
{
    if (getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCountsFromRequired();
        return;
    }

    if (channels.isNegative() || channels.countNumberOfSetBits() <= 1 || channels.getHighestBit() >= maxChannels)
        return;

    auto setup = getAudioDeviceSetup();
    setup.inputChannels = channels;
    setup.useDefaultInputChannels = false;
    requiredInputChannels = channels.countNumberOfSetBits() + numVirtualInputs;
    setAudioDeviceSetup (setup, true);
}

void AudioCore::setActiveOutputChannels (const juce::BigInteger& channels)
{
    if (getCurrentAudioDevice() == nullptr)
    {
        refreshRouterCountsFromRequired();
        return;
    }

    if (channels.isNegative() || channels.countNumberOfSetBits() <= 1 || channels.getHighestBit() >= maxChannels)
        return;

    auto setup = getAudioDeviceSetup();
    setup.outputChannels = channels;
    setup.useDefaultOutputChannels = false;
    requiredOutputChannels = channels.countNumberOfSetBits();
    setAudioDeviceSetup (setup, true);
}

void AudioCore::activateAllInputChannels()
{
    if (getCurrentAudioDevice() == nullptr)
        return;

    auto setup = getAudioDeviceSetup();
    setup.inputChannels.setRange (0, getNumInputChannels(), true);
    setup.useDefaultInputChannels = false;
    setAudioDeviceSetup (setup, true);
}

void AudioCore::activateAllOutputChannels()
{
    if (getCurrentAudioDevice() == nullptr)
        return;

    auto setup = getAudioDeviceSetup();
    setup.outputChannels.setRange (0, getNumOutputChannels(), true);
    setup.useDefaultOutputChannels = false;
    setAudioDeviceSetup (setup, true);
}

//==============================================================================
void AudioCore::addVirtualInputChannel()
{
    if (getNumInputChannels() >= maxChannels)
        return;

    ++numVirtualInputs;
    inputLabels.add ("Virtual " + juce::String (numVirtualInputs));
    updateInputChannelCount (getNumInputChannels());
    sendChangeMessage();
}

void AudioCore::removeVirtualInputChannel()
{
    if (numVirtualInputs == 0)
        return;

    --numVirtualInputs;
    inputLabels.remove (inputLabels.size() - 1);
    rebuildActiveChannelNames();
    updateInputChannelCount (getNumInputChannels());
    sendChangeMessage();
}

void AudioCore::removeAllVirtualInputChannels()
{
    inputLabels.removeRange (juce::jmax (0, inputLabels.size() - numVirtualInputs), numVirtualInputs);
    numVirtualInputs = 0;
    updateInputChannelCount (getNumInputChannels());
    sendChangeMessage();
}

void AudioCore::addVirtualOutputChannel()
{
    if (getNumOutputChannels() >= maxChannels)
        return;

    ++numVirtualOutputs;
    outputLabels.add ("Virtual " + juce::String (numVirtualOutputs));
    updateOutputChannelCount (getNumOutputChannels());
    sendChangeMessage();
}

void AudioCore::removeVirtualOutputChannel()
{
    if (numVirtualOutputs == 0)
        return;

    --numVirtualOutputs;
    outputLabels.remove (outputLabels.size() - 1);
    rebuildActiveChannelNames();
    updateOutputChannelCount (getNumOutputChannels());
    sendChangeMessage();
}

void AudioCore::removeAllVirtualOutputChannels()
{
    outputLabels.removeRange (juce::jmax (0, outputLabels.size() - numVirtualOutputs), numVirtualOutputs);
    numVirtualOutputs = 0;
    updateOutputChannelCount (getNumOutputChannels());
    sendChangeMessage();
}

void AudioCore::updateInputChannelCount (int numChannels)
{
    requiredInputChannels = numChannels;
    router->setHardwareChannelCounts (numChannels, requiredOutputChannels);
    setInputChannelActive (numChannels - 1, true);
    rebuildActiveChannelNames();
    sendChangeMessage();
}

void AudioCore::updateOutputChannelCount (int numChannels)
{
    requiredOutputChannels = numChannels;
    router->setHardwareChannelCounts (requiredInputChannels, numChannels);
    setOutputChannelActive (numChannels - 1, true);
    rebuildActiveChannelNames();
    sendChangeMessage();
}

//==============================================================================
juce::String AudioCore::getInputChannelName (int k) const    { return activeInputNames[k]; }
juce::String AudioCore::getOutputChannelName (int k) const   { return activeOutputNames[k]; }

juce::String AudioCore::getChannelDisplayName (int channel, bool isInput) const
{
    const auto& labels = isInput ? inputLabels : outputLabels;

    if (! juce::isPositiveAndBelow (channel, labels.size()))
        return {};

    if (labels[channel].isNotEmpty())
        return labels[channel];

    auto* device = getCurrentAudioDevice();

    if (device == nullptr || isVirtualChannel (channel, isInput))
        return (isInput ? "Input " : "Output ") + juce::String (channel + 1) + " (Virtual)";

    return (isInput ? device->getInputChannelNames() : device->getOutputChannelNames())[channel];
}

void AudioCore::setInputChannelName (int channel, const juce::String& label)
{
    if (channel < 0)
        return;

    if (channel >= inputLabels.size())
        inputLabels.add (label);
    else
        inputLabels.set (channel, label);

    rebuildActiveChannelNames();
}

void AudioCore::setOutputChannelName (int channel, const juce::String& label)
{
    if (channel < 0)
        return;

    if (channel >= outputLabels.size())
        outputLabels.add (label);
    else
        outputLabels.set (channel, label);

    rebuildActiveChannelNames();
}

void AudioCore::rebuildActiveChannelNames()
{
    const auto rebuild = [this] (bool isInput)
    {
        auto& names = isInput ? activeInputNames : activeOutputNames;
        const auto count = isInput ? getNumActiveInputChannels (true) : getNumActiveOutputChannels (true);
        const auto total = isInput ? getNumInputChannels() : getNumOutputChannels();

        names.removeRange (count, names.size());

        while (names.size() < count)
            names.add ({});

        for (int channel = 0, j = 0; channel < total && j < count; ++channel)
        {
            const auto active = isInput ? isInputChannelActive (channel) : isOutputChannelActive (channel);

            if (active)
                names.set (j++, getChannelDisplayName (channel, isInput));
        }
    };

    rebuild (true);
    rebuild (false);
}

//==============================================================================
void AudioCore::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != this || processingGraph->isStalled (AudioCoreHelpers::stallLimitMs))
        return;

    const auto wasSuspended = processingGraph->isSuspended();

    if (! wasSuspended)
        processingGraph->suspendProcessing (true);

    if (getCurrentAudioDevice() != nullptr)
    {
        AudioCoreHelpers::fitLabelsAtFront (inputLabels, getNumInputChannels());
        AudioCoreHelpers::fitLabelsAtFront (outputLabels, getNumOutputChannels());
        graphProcessor->setSampleRate (getSampleRate());
    }
    else
    {
        while (inputLabels.size() > numVirtualInputs)
            inputLabels.remove (0);

        while (outputLabels.size() > numVirtualOutputs)
            outputLabels.remove (0);
    }

    rebuildActiveChannelNames();
    router->setHardwareChannelCounts (getNumActiveInputChannels (true), getNumActiveOutputChannels (true));

    if (! wasSuspended)
    {
        processingGraph->prepareToPlay (getSampleRate(), getBufferSize());
        processingGraph->suspendProcessing (false);
    }
}

//==============================================================================
std::unique_ptr<juce::PropertiesFile> AudioCore::openAppDataSettingsFile (const juce::String& fileName)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.osxLibrarySubFolder = "Application Support";
    options.processLock = nullptr;

    return std::make_unique<juce::PropertiesFile> (getAppDataFile (fileName), options);
}

void AudioCore::reportProblem (const juce::String& title, const juce::String& message, bool showBox)
{
    juce::Logger::writeToLog ("AudioCore: " + title + ": " + message);

    if (showBox)
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate (title), juce::translate (message));
}

bool AudioCore::isDeviceTypeAvailable (const juce::String& typeName)
{
    for (auto* type : getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return true;

    return false;
}

bool AudioCore::typeHasDevice (const juce::String& typeName, const juce::String& deviceName)
{
    if (deviceName.isEmpty())
        return false;

    for (auto* type : getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return type->getDeviceNames (false).contains (deviceName)
                || type->getDeviceNames (true).contains (deviceName);

    return false;
}

juce::String AudioCore::openDefaultDeviceOfType (const juce::String& typeName)
{
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

    if (type == nullptr)
        return "no device type " + typeName.quoted();

    const auto outputs = type->getDeviceNames (false);
    const auto inputs = type->getDeviceNames (true);

    if (outputs.isEmpty() && inputs.isEmpty())
        return "the device type " + typeName.quoted() + " lists no device";

    if (getCurrentAudioDevice() != nullptr)
        closeAudioDevice();

    if (getCurrentAudioDeviceType() != typeName)
        setCurrentAudioDeviceType (typeName, true);

    if (getCurrentAudioDevice() != nullptr && getCurrentAudioDevice()->isOpen())
        return {};

    auto setup = getAudioDeviceSetup();
    setup.outputDeviceName = outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))];
    setup.inputDeviceName = inputs[juce::jmax (0, type->getDefaultDeviceIndex (true))];
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    return setAudioDeviceSetup (setup, true);
}

void AudioCore::ensureWorkingDevice (const juce::XmlElement* savedState)
{
    if (auto* device = getCurrentAudioDevice())
    {
        if (device->isOpen())
            return;

        // The saved state switched every channel off, so the device was made but never opened:
        // open it with all its channels.
        auto setup = getAudioDeviceSetup();
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, device->getInputChannelNames().size(), true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, device->getOutputChannelNames().size(), true);
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        const auto error = setAudioDeviceSetup (setup, true);

        if (error.isNotEmpty())
            juce::Logger::writeToLog ("AudioCore: the audio device could not be opened: " + error);

        return;
    }

    if (savedState != nullptr)
    {
        const auto typeName = savedState->getStringAttribute ("deviceType");
        const auto namesADevice = savedState->getStringAttribute ("audioDeviceName").isNotEmpty()
                               || savedState->getStringAttribute ("audioOutputDeviceName").isNotEmpty()
                               || savedState->getStringAttribute ("audioInputDeviceName").isNotEmpty();

        if (namesADevice)
        {
            // A saved device that cannot be opened stays closed: sound must not go to another
            // device than the one the user chose.
            juce::Logger::writeToLog ("AudioCore: the saved audio device of type " + typeName.quoted()
                                      + " could not be opened; no audio device is open");
            return;
        }

        // A state that names only its type opens nothing by itself: open that type's default.
        const auto error = openDefaultDeviceOfType (typeName);

        if (error.isNotEmpty())
            juce::Logger::writeToLog ("AudioCore: the default device of " + typeName.quoted()
                                      + " could not be opened: " + error);
        return;
    }

    // No usable settings and no default device opened: JACK is the one device this machine may
    // still have.
    const auto error = openDefaultDeviceOfType ("JACK");

    if (error.isNotEmpty())
        juce::Logger::writeToLog ("AudioCore: no audio device is open (" + error + ")");
}

void AudioCore::loadAudioMidiSettings()
{
    auto settings = openAppDataSettingsFile (AudioCoreHelpers::audioMidiSettingsFileName);
    std::unique_ptr<juce::XmlElement> savedState;
    juce::String problem;

    if (! settings->isValidFile())
    {
        problem = "the file could not be read";
    }
    else if (settings->containsKey ("AudioMidiSettings"))
    {
        const auto xml = settings->getXmlValue ("AudioMidiSettings");

        if (xml == nullptr || ! xml->hasTagName ("AudioMidiSettings"))
        {
            problem = "its \"AudioMidiSettings\" entry is damaged";
        }
        else if (auto* deviceState = xml->getChildByName ("AudioDeviceState"))
        {
            if (auto* state = deviceState->getFirstChildElement())
            {
                if (state->hasTagName ("DEVICESETUP"))
                    savedState = std::make_unique<juce::XmlElement> (*state);
                else
                    problem = "its device state is damaged";
            }
        }
        else
        {
            problem = "its device state is missing";
        }
    }

    if (savedState != nullptr)
    {
        const auto typeName = savedState->getStringAttribute ("deviceType");

        if (typeName.isNotEmpty() && ! isDeviceTypeAvailable (typeName))
        {
            problem = "it names the audio device type " + typeName.quoted() + ", which this computer does not have";
            savedState.reset();
        }
        else if (AudioCoreHelpers::settingIsOn ("SlaveSampleRate"))
        {
            savedState->removeAttribute ("audioDeviceRate");
        }
    }

    if (problem.isNotEmpty())
    {
        const auto file = getAppDataFile (AudioCoreHelpers::audioMidiSettingsFileName);
        const auto copy = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unusable.xml");
        juce::String kept;

        if (file.existsAsFile() && file.copyFileTo (copy))
            kept = " The file was kept as " + copy.getFullPathName() + ".";

        reportProblem (AudioCoreHelpers::damagedSettingsTitle,
                       "The audio device settings were not used: " + problem + ". The default audio device is opened."
                           + kept,
                       true);
    }

    const auto error = initialise (128, 128, savedState.get(), false, {}, nullptr);

    if (error.isNotEmpty())
        juce::Logger::writeToLog ("AudioCore: the audio device could not be opened: " + error);

    ensureWorkingDevice (savedState.get());
}

void AudioCore::saveAudioMidiSettings()
{
    auto settings = openAppDataSettingsFile (AudioCoreHelpers::audioMidiSettingsFileName);

    juce::XmlElement root ("AudioMidiSettings");
    auto* deviceState = root.createNewChildElement ("AudioDeviceState");

    if (auto state = createStateXml())
        deviceState->addChildElement (state.release());

    settings->setValue ("AudioMidiSettings", &root);

    if (! settings->saveIfNeeded())
        juce::Logger::writeToLog ("AudioCore: the audio device settings could not be written to " + settings->getFile().getFullPathName());
}

//==============================================================================
void AudioCore::loadDefaultAudioLabels()
{
    auto settings = openAppDataSettingsFile (AudioCoreHelpers::defaultLabelsFileName);

    if (! settings->isValidFile())
        juce::Logger::writeToLog ("AudioCore: " + AudioCoreHelpers::defaultLabelsFileName + " could not be read; the labels stay as they are");

    juce::XmlElement root ("root");

    if (auto xml = settings->getXmlValue ("UserLabels"))
        root.addChildElement (xml.release());

    auto* labels = root.getChildByName ("AudioUserLabels");

    if (labels == nullptr)
        return;

    for (auto& label : inputLabels)
        label = {};

    for (auto& label : outputLabels)
        label = {};

    AudioCoreHelpers::readLabelElement (labels->getChildByName ("InputLabels"), inputLabels);
    AudioCoreHelpers::readLabelElement (labels->getChildByName ("OutputLabels"), outputLabels);
    rebuildActiveChannelNames();
}

void AudioCore::saveDefaultAudioLabels()
{
    auto settings = openAppDataSettingsFile (AudioCoreHelpers::defaultLabelsFileName);

    juce::XmlElement labels ("AudioUserLabels");
    AudioCoreHelpers::fillLabelElement (labels, "InputLabels", inputLabels);
    AudioCoreHelpers::fillLabelElement (labels, "OutputLabels", outputLabels);

    settings->setValue ("UserLabels", &labels);

    if (! settings->saveIfNeeded())
        juce::Logger::writeToLog ("AudioCore: the default channel labels could not be written to " + settings->getFile().getFullPathName());
}

//==============================================================================
void AudioCore::storeIODeviceProperties (juce::ValueTree hardware)
{
    if (! hardware.isValid())
        return;

    // Offline, the project keeps the block it was loaded with. Without one there is nothing to
    // keep, and the current state is written rather than an empty block.
    if (offlineMode && storedHardwareState.isValid())
    {
        for (const auto& child : storedHardwareState)
            hardware.appendChild (child.createCopy(), nullptr);

        return;
    }

    const auto setup = getAudioDeviceSetup();

    juce::ValueTree device ("IOdeviceProperties");
    device.setProperty ("audioDeviceType", getCurrentAudioDeviceType(), nullptr);
    device.setProperty ("inputDeviceName", setup.inputDeviceName, nullptr);
    device.setProperty ("outputDeviceName", setup.outputDeviceName, nullptr);
    device.setProperty ("ActiveInputChannels", setup.inputChannels.toMemoryBlock(), nullptr);
    device.setProperty ("ActiveOutputChannels", setup.outputChannels.toMemoryBlock(), nullptr);
    device.setProperty ("RequiredInputs", juce::jmax (requiredInputChannels, getNumActiveInputChannels (false)), nullptr);
    device.setProperty ("RequiredOutputs", juce::jmax (requiredOutputChannels, getNumActiveOutputChannels (false)), nullptr);
    hardware.appendChild (device, nullptr);

    juce::ValueTree inputs ("AudioInputs");

    for (int k = 0; k < getNumActiveInputChannels (true); ++k)
    {
        juce::ValueTree channel ("InputChannel");
        channel.setProperty ("Index", getActiveInputChannelIndex (k), nullptr);
        channel.setProperty ("UserLabel", inputLabels[k], nullptr);
        inputs.appendChild (channel, nullptr);
    }

    hardware.appendChild (inputs, nullptr);

    juce::ValueTree outputs ("AudioOutputs");

    for (int k = 0; k < getNumActiveOutputChannels (true); ++k)
    {
        juce::ValueTree channel ("OutputChannel");
        channel.setProperty ("Index", getActiveOutputChannelIndex (k), nullptr);
        channel.setProperty ("UserLabel", outputLabels[k], nullptr);
        outputs.appendChild (channel, nullptr);
    }

    hardware.appendChild (outputs, nullptr);

    juce::ValueTree midiDevices ("MidiDevices");
    midiHandler->saveDeviceSetup (midiDevices);
    hardware.appendChild (midiDevices, nullptr);
}

void AudioCore::restoreIODeviceProperties (juce::ValueTree hardware, bool loadDevice)
{
    if (! hardware.isValid())
        return;

    const auto silent = AudioCoreHelpers::settingIsOn ("silentProjectLoad");
    const auto device = hardware.getChildWithName ("IOdeviceProperties");

    // Everything the block asks for is read and checked before anything is applied: a damaged
    // block changes nothing.
    auto requiredIns = requiredInputChannels;
    auto requiredOuts = requiredOutputChannels;
    juce::BigInteger projectIns, projectOuts;
    bool hasProjectIns = false, hasProjectOuts = false;
    juce::String problem;

    if (device.isValid()
        && ! (AudioCoreHelpers::readChannelCount (device, "RequiredInputs", requiredIns, problem)
              && AudioCoreHelpers::readChannelCount (device, "RequiredOutputs", requiredOuts, problem)
              && AudioCoreHelpers::readChannelSet (device, "ActiveInputChannels", projectIns, hasProjectIns, problem)
              && AudioCoreHelpers::readChannelSet (device, "ActiveOutputChannels", projectOuts, hasProjectOuts, problem)))
    {
        reportProblem (AudioCoreHelpers::damagedSettingsTitle,
                       "The audio and MIDI hardware settings of this project are damaged (" + problem
                           + ") and were not loaded. The current audio device and channels are kept.",
                       ! silent);
        return;
    }

    offlineMode = false;
    storedHardwareState = hardware;

    if (device.isValid())
    {
        const auto previousType = getCurrentAudioDeviceType();
        const auto previousSetup = getAudioDeviceSetup();
        const auto hadDevice = getCurrentAudioDevice() != nullptr;

        // With loadDevice the device is closed and opened again as the project says. Whatever
        // fails on the way, the device that was open before is opened again.
        const auto applyOrKeepPrevious = [&] (const AudioDeviceSetup& setup)
        {
            auto error = setAudioDeviceSetup (setup, true);
            auto* current = getCurrentAudioDevice();

            if ((current != nullptr && current->isOpen() && current->isPlaying()) || ! hadDevice)
                return;

            if (error.isEmpty())
                error = "no channel of the device is in use";

            // A device left stopped (no channel in use) has to go before the previous setup can
            // open again; that setup names the channels the device had.
            closeAudioDevice();

            if (getCurrentAudioDeviceType() != previousType)
                setCurrentAudioDeviceType (previousType, false);

            auto previous = previousSetup;
            previous.useDefaultInputChannels = false;
            previous.useDefaultOutputChannels = false;
            setAudioDeviceSetup (previous, true);
            reportProblem (AudioCoreHelpers::damagedSettingsTitle,
                           "The audio device of this project could not be opened (" + error
                               + "). The previous audio device is kept.",
                           ! silent);
        };

        if (loadDevice)
            closeAudioDevice();

        auto setup = getAudioDeviceSetup();
        const auto outputName = device.getProperty ("outputDeviceName").toString();
        const auto inputName = device.getProperty ("inputDeviceName").toString();

        if (loadDevice && outputName != setup.outputDeviceName && ! silent)
        {
            const auto typeName = device.getProperty ("audioDeviceType", getCurrentAudioDeviceType()).toString();

            if (outputName.isEmpty())
            {
                juce::Logger::writeToLog ("AudioCore: this project was saved without an audio device; the current one is kept");
            }
            else if (! typeHasDevice (typeName, outputName))
            {
                // Asking would be pointless: the device cannot be opened here.
                reportProblem ("Different audio device",
                               "This project was last saved with the audio device " + outputName + " (" + typeName
                                   + "), which is not available on this computer. The current audio device is kept.",
                               true);
            }
            else if (ModalPrompts::showOkCancel ("Different audio device",
                                                 "This project was last saved with the audio device " + outputName
                                                     + " \nDo you want to load this audio device?",
                                                 "Yes", "No"))
            {
                if (typeName != getCurrentAudioDeviceType())
                    setCurrentAudioDeviceType (typeName, false);

                setup.outputDeviceName = outputName;
                setup.inputDeviceName = inputName;
                applyOrKeepPrevious (setup);
                setup = getAudioDeviceSetup();
            }
        }

        setup.useDefaultInputChannels = true;
        setup.useDefaultOutputChannels = true;

        if (loadDevice)
            applyOrKeepPrevious (setup);

        const auto lacksChannels = requiredIns > getNumDeviceInputChannels()
                                || requiredOuts > getNumDeviceOutputChannels();

        for (int previous = -1; getNumInputChannels() < requiredIns && getNumInputChannels() != previous;)
        {
            previous = getNumInputChannels();
            addVirtualInputChannel();
        }

        for (int previous = -1; getNumOutputChannels() < requiredOuts && getNumOutputChannels() != previous;)
        {
            previous = getNumOutputChannels();
            addVirtualOutputChannel();
        }

        if (hasProjectIns && ! projectIns.isZero())
        {
            AudioCoreHelpers::keepChannelsBelow (projectIns, getNumDeviceInputChannels());
            setup.inputChannels = projectIns;
            setup.useDefaultInputChannels = false;
        }

        if (hasProjectOuts && ! projectOuts.isZero())
        {
            AudioCoreHelpers::keepChannelsBelow (projectOuts, getNumDeviceOutputChannels());
            setup.outputChannels = projectOuts;
            setup.useDefaultOutputChannels = false;
        }

        if (lacksChannels && ! silent)
        {
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                            juce::translate ("Missing inputs and outputs"),
                                            juce::translate ("The current audio device does not have enough inputs/outputs for this project. "
                                                             "Virtual I/O will be added and the project is now in offline-mode, "
                                                             "Audio & midi hardware settings will not be saved"));
            offlineMode = true;
        }

        if (loadDevice)
            applyOrKeepPrevious (setup);
    }

    rebuildActiveChannelNames();

    midiHandler->loadDeviceSetup (hardware.getChildWithName ("MidiDevices"), true);
}

bool AudioCore::exportIODeviceProperties (const juce::File& file)
{
    juce::ValueTree channels ("AudioChannels");
    storeIODeviceProperties (channels);

    const auto xml = channels.createXml();
    return xml != nullptr && xml->writeTo (file.withFileExtension ("xml"));
}

void AudioCore::importIODeviceProperties (const juce::File& file)
{
    const auto xml = juce::parseXML (file);

    if (xml != nullptr && (xml->hasTagName ("AudioChannels") || xml->hasTagName ("AudioMidiHardware")))
        restoreIODeviceProperties (juce::ValueTree::fromXml (*xml), true);
    else
        reportProblem ("Load Audio Channels Settings",
                       file.getFileName() + " is not an audio channel settings file and was not loaded.",
                       true);

    sendChangeMessage();
}

//==============================================================================
void AudioCore::storeTempoAndSync (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    auto& gp = *graphProcessor;
    tree.setProperty ("Tempo", gp.getTempo(), nullptr);
    tree.setProperty ("Playing", gp.isPlaying(), nullptr);
    tree.setProperty ("TimeSigNum", gp.getTimeSigNumerator(), nullptr);
    tree.setProperty ("TimeSigDenum", gp.getTimeSigDenominator(), nullptr);
    tree.setProperty ("MidiClockActive", gp.isActive(), nullptr);
    tree.setProperty ("MidiClockDevice", (juce::int64) (juce::uint32) gp.getDeviceId(), nullptr);
    tree.setProperty ("MidiClockOffset", gp.getOffset(), nullptr);
    tree.setProperty ("MidiClockAverage", gp.isAveraging(), nullptr);
    tree.setProperty ("MidiClockIgnoreCommands", gp.getIgnoreCommands(), nullptr);
}

void AudioCore::restoreTempoAndSync (juce::ValueTree tree)
{
    if (! tree.hasType ("TempoAndSync"))
        return;

    auto& gp = *graphProcessor;
    gp.setTempo ((double) tree.getProperty ("Tempo", 120.0));
    gp.setTimeSigNumerator ((int) tree.getProperty ("TimeSigNum"));
    gp.setTimeSigDenominator ((int) tree.getProperty ("TimeSigDenum"));
    setMidiClockDevice ((int) (juce::uint32) (juce::int64) tree.getProperty ("MidiClockDevice"));
    gp.setOffset ((int) tree.getProperty ("MidiClockOffset", 0));
    gp.setActive ((bool) tree.getProperty ("MidiClockActive"));
    gp.setAveraging ((bool) tree.getProperty ("MidiClockAverage"));
    gp.setIgnoreCommands ((bool) tree.getProperty ("MidiClockIgnoreCommands", false));

    if ((bool) tree.getProperty ("Playing", false))
        gp.startTransport();
    else
        gp.stopTransport();
}

void AudioCore::resetTempoAndSync()
{
    auto& gp = *graphProcessor;
    gp.stopTransport();
    gp.returnToZero();
    gp.setActive (false);
    gp.setTempo (120.0);
    gp.setOffset (0);
    gp.setTimeSigDenominator (4);
    gp.setTimeSigNumerator (4);
    gp.setAveraging (true);
}
