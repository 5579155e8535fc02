/*
 * Saves and restores the audio device, its channels and labels, the MIDI devices and the tempo and
 * clock settings, both for the program and for a project. At program start a saved JUCE device
 * state is read, checked, replaced by a JACK or ALSA state where needed and given to the audio
 * core. A project's hardware block is first read into a StoredDevice and applied only when all of
 * it is valid. Two pieces of state link loading with saving: jackFallback keeps the JACK settings
 * while ALSA stands in, and offlineMode with storedHardwareState keeps a project's block
 * unchanged.
 */
#include "engine/AudioDeviceSettings.h"

#include "services/AppDataFiles.h"
#include "services/ModalPrompts.h"
#include "services/SettingsStore.h"
#include "control/MidiHandler.h"
#include "engine/AudioChannelModel.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "storage/StoredChannelLayout.h"
#include "storage/StoredFileWriter.h"

#include <cmath>
#include "storage/StoredNumber.h"

namespace
{
    const juce::String audioMidiSettingsFileName ("AudioMidiSettings.xml");
    const juce::String defaultLabelsFileName ("DefaultAudioLabels.xml");
    const juce::String damagedSettingsTitle ("Audio & Midi settings");

    /** A channel count of a project block: absent gives the default; present, it must be a whole
        number from 0 to maxChannels. */
    bool readChannelCount (const juce::ValueTree& tree, const juce::Identifier& name,
                           int& result, juce::String& problem)
    {
        // The caller has put the default into result beforehand, so leaving early keeps it.
        if (! tree.hasProperty (name))
            return true;

        const auto& value = tree.getProperty (name);

        if (! StoredChannelLayout::readChannelCount (value, AudioCore::maxChannels, result))
        {
            // Only the first 40 characters are quoted, so a damaged value of any length still
            // gives a readable message.
            problem = name.toString() + " is " + value.toString().substring (0, 40).quoted()
                    + ", not a channel count from 0 to " + juce::String (AudioCore::maxChannels);
            return false;
        }

        return true;
    }

    /** The channels of a stored set below AudioCore::maxChannels: the bytes beyond are never
        looked at (they only ever name channels no device has, and a damaged set may be hundreds
        of megabytes long). */
    void loadChannelBits (juce::BigInteger& result, const juce::MemoryBlock& block)
    {
        // Rounded up to whole bytes: a limit of 20 channels would give 27 / 8 = 3 bytes.
        constexpr size_t usedBytes = (AudioCore::maxChannels + 7) / 8;

        if (block.getSize() <= usedBytes)
            result.loadFromMemoryBlock (block);
        else
            result.loadFromMemoryBlock (juce::MemoryBlock (block.getData(), usedBytes));
    }

