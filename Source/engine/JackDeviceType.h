#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** JUCE's JACK device type behind a check that a JACK server is there before libjack is asked.

    Every client that libjack opens, also one that finds no server, starts libjack's message
    thread and waits one second for it to run; on a machine too busy to run the thread within that
    second, libjack deletes the thread's object while the thread is still starting, and the
    process crashes. The program asks for JACK devices at start whether or not a server runs
    (JACK is its first choice of device), so while no server's socket exists this type lists no
    devices and leaves libjack alone. Once a server runs, the next scan (the audio options make
    one) finds it, and everything is handed to JUCE's type.

    Linux only: the server's socket is a file in /dev/shm. Message thread only, as every device
    type.
*/
class JackDeviceType final : public juce::AudioIODeviceType,
                             private juce::AudioIODeviceType::Listener
{
public:
    /** Takes JUCE's JACK type ("JACK"). */
    explicit JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesJackType);
    ~JackDeviceType() override;

    /** True while the socket exists of the server that libjack would connect to: the one named
        by JACK_DEFAULT_SERVER, or "default". */
    static bool isServerRunning();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** How many scans were handed to JUCE's type, and so to libjack. */
    int getNumScansHandedOn() const noexcept { return scansHandedOn; }

private:
    void audioDeviceListChanged() override;

    std::unique_ptr<juce::AudioIODeviceType> jack;
    bool serverFound = false;
    int scansHandedOn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
