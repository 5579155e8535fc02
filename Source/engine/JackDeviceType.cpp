/*
 * Answers device queries from the wrapped JACK type only when the last scan found a server socket.
 * scanForDevices refreshes serverFound, and the name, index and creation calls test that stored
 * flag rather than the socket, so before the first scan they report no devices. List changes of
 * the wrapped type are passed on to this object's own listeners.
 */
#include "engine/JackDeviceType.h"

#include <cstdlib>

#if JUCE_LINUX
 #include <sys/stat.h>
 #include <unistd.h>
#endif

JackDeviceType::JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesJackType)
    : juce::AudioIODeviceType ("JACK"),
      jack (std::move (jucesJackType))
{
    // The wrapped type must not be null: the assertion checks it in debug builds only, and the
    // pointer is used right after.
    jassert (jack != nullptr);
    jack->addListener (this);
}

JackDeviceType::~JackDeviceType()
{
    jack->removeListener (this);
}

bool JackDeviceType::isServerRunning()
{
   #if JUCE_LINUX
    const auto* named = std::getenv ("JACK_DEFAULT_SERVER");
    // An empty variable counts as unset. With no name set and user id 1000, the path becomes
    // /dev/shm/jack_default_1000_0.
    const juce::String server (named != nullptr && *named != 0 ? named : "default");
    const auto socket = "/dev/shm/jack_" + server + "_" + juce::String ((int) ::getuid()) + "_0";
    struct stat info {};
    return ::stat (socket.toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
   #else
    return true;
   #endif
}

void JackDeviceType::scanForDevices()
{
    // If the server has gone since the last scan, the wrapped type is not scanned again, and the
    // cleared flag hides whatever it listed before.
    serverFound = isServerRunning();

    if (serverFound)
    {
        ++scansHandedOn;
        jack->scanForDevices();
    }
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return serverFound ? jack->getDeviceNames (wantInputNames) : juce::StringArray();
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return serverFound ? jack->getDefaultDeviceIndex (forInput) : 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return serverFound ? jack->getIndexOfDevice (device, asInput) : -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const
{
    return jack->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    return serverFound ? jack->createDevice (outputDeviceName, inputDeviceName) : nullptr;
}

void JackDeviceType::audioDeviceListChanged()
{
    callDeviceChangeListeners();
}