    /** A channel set of a project block: a memory block, or its text form when the block came
        through XML (an exported channel setup). */
    bool readChannelSet (const juce::ValueTree& tree, const juce::Identifier& name,
                         juce::BigInteger& result, bool& present, juce::String& problem)
    {
        // An absent set is not an error: the method returns true with present false and leaves
        // result as it was. Only a value that can't be decoded returns false.
        present = false;

        if (! tree.hasProperty (name))
            return true;

        const auto& value = tree.getProperty (name);

        if (auto* block = value.getBinaryData())
        {
            loadChannelBits (result, *block);
            present = true;
            return true;
        }

        if (value.isString())
        {
            juce::MemoryBlock block;

            if (block.fromBase64Encoding (value.toString()))
            {
                loadChannelBits (result, block);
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

        // With channels 0 to 5 set and numChannels 2, the highest bit is 5 and the four bits from
        // 2 upwards are cleared. An empty set has the highest bit -1 and needs no change.
        if (highest >= numChannels)
            channels.setRange (juce::jmax (0, numChannels), highest + 1 - juce::jmax (0, numChannels), false);
    }

    bool settingIsOn (const AudioCore& core, const char* key)
    {
        auto* settings = core.getSettings();
        return settings != nullptr && settings->getBoolValue (key, false);
    }

    // Writes one element per label, empty ones included, because readLabelElement matches labels
    // to channels by their order alone.
    void fillLabelElement (juce::XmlElement& parent, const juce::String& tag, const juce::StringArray& labels)
    {
        auto* list = parent.createNewChildElement (tag);

        for (auto& label : labels)
            list->createNewChildElement ("label")->addTextElement (label);
    }

    // Stops at the size of the given list, since StringArray::set appends when the index is past
    // the end. Labels without an element in the file keep the value they came with.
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

    /** One child per active channel of the side: its device index and its label. */
    juce::ValueTree activeChannelsTree (const AudioChannelModel& side, const char* listName, const char* channelName)
    {
        juce::ValueTree list (listName);

        for (int k = 0; k < side.getNumActiveChannels (true); ++k)
        {
            juce::ValueTree channel (channelName);
            channel.setProperty ("Index", side.getActiveChannelIndex (k), nullptr);
            channel.setProperty ("UserLabel", side.getChannelLabel (k), nullptr);
            list.appendChild (channel, nullptr);
        }

        return list;
    }
}

//==============================================================================
AudioDeviceSettings::AudioDeviceSettings (AudioCore& owner, AudioChannelModel& inputChannels, AudioChannelModel& outputChannels) noexcept
    : core (owner), inputSide (inputChannels), outputSide (outputChannels)
{
}

AudioDeviceSettings::~AudioDeviceSettings() = default;

//==============================================================================
juce::PropertiesFile::Options AudioDeviceSettings::appDataSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.osxLibrarySubFolder = "Application Support";
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::PropertiesFile> AudioDeviceSettings::openAppDataSettingsFile (const juce::String& fileName)
{
    return AppDataFiles::openPropertiesFile (getAppDataFile (fileName), appDataSettingsOptions());
}

void AudioDeviceSettings::reportProblem (const juce::String& title, const juce::String& message, bool showBox)
{
    // The log gets the text untranslated and whether or not a box is shown, so problems of a
    // silent load can still be found there.
    juce::Logger::writeToLog ("AudioCore: " + title + ": " + message);

    if (showBox)
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate (title), juce::translate (message));
}

bool AudioDeviceSettings::isDeviceTypeAvailable (const juce::String& typeName)
{
    for (auto* type : core.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return true;

    return false;
}

// One input or one output is enough. loadAudioMidiSettings takes a JACK type that lists no device
// as a sign that its server is not running.
bool AudioDeviceSettings::typeHasAnyDevice (const juce::String& typeName)
{
    for (auto* type : core.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return ! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty();

    return false;
}

bool AudioDeviceSettings::typeHasDevice (const juce::String& typeName, const juce::String& deviceName)
{
    // An empty name stands for no device, so it is turned down before any list is searched.
    if (deviceName.isEmpty())
        return false;

    for (auto* type : core.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return type->getDeviceNames (false).contains (deviceName)
                || type->getDeviceNames (true).contains (deviceName);

    return false;
}

// Returns an empty string on success and otherwise a phrase without a capital or full stop, which
// the callers put into a log line of their own.
juce::String AudioDeviceSettings::openDefaultDeviceOfType (const juce::String& typeName)
{
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : core.getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

    if (type == nullptr)
        return "no device type " + typeName.quoted();

    const auto outputs = type->getDeviceNames (false);
    const auto inputs = type->getDeviceNames (true);

    if (outputs.isEmpty() && inputs.isEmpty())
        return "the device type " + typeName.quoted() + " lists no device";

    if (core.getCurrentAudioDevice() != nullptr)
        core.closeAudioDevice();

    if (core.getCurrentAudioDeviceType() != typeName)
        core.setCurrentAudioDeviceType (typeName, true);

    // In JUCE, changing the device type can already open a device of the new type; a second setup
    // would only open it again.
    if (core.getCurrentAudioDevice() != nullptr && core.getCurrentAudioDevice()->isOpen())
        return {};

    auto setup = core.getAudioDeviceSetup();
    // The default index can be -1 when a side has no device. It is raised to 0, and StringArray
    // gives an empty string for an index out of range, so a type with outputs only gets an empty
    // input name, which means no input.
    setup.outputDeviceName = outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))];
    setup.inputDeviceName = inputs[juce::jmax (0, type->getDefaultDeviceIndex (true))];
    // With these flags on, JUCE ignores the channel sets of the setup and switches on as many
    // channels as initialise asked for.
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    return core.setAudioDeviceSetup (setup, true);
}

// Called after initialise, with the state that was given to it. An open device is left alone, one
// that was made but not opened gets all its channels, and with no device at all the saved state
// decides whether another may be tried.
void AudioDeviceSettings::ensureWorkingDevice (const juce::XmlElement* savedState)
{
    if (auto* device = core.getCurrentAudioDevice())
    {
        if (device->isOpen())
            return;

        // The saved state switched every channel off, so the device was made but never opened:
        // open it with all its channels.
        auto setup = core.getAudioDeviceSetup();
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, device->getInputChannelNames().size(), true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, device->getOutputChannelNames().size(), true);
        // Left on, the flags would make JUCE replace the channel sets built above with its default
        // ones.
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        const auto error = core.setAudioDeviceSetup (setup, true);

        if (error.isNotEmpty())
            juce::Logger::writeToLog ("AudioCore: the audio device could not be opened: " + error);

        return;
    }

    if (savedState != nullptr)
    {
        const auto typeName = savedState->getStringAttribute ("deviceType");
        // A JUCE state holds either one name for both sides or a name for each side, so any of the
        // three attributes counts as the user's choice of a device.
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

// Runs in a fixed order: read the saved state, drop it if it can't be used, choose between JACK
// and ALSA, initialise the core, then make sure a device is open. Whatever goes wrong while
// reading ends up as one phrase in problem, so the user sees a single message.
void AudioDeviceSettings::loadAudioMidiSettings()
{
    // A file that is not a readable settings file is moved aside before JUCE reads it.
    juce::String problem;
    juce::File kept;
    auto settings = AppDataFiles::openPropertiesFile (getAppDataFile (audioMidiSettingsFileName),
                                                      appDataSettingsOptions(), problem, kept);
    // Stays null when the file has no entry yet, as on a first start, and is null in every case
    // that sets problem. A null state below means that no device has been chosen, which lets JACK
    // be tried first.
    std::unique_ptr<juce::XmlElement> savedState;

    if (problem.isNotEmpty())
    {
        // The phrase ends up in brackets inside a longer sentence, so its own full stop is taken
        // off.
        problem = "the file could not be read (" + problem.trimCharactersAtEnd (".") + ")";
    }
    else if (! settings->isValidFile())
    {
        problem = "the file could not be read";
    }
    else if (settings->containsKey ("AudioMidiSettings"))
    {
        const auto xml = AppDataFiles::getXmlSetting (*settings, "AudioMidiSettings");

        if (xml == nullptr || ! xml->hasTagName ("AudioMidiSettings"))
        {
            problem = "its \"AudioMidiSettings\" entry is damaged";
        }
        else if (auto* deviceState = xml->getChildByName ("AudioDeviceState"))
        {
            // An element without a child is valid and leaves savedState null:
            // saveAudioMidiSettings writes exactly that when the core has no state to give.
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

        // A state for a missing type is dropped as a whole, because its device names and channels
        // mean nothing under another type. A state without a type is passed on as it is.
        if (typeName.isNotEmpty() && ! isDeviceTypeAvailable (typeName))
        {
            problem = "it names the audio device type " + typeName.quoted() + ", which this computer does not have";
            savedState.reset();
        }
        else if (settingIsOn (core, "SlaveSampleRate"))
        {
            // Without the attribute JUCE finds no wanted rate in the state and picks one that the
            // device offers.
            savedState->removeAttribute ("audioDeviceRate");
        }
    }

    // kept is already set when the opener moved an unreadable file aside; only otherwise is a copy
    // made here. The message names the kept file only if there is one.
    if (problem.isNotEmpty())
    {
        // A file that was read but holds unusable settings stays, and a copy is kept: the next
        // save writes over it.
        if (kept == juce::File())
            kept = AppDataFiles::keepCopy (settings->getFile());

        reportProblem (damagedSettingsTitle,
                       "The audio device settings were not used: " + problem + ". The default audio device is opened."
                           + (kept != juce::File() ? " The file was kept as " + kept.getFullPathName() + "." : juce::String()),
                       true);
    }

    // JACK is the device of a live rig: without saved settings it is opened when its server
    // runs. When JACK is wanted but its server is not running, ALSA's default device is opened
    // instead and the JACK settings are kept for the next start.
    const auto typeOnly = [] (const juce::String& typeName)
    {
        // This state names a type but no device. ensureWorkingDevice recognises it by the missing
        // names and opens the type's default device if initialise opened none.
        auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        state->setAttribute ("deviceType", typeName);
        return state;
    };

    // No saved state counts as wanting JACK too. A saved state of another type skips this whole
    // block and is used as it stands.
    const auto wantsJack = savedState == nullptr || savedState->getStringAttribute ("deviceType") == jackTypeName;
    // Cleared first, so that a fallback from an earlier load can't be written back by the next
    // save.
    jackFallback.reset();

    if (wantsJack && isDeviceTypeAvailable (jackTypeName))
    {
        if (typeHasAnyDevice (jackTypeName))
        {
            if (savedState == nullptr)
                savedState = typeOnly (jackTypeName);
        }
        else
        {
            jackFallback = std::make_unique<JackFallback>();
            // The state is moved out before savedState is replaced by the ALSA one. From here on
            // keptState is the only holder of the user's JACK settings, and saveAudioMidiSettings
            // writes it back.
            jackFallback->keptState = savedState != nullptr ? std::move (savedState) : typeOnly (jackTypeName);
            savedState = typeOnly (fallbackTypeName);
        }
    }

    // Asks for up to 128 inputs and 128 outputs. The false keeps JUCE from opening some other
    // device when the saved one fails; ensureWorkingDevice makes that decision.
    const auto error = core.initialise (128, 128, savedState.get(), false, {}, nullptr);

    if (error.isNotEmpty())
        juce::Logger::writeToLog ("AudioCore: the audio device could not be opened: " + error);

    ensureWorkingDevice (savedState.get());

    if (jackFallback != nullptr)
    {
        if (auto* device = core.getCurrentAudioDevice())
        {
            // The name is remembered so that isRunningWithoutJack can tell this device from one
            // chosen later.
            jackFallback->deviceName = device->getName();
            jackFallback->message = "AudioCore: JACK was not running; the ALSA device " + device->getName().quoted()
                                  + " is open instead. Start the JACK server and choose it in the audio settings.";
        }
        else
        {
            jackFallback->message = "AudioCore: JACK was not running, and no ALSA device could be opened: "
                                    "the program runs without an audio device";
        }

        juce::Logger::writeToLog (jackFallback->message);
    }
}

juce::String AudioDeviceSettings::getJackFallbackMessage() const
{
    return isRunningWithoutJack() ? jackFallback->message : juce::String();
}

bool AudioDeviceSettings::isRunningWithoutJack() const
{
    if (jackFallback == nullptr)
        return false;

    // Only while the device opened in JACK's place is the one open: a device the user chose since
    // ends the notice.
    auto* device = core.getCurrentAudioDevice();
    // No open device still counts as running without JACK, so the kept JACK settings survive a
    // save in that state as well. Another type, or another ALSA device, ends it.
    return device == nullptr || (device->getTypeName() == fallbackTypeName && device->getName() == jackFallback->deviceName);
}

void AudioDeviceSettings::saveAudioMidiSettings()
{
    auto settings = openAppDataSettingsFile (audioMidiSettingsFileName);

    juce::XmlElement root ("AudioMidiSettings");
    auto* deviceState = root.createNewChildElement ("AudioDeviceState");

    // While ALSA stands in, the kept JACK state is written instead of the state of the open
    // device, so the next start tries JACK again. It is copied because addChildElement takes
    // ownership and a later save needs keptState again.
    if (isRunningWithoutJack())
        deviceState->addChildElement (new juce::XmlElement (*jackFallback->keptState));
    else if (auto state = core.createStateXml())
        deviceState->addChildElement (state.release());

    settings->setValue ("AudioMidiSettings", &root);

    // saveIfNeeded also returns true when nothing has changed, so the log line appears only after
    // a write that failed.
    if (! settings->saveIfNeeded())
        juce::Logger::writeToLog ("AudioCore: the audio device settings could not be written to " + settings->getFile().getFullPathName());
}

//==============================================================================
void AudioDeviceSettings::loadDefaultAudioLabels()
{
    auto settings = openAppDataSettingsFile (defaultLabelsFileName);

    if (! settings->isValidFile())
        juce::Logger::writeToLog ("AudioCore: " + defaultLabelsFileName + " could not be read; the labels stay as they are");

    // The wrapper lets one null check cover both a missing entry and an entry with another tag. It
    // also owns the elements that labels points into, so it has to outlive the readLabels calls.
    juce::XmlElement root ("root");

    if (auto xml = AppDataFiles::readXmlSetting (*settings, "UserLabels"))
        root.addChildElement (xml.release());

    auto* labels = root.getChildByName ("AudioUserLabels");

    if (labels == nullptr)
        return;

    // Every label is emptied; the file's labels then fill each list from the front and never
    // make it longer.
    const auto readLabels = [labels] (AudioChannelModel& side, const char* tag)
    {
        // The work is done on a copy that is handed back in one call, and its length stays that of
        // the side's own list.
        auto list = side.getLabels();

        for (auto& label : list)
            label = {};

        readLabelElement (labels->getChildByName (tag), list);
        side.setLabels (list);
    };

    readLabels (inputSide, "InputLabels");
    readLabels (outputSide, "OutputLabels");
    // Comes after both sides have their labels, so that the names are built from the new ones.
    core.rebuildActiveChannelNames();
}

// Writes the same element names that loadDefaultAudioLabels looks for; a change to one of them has
// to be made in both.
void AudioDeviceSettings::saveDefaultAudioLabels()
{
    auto settings = openAppDataSettingsFile (defaultLabelsFileName);

    juce::XmlElement labels ("AudioUserLabels");
    fillLabelElement (labels, "InputLabels", inputSide.getLabels());
    fillLabelElement (labels, "OutputLabels", outputSide.getLabels());

    settings->setValue ("UserLabels", &labels);

    if (! settings->saveIfNeeded())
        juce::Logger::writeToLog ("AudioCore: the default channel labels could not be written to " + settings->getFile().getFullPathName());
}

//==============================================================================
void AudioDeviceSettings::storeIODeviceProperties (juce::ValueTree hardware)
{
    if (! hardware.isValid())
        return;

    // Offline, the project keeps the block it was loaded with. Without one there is nothing to
    // keep, and the current state is written rather than an empty block.
    if (offlineMode && storedHardwareState.isValid())
    {
        // Each child is copied because a ValueTree node can have only one parent: appending the
        // node itself would not leave storedHardwareState whole for the next save.
        for (const auto& child : storedHardwareState)
            hardware.appendChild (child.createCopy(), nullptr);

        return;
    }

    const auto setup = core.getAudioDeviceSetup();

    juce::ValueTree device ("IOdeviceProperties");
    device.setProperty ("audioDeviceType", core.getCurrentAudioDeviceType(), nullptr);
    device.setProperty ("inputDeviceName", setup.inputDeviceName, nullptr);
    device.setProperty ("outputDeviceName", setup.outputDeviceName, nullptr);
    device.setProperty ("ActiveInputChannels", setup.inputChannels.toMemoryBlock(), nullptr);
    device.setProperty ("ActiveOutputChannels", setup.outputChannels.toMemoryBlock(), nullptr);
    // The larger number is stored, so saving on a smaller device does not lower what the project
    // needs: 8 required with 2 active gives 8, and 2 required with 6 active gives 6.
    device.setProperty ("RequiredInputs", juce::jmax (inputSide.getRequiredChannels(), inputSide.getNumActiveChannels (false)), nullptr);
    device.setProperty ("RequiredOutputs", juce::jmax (outputSide.getRequiredChannels(), outputSide.getNumActiveChannels (false)), nullptr);
    hardware.appendChild (device, nullptr);

    hardware.appendChild (activeChannelsTree (inputSide, "AudioInputs", "InputChannel"), nullptr);
    hardware.appendChild (activeChannelsTree (outputSide, "AudioOutputs", "OutputChannel"), nullptr);

    juce::ValueTree midiDevices ("MidiDevices");
    core.getMidiHandler()->saveDeviceSetup (midiDevices);
    hardware.appendChild (midiDevices, nullptr);
}

bool AudioDeviceSettings::readStoredDevice (const juce::ValueTree& hardware, const juce::String& currentTypeName,
                                            int defaultRequiredInputs, int defaultRequiredOutputs,
                                            StoredDevice& stored, juce::String& problem)
{
    // Reset first, so nothing of an earlier read remains. Without a device block the method
    // succeeds with present false, and the caller then applies no device settings.
    stored = {};
    stored.requiredInputs = defaultRequiredInputs;
    stored.requiredOutputs = defaultRequiredOutputs;

    const auto device = hardware.getChildWithName ("IOdeviceProperties");

    if (! device.isValid())
        return true;

    bool hasInputs = false, hasOutputs = false;

    // Stops at the first bad value, so problem describes that one. On failure present is still
    // false and stored may be half filled, so the caller must not use it.
    if (! (readChannelCount (device, "RequiredInputs", stored.requiredInputs, problem)
           && readChannelCount (device, "RequiredOutputs", stored.requiredOutputs, problem)
           && readChannelSet (device, "ActiveInputChannels", stored.inputChannels, hasInputs, problem)
           && readChannelSet (device, "ActiveOutputChannels", stored.outputChannels, hasOutputs, problem)))
        return false;

    stored.present = true;
    // A block without a type is taken to mean the current one, which keeps the later search for
    // the device within that type.
    stored.typeName = device.getProperty ("audioDeviceType", currentTypeName).toString();
    stored.inputDeviceName = device.getProperty ("inputDeviceName").toString();
    stored.outputDeviceName = device.getProperty ("outputDeviceName").toString();
    return true;
}

AudioDeviceSettings::DeviceQuestion AudioDeviceSettings::chooseDeviceQuestion (const StoredDevice& stored,
                                                                               const juce::String& currentOutputName,
                                                                               bool loadDevice, bool silent,
                                                                               const std::function<bool()>& storedDeviceIsAvailable)
{
    // Only the output name decides: the same output with another input raises no question. Without
    // loadDevice, or on a silent load, nothing is asked either.
    if (! stored.present || ! loadDevice || silent || stored.outputDeviceName == currentOutputName)
        return DeviceQuestion::none;

    if (stored.outputDeviceName.isEmpty())
        return DeviceQuestion::savedWithoutDevice;

    // Called last, so the device lists are searched only when the answer depends on them.
    return storedDeviceIsAvailable() ? DeviceQuestion::askToSwitch : DeviceQuestion::unavailable;
}

AudioDeviceSettings::ChannelChoice AudioDeviceSettings::chooseChannelSetup (juce::AudioDeviceManager::AudioDeviceSetup setup,
                                                                            const StoredDevice& stored,
                                                                            int numDeviceInputs, int numDeviceOutputs)
{
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    // An empty stored set leaves the default channels on. Otherwise the set is cut to the device:
    // channels 0, 1 and 5 on a device with two inputs leave 0 and 1. If no channel is left, the
    // set stays empty with the default flag off.
    if (! stored.inputChannels.isZero())
    {
        setup.inputChannels = stored.inputChannels;
        keepChannelsBelow (setup.inputChannels, numDeviceInputs);
        setup.useDefaultInputChannels = false;
    }

    if (! stored.outputChannels.isZero())
    {
        setup.outputChannels = stored.outputChannels;
        keepChannelsBelow (setup.outputChannels, numDeviceOutputs);
        setup.useDefaultOutputChannels = false;
    }

    // Judged by the required counts, not by the channel sets: 8 required inputs on a device with 2
    // give true, even if only channel 0 is stored as active.
    return { setup, stored.requiredInputs > numDeviceInputs || stored.requiredOutputs > numDeviceOutputs };
}

void AudioDeviceSettings::restoreIODeviceProperties (juce::ValueTree hardware, bool loadDevice, bool silentLoad)
{
    if (! hardware.isValid())
        return;

    // Either the caller or the setting can make a load silent; neither can overrule the other.
    const auto silent = silentLoad || settingIsOn (core, "silentProjectLoad");

    // Everything the block asks for is read and checked before anything is applied: a damaged
    // block changes nothing.
    StoredDevice stored;
    juce::String problem;

    if (! readStoredDevice (hardware, core.getCurrentAudioDeviceType(), inputSide.getRequiredChannels(),
                           outputSide.getRequiredChannels(), stored, problem))
    {
        reportProblem (damagedSettingsTitle,
                       "The audio and MIDI hardware settings of this project are damaged (" + problem
                           + ") and were not loaded. The current audio device and channels are kept.",
                       ! silent);
        return;
    }

    // Reached only with a block that passed the checks. Offline mode is decided anew for each
    // project, and applyStoredDevice may switch it on again.
    offlineMode = false;
    // A ValueTree refers to shared data, so this holds the caller's block itself rather than a
    // copy. storeIODeviceProperties copies its children when the project is offline.
    storedHardwareState = hardware;

    if (stored.present)
        applyStoredDevice (stored, loadDevice, silent);

    core.rebuildActiveChannelNames();

    // Done even when the block has no device part, since the MIDI devices are stored beside it and
    // not inside it.
    core.getMidiHandler()->loadDeviceSetup (hardware.getChildWithName ("MidiDevices"), true);
}

// Opens the device in up to three steps, each through applyOrKeepPrevious: the project's device if
// the user agrees, then the current setup with default channels, then the stored channels cut to
// what the device has.
void AudioDeviceSettings::applyStoredDevice (const StoredDevice& stored, bool loadDevice, bool silent)
{
    // Type, setup and the presence of a device are noted before anything is closed; after that
    // there would be nothing to go back to.
    const auto previousType = core.getCurrentAudioDeviceType();
    const auto previousSetup = core.getAudioDeviceSetup();
    const auto hadDevice = core.getCurrentAudioDevice() != nullptr;

    // With loadDevice the device is closed and opened again as the project says. Whatever
    // fails on the way, the device that was open before is opened again.
    const auto applyOrKeepPrevious = [&] (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
    {
        auto error = core.setAudioDeviceSetup (setup, true);
        auto* current = core.getCurrentAudioDevice();

        // An empty error is not enough: JUCE can keep a device that is stopped because no channel
        // is in use. Without a device before the load there is nothing to restore, so the result
        // is taken as it is.
        if ((current != nullptr && current->isOpen() && current->isPlaying()) || ! hadDevice)
            return;

        if (error.isEmpty())
            error = "no channel of the device is in use";

        // A device left stopped (no channel in use) has to go before the previous setup can
        // open again; that setup names the channels the device had.
        core.closeAudioDevice();

        // The type goes first, because the device names of a setup are looked up within the
        // current type.
        if (core.getCurrentAudioDeviceType() != previousType)
            core.setCurrentAudioDeviceType (previousType, false);

        auto previous = previousSetup;
        // The flags are turned off so that the exact channel sets of the earlier setup are used
        // and not JUCE's defaults.
        previous.useDefaultInputChannels = false;
        previous.useDefaultOutputChannels = false;
        core.setAudioDeviceSetup (previous, true);
        reportProblem (damagedSettingsTitle,
                       "The audio device of this project could not be opened (" + error
                           + "). The previous audio device is kept.",
                       ! silent);
    };

    if (loadDevice)
        core.closeAudioDevice();

    // JUCE keeps the last setup when the device is closed, so the output name compared below is
    // still that of the device that was open.
    auto setup = core.getAudioDeviceSetup();

    switch (chooseDeviceQuestion (stored, setup.outputDeviceName, loadDevice, silent,
                                  [&] { return typeHasDevice (stored.typeName, stored.outputDeviceName); }))
    {
        case DeviceQuestion::none:
            break;

        case DeviceQuestion::savedWithoutDevice:
            juce::Logger::writeToLog ("AudioCore: this project was saved without an audio device; the current one is kept");
            break;

        case DeviceQuestion::unavailable:
            // Asking would be pointless: the device cannot be opened here.
            reportProblem ("Different audio device",
                           "This project was last saved with the audio device " + stored.outputDeviceName + " (" + stored.typeName
                               + "), which is not available on this computer. The current audio device is kept.",
                           true);
            break;

        case DeviceQuestion::askToSwitch:
            // Asked during a project load: the audio core and these settings live as long as the model.
            if (ModalPrompts::showOkCancel ({}, "Different audio device",
                                            "This project was last saved with the audio device " + stored.outputDeviceName
                                                + " \nDo you want to load this audio device?",
                                            "Yes", "No"))
            {
                // The stored names belong to the stored type, so the type is changed before the
                // setup that uses them is applied.
                if (stored.typeName != core.getCurrentAudioDeviceType())
                    core.setCurrentAudioDeviceType (stored.typeName, false);

                setup.outputDeviceName = stored.outputDeviceName;
                setup.inputDeviceName = stored.inputDeviceName;
                applyOrKeepPrevious (setup);
                // Read again because applyOrKeepPrevious may have gone back to the earlier device;
                // the steps below must go on from the setup that is really in use.
                setup = core.getAudioDeviceSetup();
            }
            break;
    }

    // The device is opened with default channels before the sides are asked for their device
    // channel counts, which the stored sets are then cut to.
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    if (loadDevice)
        applyOrKeepPrevious (setup);

    const auto choice = chooseChannelSetup (setup, stored, inputSide.getNumDeviceChannels(), outputSide.getNumDeviceChannels());

    // Adds virtual inputs until the project has enough: 2 channels with 4 required take two
    // rounds. The comparison with previous ends the loop when a call adds nothing, and -1 lets the
    // first round run.
    for (int previous = -1; inputSide.getNumChannels() < stored.requiredInputs && inputSide.getNumChannels() != previous;)
    {
        previous = inputSide.getNumChannels();
        inputSide.addVirtualChannel();
    }

    // The same for the outputs, which are counted on their own.
    for (int previous = -1; outputSide.getNumChannels() < stored.requiredOutputs && outputSide.getNumChannels() != previous;)
    {
        previous = outputSide.getNumChannels();
        outputSide.addVirtualChannel();
    }

    // A silent load gets the virtual channels as well, but neither the message nor offline mode,
    // so its next save writes the current device settings.
    if (choice.lacksChannels && ! silent)
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                        juce::translate ("Missing inputs and outputs"),
                                        juce::translate ("The current audio device does not have enough inputs/outputs for this project. "
                                                         "Virtual I/O will be added and the project is now in offline-mode, "
                                                         "Audio & midi hardware settings will not be saved"));
        // From now on storeIODeviceProperties writes back the block that was loaded, so a save on
        // this smaller device keeps the project's own hardware settings.
        offlineMode = true;
    }

    // Without loadDevice the chosen setup is not applied; it has then served only to find out
    // whether channels are lacking.
    if (loadDevice)
        applyOrKeepPrevious (choice.setup);
}

bool AudioDeviceSettings::exportIODeviceProperties (const juce::File& file)
{
    juce::ValueTree channels ("AudioChannels");
    // Uses the same writer as a project save, so in offline mode the exported file holds the block
    // that was loaded and not the current device.
    storeIODeviceProperties (channels);

    const auto xml = channels.createXml();
    return xml != nullptr && StoredFileWriter::writeXml (file.withFileExtension ("xml"), *xml).wasOk();
}

void AudioDeviceSettings::importIODeviceProperties (const juce::File& file)
{
    juce::String error;
    const auto xml = StoredFileReader::readXml (file, error);

    // Both root names lead to the same restore, which looks only at the children. The device is
    // loaded too, so an import can reopen it and ask the user questions.
    if (xml != nullptr && (xml->hasTagName ("AudioChannels") || xml->hasTagName ("AudioMidiHardware")))
        restoreIODeviceProperties (juce::ValueTree::fromXml (*xml), true);
    else
        reportProblem ("Load Audio Channels Settings",
                       file.getFileName().quoted() + " is not an audio channel settings file and was not loaded."
                           + (error.isNotEmpty() ? " " + error : juce::String()),
                       true);

    // Sent after a refused file as well, so listeners can't take it as proof that something
    // changed.
    core.sendChangeMessage();
}

//==============================================================================
void AudioDeviceSettings::storeTempoAndSync (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    auto& gp = core.getGraphProcessor();
    tree.setProperty ("Tempo", gp.getTempo(), nullptr);
    tree.setProperty ("Playing", gp.isPlaying(), nullptr);
    tree.setProperty ("TimeSigNum", gp.getTimeSigNumerator(), nullptr);
    tree.setProperty ("TimeSigDenum", gp.getTimeSigDenominator(), nullptr);
    tree.setProperty ("MidiClockActive", gp.isActive(), nullptr);
    // The cast through uint32 keeps an id with its top bit set positive in the project: -1 is
    // stored as 4294967295.
    tree.setProperty ("MidiClockDevice", (juce::int64) (juce::uint32) gp.getDeviceId(), nullptr);
    tree.setProperty ("MidiClockOffset", gp.getOffset(), nullptr);
    tree.setProperty ("MidiClockAverage", gp.isAveraging(), nullptr);
    tree.setProperty ("MidiClockIgnoreCommands", gp.getIgnoreCommands(), nullptr);
}

void AudioDeviceSettings::restoreTempoAndSync (juce::ValueTree tree)
{
    // An invalid tree has no type, so this check covers it too and the current tempo and clock
    // stay as they are.
    if (! tree.hasType ("TempoAndSync"))
        return;

    auto& gp = core.getGraphProcessor();
    gp.setTempo ((double) tree.getProperty ("Tempo", 120.0));
    gp.setTimeSigNumerator ((int) tree.getProperty ("TimeSigNum"));
    gp.setTimeSigDenominator ((int) tree.getProperty ("TimeSigDenum"));
    core.setMidiClockDevice (StoredNumber::readId32 (tree.getProperty ("MidiClockDevice"), 0));
    // The offset is kept within the listener's limits on both sides, whatever number the project
    // holds.
    gp.setOffset (StoredNumber::readClamped (tree.getProperty ("MidiClockOffset"), -MidiBeatClockListener::maxOffsetSamples,
                                             MidiBeatClockListener::maxOffsetSamples, 0));
    gp.setActive ((bool) tree.getProperty ("MidiClockActive"));
    gp.setAveraging ((bool) tree.getProperty ("MidiClockAverage"));
    gp.setIgnoreCommands ((bool) tree.getProperty ("MidiClockIgnoreCommands", false));

    // The transport is started last, so it runs with the restored tempo, time signature and clock
    // settings from its first moment.
    if ((bool) tree.getProperty ("Playing", false))
        gp.startTransport();
    else
        gp.stopTransport();
}

// Goes back to 120 bpm in 4/4 with the clock off, no offset and averaging on. The clock device and
// the ignore-commands flag are not touched. The transport is stopped before it returns to zero, so
// it does not run on from there.
void AudioDeviceSettings::resetTempoAndSync()
{
    auto& gp = core.getGraphProcessor();
    gp.stopTransport();
    gp.returnToZero();
    gp.setActive (false);
    gp.setTempo (120.0);
    gp.setOffset (0);
    gp.setTimeSigDenominator (4);
    gp.setTimeSigNumerator (4);
    gp.setAveraging (true);
}
